// Filling the placeholders of a (translated) message format.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace ob {

// Replaces each "%s", "%v" and "%q" in `format`, left to right, with the next
// argument ("%q" writes it in double quotes with '"' and '\' escaped); "%%" is
// a percent sign. Missing arguments leave the placeholder as it stands.
std::string Fill(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace ob
