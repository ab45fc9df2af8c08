// Large pages on Linux: transparent huge pages by madvise.
#include "large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace vok::d3dx {

void AdviseLargePages(void* p, size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kLargePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace vok::d3dx
