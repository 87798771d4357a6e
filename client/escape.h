// Text from outside (addresses, causes, file names, the service's answers)
// inside the plugin's own messages: control characters are shown as "\x1b"
// instead of reaching the terminal, where they could move the cursor or set
// the window title.
#pragma once

#include <string>
#include <string_view>

namespace ob {

// Every byte below 0x20 and 0x7f as "\xNN" (two lower-case hex digits). The
// C1 controls too, which terminals obey as well: U+0080 to U+009F as
// "\u0080" to "\u009f", and a byte 0x80 to 0x9f that is not part of
// well-formed UTF-8 as "\xNN". A backslash and all other bytes unchanged.
std::string EscapeControls(std::string_view text);

// EscapeControls for the service's own text shown in a failure: tab and line
// feed stay, so that a multi-line answer keeps its layout.
std::string EscapeServiceText(std::string_view text);

}  // namespace ob
