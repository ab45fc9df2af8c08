// Inflating the MSZIP payload of compressed .x files as the reader asks for
// it: block by block in the reader's own thread, or block-parallel on the
// cores the thread may use while the reader consumes what is finished.
#ifndef VOK_D3DX8_MSZIP_H
#define VOK_D3DX8_MSZIP_H

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
  InflateStream();
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  ~InflateStream();

  // Checks every block header against the sizes before anything is
  // allocated, then allocates the output.
  HRESULT Open(const uint8_t* payload, size_t size);
  // With no workers, blocks are inflated in order as WaitFor asks for them,
  // each with the previous 32 KiB as its dictionary, in the reader's thread.
  // With workers, one thread at a time inflates the blocks in order that
  // way, while the others (the reader's thread when it waits among them)
  // decode blocks a little ahead without their history, which the one in
  // order then only has to finish.
  void Start(unsigned workers);
  // Inflates what is left (the calling thread helping), waits for the
  // workers and returns the inflation's status: a damaged block anywhere
  // fails the payload, wherever the reader stopped.
  HRESULT Finish();

  size_t WaitFor(size_t want) override;
  const uint8_t* data() const { return out_.data(); }
  size_t size() const { return out_.size(); }

 private:
  struct Block {
    size_t in;   // its deflate data in the payload
    size_t out;  // its first byte in the output
    uint32_t inSize, outSize;
  };
  // What each thread inflates with, made when first needed.
  struct Tools;
  enum class Unit { Done, Waited, End };

  // Inflates the next block in order; false when none is left or one fails.
  bool Step();
  // One piece of work for a thread: the next block in order when no one is
  // at it, else a block ahead; with neither to be had, waits for a change.
  Unit Work(Tools* tools);
  void Run();
  void Fail(HRESULT hr);  // mutex_ held

  const uint8_t* payload_ = nullptr;
  std::vector<Block> blocks_;
  RawVector<uint8_t> out_;
  size_t step_ = 0;  // serial: the next block to inflate
  Tools* reader_ = nullptr;

  // Block-parallel: the state of each block and the symbols of those
  // decoded ahead, all under mutex_.
  bool parallel_ = false;
  std::vector<uint8_t> state_;
  std::vector<std::unique_ptr<uint16_t[]>> symbols_;
  std::vector<uint32_t> reach_;
  std::vector<std::unique_ptr<uint16_t[]>> spare_;  // symbol arrays to reuse
  size_t frontier_ = 0;  // the first block not finished
  size_t ahead_ = 0;     // where to look for a block to decode ahead
  size_t lead_ = 0;      // how far ahead of the frontier blocks are decoded
  bool inOrderBusy_ = false;
  uint64_t changes_ = 0;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<size_t> ready_{0};
  std::atomic<bool> done_{false};
  HRESULT status_ = S_OK;
};

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_MSZIP_H
