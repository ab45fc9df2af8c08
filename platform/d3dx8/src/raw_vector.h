// A std::vector whose resize leaves new elements of trivial types
// uninitialised, for large arrays that are filled right after; arrays from
// half a megabyte on are placed on large pages.
#ifndef VOK_D3DX8_RAW_VECTOR_H
#define VOK_D3DX8_RAW_VECTOR_H

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "system.h"

namespace vok::d3dx {

// Arrays of a quarter of a large page up to one take a whole large page: one
// fault that clears 2 MiB costs less than the 128 or more faults of small
// pages it replaces, and the memory goes back when the array is freed.
constexpr size_t kOneLargePageFrom = kLargePage / 4;

template <class T>
struct DefaultInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() = default;
  template <class U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
  // From there up, the block is whole large pages: an array of a little
  // under 2 MiB (a mesh's per-vertex index maps) then takes one fault
  // instead of about 500.
  static constexpr size_t kLargeFrom = kOneLargePageFrom / sizeof(T);
  T* allocate(size_t n) {
    if (n < kLargeFrom) return std::allocator<T>::allocate(n);
    if (n > (static_cast<size_t>(-1) - kLargePage) / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = (n * sizeof(T) + kLargePage - 1) & ~(kLargePage - 1);
    void* p = ::operator new(bytes, std::align_val_t(kLargePage));
    AdviseLargePages(p, bytes);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n < kLargeFrom) return std::allocator<T>::deallocate(p, n);
    ::operator delete(p, std::align_val_t(kLargePage));
  }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <class T>
using RawVector = std::vector<T, DefaultInitAllocator<T>>;

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_RAW_VECTOR_H
