// Hints to the system's memory manager.
#pragma once

#include <cstddef>

namespace ob::platform {

// Asks for huge pages behind the 2 MiB-aligned part of [begin, begin +
// length), where the system offers them (Linux): a fault on a 4 KiB page
// costs as much as reading a few kilobytes. A hint, so failures are ignored.
void PreferHugePages(void* begin, std::size_t length);

}  // namespace ob::platform
