#include "platform/memory.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ob::platform {

#if defined(__linux__)
void PreferHugePages(void* begin, std::size_t length) { (void)::madvise(begin, length, MADV_HUGEPAGE); }
#else
void PreferHugePages(void*, std::size_t) {}
#endif

}  // namespace ob::platform
