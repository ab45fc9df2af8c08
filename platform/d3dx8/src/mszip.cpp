// MSZIP payload of compressed .x files: a DWORD with the size of the whole
// uncompressed file (header included), then blocks of WORD uncompressed size,
// WORD compressed size (counting the "CK" signature), "CK" and raw deflate
// data. Each block continues the previous one's history, so it is inflated
// with the previous block's output as its dictionary.
#include "mszip.h"

#include <zlib.h>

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

void InflateStream::Run() {
  z_stream zs{};
  HRESULT hr = inflateInit2(&zs, -MAX_WBITS) == Z_OK ? S_OK : E_OUTOFMEMORY;
  size_t written = 0;
  for (size_t pos = 4; pos < payloadSize_ && hr == S_OK && !cancel_.load(std::memory_order_relaxed);) {
    const size_t usize = Word(payload_ + pos);
    const size_t csize = Word(payload_ + pos + 2);
    if (written) {
      const size_t dict = written < kBlockMax ? written : kBlockMax;
      if (inflateSetDictionary(&zs, out_.data() + written - dict, static_cast<uInt>(dict)) != Z_OK) {
        hr = DXFILEERR_BADFILECOMPRESSIONTYPE;
        break;
      }
    }
    zs.next_in = const_cast<Bytef*>(payload_ + pos + 6);
    zs.avail_in = static_cast<uInt>(csize - 2);
    zs.next_out = out_.data() + written;
    zs.avail_out = static_cast<uInt>(usize);
    const int rc = inflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END || zs.avail_out != 0) {
      hr = DXFILEERR_BADFILECOMPRESSIONTYPE;
      break;
    }
    written += usize;
    pos += 4 + csize;
    inflateReset(&zs);
    ready_.store(written, std::memory_order_release);
    {
      std::lock_guard<std::mutex> lock(mutex_);
    }
    progress_.notify_all();
  }
  inflateEnd(&zs);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = hr;
    done_.store(true, std::memory_order_release);
  }
  progress_.notify_all();
}

void InflateStream::Start(bool onThread) {
  if (onThread) {
    try {
      worker_ = std::thread(&InflateStream::Run, this);
      return;
    } catch (const std::system_error&) {
      // No thread to be had: inflate here instead.
    }
  }
  Run();
}

size_t InflateStream::WaitFor(size_t want) {
  size_t ready = ready_.load(std::memory_order_acquire);
  if (ready >= want || done_.load(std::memory_order_acquire)) return ready;
  std::unique_lock<std::mutex> lock(mutex_);
  progress_.wait(lock, [&] { return ready_.load(std::memory_order_acquire) >= want || done_.load(std::memory_order_acquire); });
  return ready_.load(std::memory_order_acquire);
}

HRESULT InflateStream::Finish(bool cancel) {
  if (worker_.joinable()) {
    if (cancel) cancel_.store(true, std::memory_order_relaxed);
    worker_.join();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return done_.load() ? status_ : S_OK;
}

HRESULT InflateMszip(const uint8_t* payload, size_t size, std::vector<uint8_t>* out) {
  InflateStream stream;
  HRESULT hr = stream.Open(payload, size);
  if (FAILED(hr)) return hr;
  stream.Start(false);
  if (FAILED(hr = stream.Finish(false))) return hr;
  out->assign(stream.data(), stream.data() + stream.size());
  return S_OK;
}

}  // namespace vok::d3dx
