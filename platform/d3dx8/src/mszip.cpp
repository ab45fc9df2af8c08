// MSZIP payload of compressed .x files: a DWORD with the size of the whole
// uncompressed file (header included), then blocks of WORD uncompressed size,
// WORD compressed size (counting the "CK" signature), "CK" and raw deflate
// data. Each block continues the previous one's history, so it is inflated
// with the previous block's output as its dictionary. ISA-L's inflate does
// it in about half of zlib's time on text (see docs/performance.md).
#include "mszip.h"

#include <isa-l/igzip_lib.h>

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
  auto* state = static_cast<inflate_state*>(zs_);
  HRESULT hr = S_OK;
  if (!state) {
    state = new (std::nothrow) inflate_state;
    if (!state) hr = E_OUTOFMEMORY;
    zs_ = state;
  }
  if (hr == S_OK && pos_ < payloadSize_) {
    const size_t usize = Word(payload_ + pos_);
    const size_t csize = Word(payload_ + pos_ + 2);
    isal_inflate_init(state);
    state->crc_flag = ISAL_DEFLATE;
    if (written_) {
      const size_t dict = written_ < kBlockMax ? written_ : kBlockMax;
      if (isal_inflate_set_dict(state, out_.data() + written_ - dict, static_cast<uint32_t>(dict)) != COMP_OK)
        hr = DXFILEERR_BADFILECOMPRESSIONTYPE;
    }
    if (hr == S_OK) {
      state->next_in = const_cast<uint8_t*>(payload_ + pos_ + 6);
      state->avail_in = static_cast<uint32_t>(csize - 2);
      state->next_out = out_.data() + written_;
      state->avail_out = static_cast<uint32_t>(usize);
      // The block must end its deflate stream exactly at its stated size.
      const int rc = isal_inflate(state);
      if (rc != ISAL_DECOMP_OK || state->avail_out != 0 || state->block_state != ISAL_BLOCK_FINISH)
        hr = DXFILEERR_BADFILECOMPRESSIONTYPE;
    }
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
  delete state;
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
    delete static_cast<inflate_state*>(zs_);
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
  delete static_cast<inflate_state*>(zs_);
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
