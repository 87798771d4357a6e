/*
 * Rounds a range inward to 2 MiB bounds before advising the kernel; outside Linux it does nothing.
 */
#include "platform/memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ob::platform {

#if defined(__linux__)
void PreferHugePages(void* begin, std::size_t length) {
  constexpr std::uintptr_t kHuge = 2 << 20;
  // With begin at 3 MiB and a length of 4 MiB, from is 4 MiB and to is 6 MiB.
  const auto from = (reinterpret_cast<std::uintptr_t>(begin) + kHuge - 1) & ~(kHuge - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(begin) + length) & ~(kHuge - 1);
  if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
#else
void PreferHugePages(void*, std::size_t) {}
#endif

}  // namespace ob::platform
