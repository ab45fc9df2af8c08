// What the .x reader asks of the system besides files: large pages for its
// large arrays (inflated text, mesh streams: one fault per 2 MiB instead of
// one per 4 KiB) and how many cores it may use. The calls live in a file of
// their own per platform (system_posix.cpp, system_win32.cpp).
#ifndef VOK_D3DX8_SYSTEM_H
#define VOK_D3DX8_SYSTEM_H

#include <cstddef>

namespace vok::d3dx {

// Large arrays (see RawVector) are aligned to it and advised.
constexpr size_t kLargePage = size_t(2) << 20;

// Asks for large pages over the whole large pages of [p, p + bytes); a hint
// that may be ignored.
void AdviseLargePages(void* p, size_t bytes) noexcept;

// Hands the whole small pages of [p, p + bytes) back to the system: their
// contents are lost (read as zeros, or anything), the memory stays usable.
void ReleasePages(void* p, size_t bytes) noexcept;

// Lets the C library keep freed heap memory of up to a few megabytes for
// the next allocations instead of handing it back after each one: loading
// file after file then reuses the same pages rather than faulting in fresh
// zeroed ones for every file. Arrays of kLargePage and more are still
// mapped and unmapped on their own. Done once per process, on the first load.
void KeepFreedHeap() noexcept;

// The cores this thread may run on (at least 1).
unsigned AvailableCores() noexcept;

// The process's id: a thread the process started is not in a child it forks.
unsigned long ProcessId() noexcept;

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_SYSTEM_H
