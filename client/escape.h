// Text from outside (addresses, causes, file names) inside the plugin's own
// messages: control characters are shown as "\x1b" instead of reaching the
// terminal, where they could move the cursor or set the window title.
#pragma once

#include <string>
#include <string_view>

namespace ob {

// Every byte below 0x20 and 0x7f as "\xNN" (two lower-case hex digits); a
// backslash and all other bytes unchanged.
std::string EscapeControls(std::string_view text);

}  // namespace ob
