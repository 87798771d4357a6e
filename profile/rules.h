// The text rules of profile validation: uuid, url and uri.
#pragma once

#include <string_view>

namespace ob::profile {

// Groups of 8, 4, 4, 4 and 12 lower-case hexadecimal digits joined by "-".
bool IsUuid(std::string_view s);

// An absolute URI with a scheme. Everything from the first "#" on is
// ignored; what is left must not be empty.
bool IsUrl(std::string_view s);

// An absolute URI with a scheme, or an absolute path ("/..."); the fragment
// is ignored as for IsUrl.
bool IsUri(std::string_view s);

}  // namespace ob::profile
