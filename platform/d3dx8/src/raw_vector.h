// A std::vector whose resize leaves new elements of trivial types
// uninitialised, for large arrays that are filled right after.
#ifndef VOK_D3DX8_RAW_VECTOR_H
#define VOK_D3DX8_RAW_VECTOR_H

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace vok::d3dx {

template <class T>
struct DefaultInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() = default;
  template <class U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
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
