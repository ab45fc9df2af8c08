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
  // Blocks until the bytes [from, want) are there or no more will come;
  // returns the end of what is there from `from` on. Bytes well before
  // `from` may be let go, so a reader that goes back asks again from there.
  virtual size_t WaitFor(size_t from, size_t want) = 0;

 protected:
  ~ByteSource() = default;
};

class InflateHelper;

class InflateStream final : public ByteSource {
 public:
  InflateStream();
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  ~InflateStream();

  // Checks every block header against the sizes before anything is
  // allocated, then allocates the output.
  HRESULT Open(const uint8_t* payload, size_t size);
  // From now on, the pages of output the reader has left well behind are
  // handed back to the system, and inflated again from a saved dictionary
  // if the reader comes back to them. data() then no longer holds the
  // whole output.
  void LetGoBehindReader() {
    letGo_ = true;
    horizon_ = 0;
  }
  // With no workers, blocks are inflated in order as WaitFor asks for them,
  // each with the previous 32 KiB as its dictionary, in the reader's thread.
  // With workers, one thread at a time inflates the blocks in order that
  // way, while the others (the reader's thread when it waits among them)
  // decode blocks a little ahead without their history, which the one in
  // order then only has to finish.
  void Start(unsigned workers);
  // For payloads too small to gain from block-parallel work: the process's
  // inflating thread inflates the blocks in order as above while the reader
  // follows it. When that thread is busy with another payload or cannot be
  // started, the reader's thread inflates them as with no workers.
  void StartAhead();
  // Inflates what is left (the calling thread helping), waits for the
  // workers and returns the inflation's status: a damaged block anywhere
  // fails the payload, wherever the reader stopped.
  HRESULT Finish();

  size_t WaitFor(size_t from, size_t want) override;
  const uint8_t* data() const { return out_.data(); }
  size_t size() const { return out_.size(); }

 private:
  friend struct InflateStreamProbe;  // tests: the reader's step taken alone

  struct Block {
    size_t in;   // its deflate data in the payload
    size_t out;  // its first byte in the output
    uint32_t inSize, outSize;
  };
  // What each thread inflates with, made when first needed.
  struct Tools;
  enum class Unit { Done, Waited, End };

  // Inflates the next block in order with `tools` (made when first needed,
  // let go at the end); false when none is left or one fails.
  bool Step(Tools*& tools);
  // On the inflating thread: every block in order, the reader woken after
  // each; stops early when the stream is destroyed unfinished.
  void RunAhead();
  // The reader's wait for the inflating thread to reach `want`.
  size_t Follow(size_t want);
  // Until the inflating thread has let go of the stream.
  void JoinHelper();
  friend class InflateHelper;
  // One piece of work for a thread: the next block in order when no one is
  // at it, else a block ahead; with neither to be had, waits for a change.
  // The reader passes what it waits for: once those bytes are there it is
  // done, since the workers may have stopped at the horizon meanwhile and
  // nothing would change for it any more.
  Unit Work(Tools* tools, size_t want = 0);
  void Run();
  void Fail(HRESULT hr);  // mutex_ held
  // Inflates in order until `want` bytes are there; returns how many are.
  size_t Forward(size_t want);
  // The reader far enough past the blocks it no longer reads: saves the
  // dictionaries of the checkpoints among them and lets their pages go.
  void LetGo(size_t from);
  // The reader back in bytes let go: inflates them again, from the
  // checkpoint before `from`, up to `want` or the bytes still held.
  size_t Revisit(size_t from, size_t want);
  void DropRevisit();
  size_t BlockAt(size_t offset) const;  // the block holding that byte

  const uint8_t* payload_ = nullptr;
  std::vector<Block> blocks_;
  RawVector<uint8_t> out_;
  size_t step_ = 0;  // serial: the next block to inflate
  Tools* reader_ = nullptr;
  // Followed: the process's inflating thread has the stream, with tools of
  // its own (the reader's serve revisits meanwhile).
  InflateHelper* helper_ = nullptr;
  Tools* helperTools_ = nullptr;
  std::atomic<bool> stop_{false};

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
  size_t horizon_ = SIZE_MAX;  // the workers inflate the blocks before this
  uint64_t changes_ = 0;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<size_t> ready_{0};
  std::atomic<bool> done_{false};
  HRESULT status_ = S_OK;

  // Letting go behind the reader (the reader's thread only): bytes from
  // the start of block kept_ on are held; [0, released_) has been handed
  // back, but for the blocks [revFirst_, revNext_) inflated again.
  bool letGo_ = false;
  size_t kept_ = 0;
  size_t released_ = 0;
  size_t revFirst_ = 0, revNext_ = 0;
  bool revisiting_ = false;
  // Per checkpoint (every kCheckpointEvery blocks, from the first let go):
  // the 32 KiB before it, for inflating from there again.
  std::vector<std::vector<uint8_t>> checkpoints_;
};

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_MSZIP_H
