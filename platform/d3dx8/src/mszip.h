// Inflating the MSZIP payload of compressed .x files as the reader asks for
// it: block by block in the reader's own thread, or on a worker thread that
// runs ahead while the reader consumes what is already there.
#ifndef VOK_D3DX8_MSZIP_H
#define VOK_D3DX8_MSZIP_H

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "raw_vector.h"

namespace vok::d3dx {

// What a token reader waits on when its bytes arrive over time.
class ByteSource {
 public:
  // Blocks until at least `want` bytes are there or no more will come;
  // returns how many are there.
  virtual size_t WaitFor(size_t want) = 0;

 protected:
  ~ByteSource() = default;
};

class InflateStream final : public ByteSource {
 public:
  InflateStream() = default;
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  ~InflateStream() { Stop(); }

  // Checks every block header against the sizes before anything is
  // allocated, then allocates the output.
  HRESULT Open(const uint8_t* payload, size_t size);
  // Starts a worker thread that inflates everything; without one, blocks
  // are inflated as WaitFor asks for them.
  void Start(bool onThread);
  // Waits for the worker (stopping it first when `cancel`), or inflates
  // what is left, and returns the inflation's status: a damaged block is
  // found wherever the reader stopped.
  HRESULT Finish(bool cancel = true);

  size_t WaitFor(size_t want) override;
  const uint8_t* data() const { return out_.data(); }
  size_t size() const { return out_.size(); }

 private:
  void Run();
  // Stops the worker and lets go of the inflater, whatever is left.
  void Stop();
  // Inflates the next block; false when none is left or one fails.
  bool Step();

  const uint8_t* payload_ = nullptr;
  size_t payloadSize_ = 0;
  size_t pos_ = 4;       // the next block's header in the payload
  size_t written_ = 0;   // bytes inflated
  void* zs_ = nullptr;   // the inflater's state, while inflating
  bool threaded_ = false;
  RawVector<uint8_t> out_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable progress_;
  std::atomic<size_t> ready_{0};
  std::atomic<bool> done_{false};
  std::atomic<bool> cancel_{false};
  HRESULT status_ = S_OK;
};

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_MSZIP_H
