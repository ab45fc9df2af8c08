// Zero storage from calloc or from whole pages mapped on their own.
#include "zeroed_words.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace vokd3d8 {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// bytes of fresh zero pages aligned to kHugePage, rounded up to it; null
// when the system gives none.
void* MapWholePages(size_t bytes) {
  // Twice the alignment at most is mapped, then the ends outside the aligned
  // block are handed back.
  const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  if (rounded < bytes || rounded > SIZE_MAX - kHugePage) return nullptr;
  void* mapped = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const size_t tail = start + rounded + kHugePage - (aligned + rounded);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + rounded), tail);
  // Advice only: without huge pages the block works as well, page by page.
  madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

void ZeroedWords::Free::operator()(uint32_t* p) const {
  if (mappedBytes > 0) munmap(p, mappedBytes);
  else std::free(p);
}

void ZeroedWords::Assign(size_t count, bool wholePages) {
  words_.reset();
  size_ = 0;
  if (count == 0) return;
  if (count > SIZE_MAX / sizeof(uint32_t)) throw std::bad_alloc();
  const size_t bytes = count * sizeof(uint32_t);
  // Blocks under half a huge page stay with calloc: rounding them up would
  // cost more memory than their page faults cost time.
  if (wholePages && bytes >= kHugePage / 2) {
    if (void* block = MapWholePages(bytes)) {
      words_ = std::unique_ptr<uint32_t[], Free>(static_cast<uint32_t*>(block),
                                                 Free((bytes + kHugePage - 1) & ~(kHugePage - 1)));
      size_ = count;
      return;
    }
  }
  auto* words = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
  if (!words) throw std::bad_alloc();
  words_ = std::unique_ptr<uint32_t[], Free>(words, Free());
  size_ = count;
}

}  // namespace vokd3d8
