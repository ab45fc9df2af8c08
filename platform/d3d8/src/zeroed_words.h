// Storage that starts as zero, written only when used.
#ifndef VOK_D3D8_ZEROED_WORDS_H
#define VOK_D3D8_ZEROED_WORDS_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vokd3d8 {

// Words that start as zero. Ordinary blocks come from calloc, which takes
// large ones as fresh pages of the system, already zero: nothing is written
// to them until they are used. Whole-page blocks (render targets, depth
// buffers) are mapped on their own, aligned to and rounded up to 2 MiB and
// offered to the kernel for huge pages: their first touch then costs one
// page fault per 2 MiB instead of one per 4 KiB.
class ZeroedWords {
 public:
  // count zero words in place of the old ones; throws std::bad_alloc.
  void Assign(size_t count, bool wholePages = false);
  uint32_t* data() { return words_.get(); }
  const uint32_t* data() const { return words_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  struct Free {
    Free() : mappedBytes(0) {}
    explicit Free(size_t bytes) : mappedBytes(bytes) {}
    void operator()(uint32_t* p) const;
    size_t mappedBytes;  // 0: from calloc
  };
  std::unique_ptr<uint32_t[], Free> words_;
  size_t size_ = 0;
};

}  // namespace vokd3d8

#endif  // VOK_D3D8_ZEROED_WORDS_H
