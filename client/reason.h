// Reason phrases of HTTP status codes, as users see them in failures.
#pragma once

#include <string_view>

namespace ob {

// The registered phrase ("Not Found" for 404), with the older wording for
// 413, 414 and 416 and "I'm a teapot" for 418; empty for other codes.
std::string_view ReasonPhrase(long status);

}  // namespace ob
