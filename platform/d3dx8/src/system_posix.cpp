// The system's part on Linux: transparent huge pages and pages handed back
// by madvise, glibc's heap thresholds, the cores of the thread's affinity
// mask.
#include "system.h"

#include <sched.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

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

void ReleasePages(void* p, size_t bytes) noexcept {
  const uintptr_t page = 4096;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

void KeepFreedHeap() noexcept {
#if defined(__GLIBC__)
  // glibc's default maps every block above 128 KiB on its own and, once one
  // is freed, moves that bound up to its size; and it returns the top of the
  // heap once 128 KiB (later twice the bound) are free there. Fixed bounds
  // keep the blocks of a load below kLargePage in the heap, and 4 MiB of it.
  static const bool done = [] {
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargePage));
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kLargePage));
    return true;
  }();
  (void)done;
#endif
}

unsigned AvailableCores() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? static_cast<unsigned>(n) : 1u;
}

unsigned long ProcessId() noexcept { return static_cast<unsigned long>(::getpid()); }

}  // namespace vok::d3dx
