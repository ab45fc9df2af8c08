// The system's part on Windows: no large-page hint (large pages there need a
// privilege and an allocation of their own), the cores of the process's
// affinity mask.
#include "system.h"

#include <windows.h>

#include <bitset>

namespace vok::d3dx {

void AdviseLargePages(void*, size_t) noexcept {}

// Heap pages stay committed on Windows: the memory is only not made smaller.
void ReleasePages(void*, size_t) noexcept {}

// The process heap keeps freed memory by itself.
void KeepFreedHeap() noexcept {}

unsigned AvailableCores() noexcept {
  DWORD_PTR process = 0, system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 1;
  const size_t n = std::bitset<sizeof(DWORD_PTR) * 8>(process).count();
  return n > 0 ? static_cast<unsigned>(n) : 1u;
}

unsigned long ProcessId() noexcept { return ::GetCurrentProcessId(); }

}  // namespace vok::d3dx
