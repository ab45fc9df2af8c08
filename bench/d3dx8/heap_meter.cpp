// Global operator new / delete that keep a running total: each block carries
// its size in a header.
#include "heap_meter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace vok::d3dx::bench {
namespace {
// The replaced operators lead to Take and Give, which share two atomic totals, so threads may
// allocate at once. Take reserves one alignment unit ahead of the caller's bytes and stores the
// requested size at its start; Give steps back by the same amount to find it. The alignment must
// therefore be the same in both calls.
std::atomic<size_t> inUse{0}, peak{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* Take(size_t n, size_t align = kHeader) {
  // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 192, a 64-byte header
  // and 128 for the caller.
  void* p = align == kHeader ? std::malloc(n + kHeader) : std::aligned_alloc(align, (n + 2 * align - 1) / align * align);
  if (!p) return nullptr;
  *static_cast<size_t*>(p) = n;
  const size_t now = inUse.fetch_add(n) + n;
  size_t old = peak.load();
  // A failed exchange reloads old, so the loop also ends when another thread has stored a higher
  // peak.
  while (now > old && !peak.compare_exchange_weak(old, now)) {
  }
  return static_cast<char*>(p) + align;
}
void Give(void* p, size_t align = kHeader) {
  // Deleting a null pointer is allowed and has no header to read.
  if (!p) return;
  char* base = static_cast<char*>(p) - align;
  inUse.fetch_sub(*reinterpret_cast<size_t*>(base));
  std::free(base);
}
}  // namespace

size_t HeapInUse() { return inUse.load(); }
size_t HeapPeak() { return peak.load(); }
void ResetHeapPeak() { peak.store(inUse.load()); }

}  // namespace vok::d3dx::bench

void* operator new(size_t n) {
  if (void* p = vok::d3dx::bench::Take(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return vok::d3dx::bench::Take(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return vok::d3dx::bench::Take(n); }
void operator delete(void* p) noexcept { vok::d3dx::bench::Give(p); }
void operator delete[](void* p) noexcept { vok::d3dx::bench::Give(p); }
void operator delete(void* p, size_t) noexcept { vok::d3dx::bench::Give(p); }
void operator delete[](void* p, size_t) noexcept { vok::d3dx::bench::Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { vok::d3dx::bench::Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { vok::d3dx::bench::Give(p); }
void* operator new(size_t n, std::align_val_t a) {
  if (void* p = vok::d3dx::bench::Take(n, static_cast<size_t>(a))) return p;
  throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t a) noexcept { vok::d3dx::bench::Give(p, static_cast<size_t>(a)); }
void operator delete(void* p, size_t, std::align_val_t a) noexcept { vok::d3dx::bench::Give(p, static_cast<size_t>(a)); }
