// MSZIP payload of compressed .x files: a DWORD with the size of the whole
// uncompressed file (header included), then blocks of WORD uncompressed size,
// WORD compressed size (counting the "CK" signature), "CK" and raw deflate
// data. Each block continues the previous one's history, so it is inflated
// with the previous block's output as its dictionary. ISA-L's inflate does
// it in about half of zlib's time on text (see docs/performance.md); zlib's
// serves where ISA-L is not to be had.
#include "mszip.h"

#if VOK_D3DX8_ISAL
#include <isa-l/igzip_lib.h>
#else
#include <zlib.h>
#endif

#include <cstring>
#include <new>

#include "x_errors.h"
#include "xfile.h"

namespace vok::d3dx {
namespace {

constexpr size_t kBlockMax = 32768;
// Deflate cannot expand more than about 1032:1; a block claiming more is corrupt.
constexpr size_t kMaxRatio = 1032;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// One raw deflate stream per block, with the history before it as its
// dictionary; true when it fills `out` exactly and ends there.
class BlockInflater {
 public:
#if VOK_D3DX8_ISAL
  bool Ready() const { return true; }
  bool Block(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, const uint8_t* dict, size_t dictSize) {
    isal_inflate_init(&state_);
    state_.crc_flag = ISAL_DEFLATE;
    if (dictSize &&
        isal_inflate_set_dict(&state_, const_cast<uint8_t*>(dict), static_cast<uint32_t>(dictSize)) != COMP_OK)
      return false;
    state_.next_in = const_cast<uint8_t*>(in);
    state_.avail_in = static_cast<uint32_t>(inSize);
    state_.next_out = out;
    state_.avail_out = static_cast<uint32_t>(outSize);
    const int rc = isal_inflate(&state_);
    return rc == ISAL_DECOMP_OK && state_.avail_out == 0 && state_.block_state == ISAL_BLOCK_FINISH;
  }

 private:
  inflate_state state_;
#else
  BlockInflater() { ready_ = inflateInit2(&zs_, -MAX_WBITS) == Z_OK; }
  ~BlockInflater() {
    if (ready_) inflateEnd(&zs_);
  }
  bool Ready() const { return ready_; }
  bool Block(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, const uint8_t* dict, size_t dictSize) {
    inflateReset(&zs_);
    if (dictSize && inflateSetDictionary(&zs_, dict, static_cast<uInt>(dictSize)) != Z_OK) return false;
    zs_.next_in = const_cast<Bytef*>(in);
    zs_.avail_in = static_cast<uInt>(inSize);
    zs_.next_out = out;
    zs_.avail_out = static_cast<uInt>(outSize);
    return inflate(&zs_, Z_FINISH) == Z_STREAM_END && zs_.avail_out == 0;
  }

