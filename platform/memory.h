// Hints to the system's memory manager.
#pragma once

#include <cstddef>

namespace ob::platform {

// Asks for huge pages behind [begin, begin + length), both aligned to 2 MiB,
// where the system offers them (Linux); a hint, so failures are ignored.
void PreferHugePages(void* begin, std::size_t length);

}  // namespace ob::platform
