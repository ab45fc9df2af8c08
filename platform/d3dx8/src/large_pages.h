// Large arrays of the .x reader (inflated text, mesh streams) ask the system
// for large pages: one fault per 2 MiB instead of one per 4 KiB. The system
// calls live in a file of their own per platform.
#ifndef VOK_D3DX8_LARGE_PAGES_H
#define VOK_D3DX8_LARGE_PAGES_H

#include <cstddef>

namespace vok::d3dx {

// Arrays of at least this many bytes are aligned to it and advised.
constexpr size_t kLargePage = size_t(2) << 20;

// Asks for large pages over the whole large pages of [p, p + bytes); a hint
// that may be ignored.
void AdviseLargePages(void* p, size_t bytes) noexcept;

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_LARGE_PAGES_H