 private:
  z_stream zs_{};
  bool ready_ = false;
#endif
};

}  // namespace

HRESULT InflateStream::Open(const uint8_t* payload, size_t size) {
  if (size < 4) return DXFILEERR_BADFILE;
  uint32_t total;
  std::memcpy(&total, payload, 4);
  if (total < 16) return DXFILEERR_BADFILECOMPRESSIONTYPE;
  const size_t expected = total - 16;
  size_t declared = 0;
  for (size_t pos = 4; pos < size;) {
    if (size - pos < 6) return DXFILEERR_BADFILE;
    const size_t usize = Word(payload + pos);
    const size_t csize = Word(payload + pos + 2);
    if (csize < 2 || csize > size - pos - 4 || payload[pos + 4] != 'C' || payload[pos + 5] != 'K')
      return DXFILEERR_BADFILECOMPRESSIONTYPE;
    if (usize == 0 || usize > kBlockMax || usize > (csize - 2) * kMaxRatio + 64)
      return DXFILEERR_BADFILECOMPRESSIONTYPE;
    declared += usize;
    pos += 4 + csize;
  }
  if (declared != expected) return DXFILEERR_BADFILECOMPRESSIONTYPE;
  try {
    out_.resize(expected);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  payload_ = payload;
  payloadSize_ = size;
  return S_OK;
}

bool InflateStream::Step() {
  if (done_.load(std::memory_order_relaxed)) return false;
  auto* inflater = static_cast<BlockInflater*>(zs_);
  HRESULT hr = S_OK;
  if (!inflater) {
    inflater = new (std::nothrow) BlockInflater;
    if (!inflater || !inflater->Ready()) hr = E_OUTOFMEMORY;
    zs_ = inflater;
  }
  if (hr == S_OK && pos_ < payloadSize_) {
    const size_t usize = Word(payload_ + pos_);
    const size_t csize = Word(payload_ + pos_ + 2);
    const size_t dict = written_ < kBlockMax ? written_ : kBlockMax;
    if (!inflater->Block(payload_ + pos_ + 6, csize - 2, out_.data() + written_, usize, out_.data() + written_ - dict,
                         dict))
      hr = DXFILEERR_BADFILECOMPRESSIONTYPE;
  if (hr == S_OK) {
      written_ += usize;
      pos_ += 4 + csize;
      ready_.store(written_, std::memory_order_release);
      if (threaded_) {
        { std::lock_guard<std::mutex> lock(mutex_); }
        progress_.notify_all();
      }
      if (pos_ < payloadSize_) return true;
    }
  }
  // The end, or a failure: settle the status.
  delete inflater;
  zs_ = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = hr;
    done_.store(true, std::memory_order_release);
  }
  if (threaded_) progress_.notify_all();
  return false;
}

void InflateStream::Run() {
  while (!cancel_.load(std::memory_order_relaxed) && Step()) {
  }
  if (!done_.load(std::memory_order_relaxed)) {
    // Stopped early: nothing more will come.
    std::lock_guard<std::mutex> lock(mutex_);
    delete static_cast<BlockInflater*>(zs_);
    zs_ = nullptr;
    done_.store(true, std::memory_order_release);
  }
  progress_.notify_all();
}

void InflateStream::Start(bool onThread) {
  if (!onThread) return;
  try {
    threaded_ = true;
    worker_ = std::thread(&InflateStream::Run, this);
  } catch (const std::system_error&) {
    // No thread to be had: inflate as the reader asks instead.
    threaded_ = false;
  }
}

size_t InflateStream::WaitFor(size_t want) {
  if (!threaded_) {
    while (ready_.load(std::memory_order_relaxed) < want && Step()) {
    }
    return ready_.load(std::memory_order_relaxed);
  }
  size_t ready = ready_.load(std::memory_order_acquire);
  if (ready >= want || done_.load(std::memory_order_acquire)) return ready;
  std::unique_lock<std::mutex> lock(mutex_);
  progress_.wait(lock, [&] { return ready_.load(std::memory_order_acquire) >= want || done_.load(std::memory_order_acquire); });
  return ready_.load(std::memory_order_acquire);
}

void InflateStream::Stop() {
  if (worker_.joinable()) {
    cancel_.store(true, std::memory_order_relaxed);
    worker_.join();
  }
  delete static_cast<BlockInflater*>(zs_);
  zs_ = nullptr;
}

HRESULT InflateStream::Finish(bool cancel) {
  if (worker_.joinable()) {
    if (cancel) cancel_.store(true, std::memory_order_relaxed);
    worker_.join();
  } else if (!threaded_) {
    while (Step()) {
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return done_.load() ? status_ : S_OK;
}

HRESULT InflateMszip(const uint8_t* payload, size_t size, std::vector<uint8_t>* out) {
  InflateStream stream;
  HRESULT hr = stream.Open(payload, size);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = stream.Finish(false))) return hr;
  out->assign(stream.data(), stream.data() + stream.size());
  return S_OK;
}

}  // namespace vok::d3dx
