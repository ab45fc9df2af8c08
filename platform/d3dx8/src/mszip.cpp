// MSZIP payload of compressed .x files: a DWORD with the size of the whole
// uncompressed file (header included), then blocks of WORD uncompressed size,
// WORD compressed size (counting the "CK" signature), "CK" and raw deflate
// data. Each block continues the previous one's history, so it is inflated
// with the previous block's output as its dictionary. ISA-L's inflate does
// it in about half of zlib's time on text (see docs/performance.md); zlib's
// serves where ISA-L is not to be had.
#include "mszip.h"

#include <algorithm>

#if VOK_D3DX8_ISAL
#include <isa-l/igzip_lib.h>
#else
#include <zlib.h>
#endif

#include <cstring>
#include <new>
#include <system_error>

#include "block_inflate.h"
#include "system.h"
#include "x_errors.h"
#include "xfile.h"

namespace vok::d3dx {
namespace {

constexpr size_t kBlockMax = 32768;
// Deflate cannot expand more than about 1032:1; a block claiming more is corrupt.
constexpr size_t kMaxRatio = 1032;
// Letting go behind the reader: what stays held before it, how much goes at
// a time at least, and how many blocks there are from a saved dictionary to
// the next (about a megabyte of output).
constexpr size_t kLetGoBehind = size_t(2) << 20;
constexpr size_t kLetGoStep = size_t(4) << 20;
constexpr size_t kCheckpointEvery = 32;
// How far past what the reader asked for the workers may inflate meanwhile.
constexpr size_t kRunAhead = size_t(8) << 20;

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
  std::vector<Block> blocks;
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
    size_t written = 0;
    for (size_t pos = 4; pos < size;) {
      const uint32_t usize = Word(payload + pos), csize = Word(payload + pos + 2);
      blocks_.push_back({pos + 6, written, csize - 2u, usize});
      written += usize;
      pos += 4 + csize;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  payload_ = payload;
  if (blocks_.empty()) done_.store(true, std::memory_order_relaxed);
  return S_OK;
}

// Per block, in parallel mode.
enum : uint8_t {
  kFree,      // not begun
  kInOrder,   // being inflated in order, with its dictionary
  kAhead,     // being decoded ahead, without its history
  kTaken,     // being decoded ahead, and inflated in order meanwhile
  kSymbols,   // decoded ahead; its symbols wait for the history
  kDamaged,   // decoded ahead, and damaged
  kFinished,  // in the output
};

struct InflateStream::Tools {
  BlockInflater inflater;
  BlockDecoder decoder;
};

// The one thread of the process that inflates followed payloads, one at a
// time. It is started on first use and kept to the end of the process: a
// thread started per file would cost about what following saves on a small
// one. Never destroyed, so that no static destructor runs under it at exit.
class InflateHelper {
 public:
  // nullptr when no thread can be started. A child the process forked has
  // none of its threads: the child starts one of its own, and the parent's
  // is left as it was copied.
  static InflateHelper* Get() {
    static std::mutex mutex;
    static InflateHelper* helper = nullptr;
    static unsigned long process = 0;
    std::lock_guard<std::mutex> lock(mutex);
    const unsigned long now = ProcessId();
    if (!helper || process != now) {
      helper = Start();
      process = now;
    }
    return helper;
  }
  // False when it is busy with another stream.
  bool Take(InflateStream* stream) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (job_) return false;
      job_ = stream;
    }
    changed_.notify_all();
    return true;
  }
  // Until it is done with `stream`, which it then no longer touches.
  void Join(const InflateStream* stream) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return job_ != stream; });
  }

 private:
  static InflateHelper* Start() {
    InflateHelper* helper = new (std::nothrow) InflateHelper;
    if (!helper) return nullptr;
    try {
      std::thread(&InflateHelper::Run, helper).detach();
    } catch (const std::system_error&) {
      delete helper;
      return nullptr;
    }
    return helper;
  }
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return job_ != nullptr; });
      InflateStream* stream = job_;
      lock.unlock();
      stream->RunAhead();
      lock.lock();
      job_ = nullptr;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  InflateStream* job_ = nullptr;
};

InflateStream::InflateStream() = default;

InflateStream::~InflateStream() {
  if (helper_) {
    stop_.store(true, std::memory_order_relaxed);
    JoinHelper();
  }
  if (!workers_.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.store(true, std::memory_order_relaxed);
      ++changes_;
    }
    changed_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  delete reader_;
}

void InflateStream::Fail(HRESULT hr) {
  if (!done_.load(std::memory_order_relaxed)) {
    status_ = hr;
    done_.store(true, std::memory_order_release);
  }
  ++changes_;
}

bool InflateStream::Step(Tools*& tools) {
  if (done_.load(std::memory_order_relaxed)) return false;
  if (!tools) {
    tools = new (std::nothrow) Tools;
    if (!tools || !tools->inflater.Ready()) {
      std::lock_guard<std::mutex> lock(mutex_);
      Fail(E_OUTOFMEMORY);
      return false;
    }
  }
  const Block& b = blocks_[step_];
  const size_t dict = b.out < kBlockMax ? b.out : kBlockMax;
  if (!tools->inflater.Block(payload_ + b.in, b.inSize, out_.data() + b.out, b.outSize, out_.data() + b.out - dict,
                             dict)) {
    std::lock_guard<std::mutex> lock(mutex_);
    Fail(DXFILEERR_BADFILECOMPRESSIONTYPE);
    return false;
  }
  ready_.store(b.out + b.outSize, std::memory_order_release);
  if (++step_ < blocks_.size()) return true;
  // The end: the inflater is let go.
  delete tools;
  tools = nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  done_.store(true, std::memory_order_release);
  return false;
}

InflateStream::Unit InflateStream::Work(Tools* t, size_t want) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (done_.load(std::memory_order_relaxed)) return Unit::End;
  // Checked under the mutex: a reader that saw too few bytes before taking
  // it may find them all there now, with every worker past the horizon.
  if (want != 0 && ready_.load(std::memory_order_relaxed) >= want) return Unit::Waited;
  const size_t n = blocks_.size();
  const size_t f = frontier_;
  // Letting go behind the reader, the workers stay within kRunAhead of it.
  const bool inReach = blocks_[f].out < horizon_;
  if (!inOrderBusy_ && inReach) {
    // The next block in order: inflated with its dictionary, or finished
    // from what was decoded ahead. One still being decoded ahead is not
    // waited for: inflating it takes less than the wait.
    const uint8_t st = state_[f];
    inOrderBusy_ = true;
    if (st == kFree) state_[f] = kInOrder;
    if (st == kAhead) state_[f] = kTaken;
    std::unique_ptr<uint16_t[]> symbols = std::move(symbols_[f]);
    const size_t reach = reach_[f];
    lock.unlock();
    const Block& b = blocks_[f];
    uint8_t* out = out_.data() + b.out;
    bool ok = true;
    if (st == kFree || st == kAhead) {
      const size_t dict = b.out < kBlockMax ? b.out : kBlockMax;
      ok = t->inflater.Block(payload_ + b.in, b.inSize, out, b.outSize, out - dict, dict);
    } else if (st == kSymbols) {
      ok = reach <= b.out;
      if (ok) BlockDecoder::Finish(symbols.get(), b.outSize, out, b.out, out);
    } else if (st == kDamaged) {
      ok = false;
    }
    lock.lock();
    inOrderBusy_ = false;
    if (symbols) spare_.push_back(std::move(symbols));
    if (!ok) {
      Fail(DXFILEERR_BADFILECOMPRESSIONTYPE);
    } else {
      state_[f] = kFinished;
      ++frontier_;
      ++changes_;
      ready_.store(b.out + b.outSize, std::memory_order_release);
      if (frontier_ == n) done_.store(true, std::memory_order_release);
    }
    lock.unlock();
    changed_.notify_all();
    return Unit::Done;
  }
  // A block ahead, not far from the one in order, nor so near that it
  // reaches that block before it is decoded.
  size_t k = std::max(ahead_, f + lead_ / 2 - 1);
  const size_t limit = inReach ? std::min(n, f + lead_) : f;
  while (k < limit && state_[k] != kFree) ++k;
  if (k < limit) {
    state_[k] = kAhead;
    ahead_ = k + 1;
    std::unique_ptr<uint16_t[]> symbols;
    if (!spare_.empty()) {
      symbols = std::move(spare_.back());
      spare_.pop_back();
    }
    lock.unlock();
    if (!symbols) symbols.reset(new (std::nothrow) uint16_t[kBlockMax + BlockDecoder::kSlack]);
    const Block& b = blocks_[k];
    bool ok = false;
    size_t reach = 0;
    if (symbols) {
      ok = t->decoder.Decode(payload_ + b.in, b.inSize, symbols.get(), b.outSize);
      reach = t->decoder.Reach();
    }
    lock.lock();
    // Its symbols only: the block may have been taken in order meanwhile
    // (its bytes being written there, or finished).
    if (state_[k] != kAhead) {
      if (symbols) spare_.push_back(std::move(symbols));
    } else if (!symbols) {
      state_[k] = kFree;  // left to the one in order
    } else if (ok) {
      state_[k] = kSymbols;
      symbols_[k] = std::move(symbols);
      reach_[k] = static_cast<uint32_t>(reach);
    } else {
      state_[k] = kDamaged;
      spare_.push_back(std::move(symbols));
    }
    ++changes_;
    lock.unlock();
    changed_.notify_all();
    return Unit::Done;
  }
  // Nothing to take: wait until something changes.
  const uint64_t seen = changes_;
  changed_.wait(lock, [&] { return changes_ != seen || done_.load(std::memory_order_relaxed); });
  return Unit::Waited;
}

void InflateStream::Run() {
  Tools* tools = new (std::nothrow) Tools;
  if (tools && tools->inflater.Ready()) {
    while (Work(tools) != Unit::End) {
    }
  }
  delete tools;
}

void InflateStream::StartAhead() {
  if (blocks_.size() < 2 || parallel_ || helper_) return;
  InflateHelper* helper = InflateHelper::Get();
  if (helper && helper->Take(this)) helper_ = helper;
}

void InflateStream::RunAhead() {
  bool more = true;
  while (more && !stop_.load(std::memory_order_relaxed)) {
    more = Step(helperTools_);
    // The reader checks what it waits for under the mutex: taking it here
    // after the block is stored means it cannot miss the wake-up.
    { std::lock_guard<std::mutex> lock(mutex_); }
    changed_.notify_all();
  }
  delete helperTools_;
  helperTools_ = nullptr;
}

size_t InflateStream::Follow(size_t want) {
  // Sleeps until the inflating thread has stored enough. Spinning instead
  // measured no faster for up to 50 us, and slower from there (the spinning
  // core slows the inflating one here).
  size_t ready = ready_.load(std::memory_order_acquire);
  if (ready >= want || done_.load(std::memory_order_acquire)) return ready;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] {
    ready = ready_.load(std::memory_order_acquire);
    return ready >= want || done_.load(std::memory_order_acquire);
  });
  return ready;
}

void InflateStream::JoinHelper() {
  helper_->Join(this);
  helper_ = nullptr;
}

void InflateStream::Start(unsigned workers) {
  if (!workers || blocks_.size() < 2) return;
  try {
    reader_ = new Tools;
    if (!reader_->inflater.Ready()) throw std::bad_alloc();
    const size_t n = blocks_.size();
    state_.assign(n, kFree);
    symbols_.resize(n);
    reach_.assign(n, 0);
    // A few blocks ahead per thread: enough to keep them busy, few
    // enough that their symbols take little memory.
    lead_ = 4 * (static_cast<size_t>(workers) + 1);
    // Never more arrays than blocks ahead, and the one being finished: no
    // allocation when they are given back.
    spare_.reserve(lead_ + 1);
  } catch (const std::bad_alloc&) {
    delete reader_;
    reader_ = nullptr;
    return;
  }
  parallel_ = true;
  try {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back(&InflateStream::Run, this);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the reader's thread makes up for them.
  }
}

size_t InflateStream::Forward(size_t want) {
  if (helper_) return Follow(want);
  if (!parallel_) {
    while (ready_.load(std::memory_order_relaxed) < want && Step(reader_)) {
    }
    return ready_.load(std::memory_order_relaxed);
  }
  if (letGo_) {
    const size_t horizon = want > SIZE_MAX - kRunAhead ? SIZE_MAX : want + kRunAhead;
    std::unique_lock<std::mutex> lock(mutex_);
    if (horizon > horizon_) {
      horizon_ = horizon;
      ++changes_;
      lock.unlock();
      changed_.notify_all();
    }
  }
  for (;;) {
    const size_t ready = ready_.load(std::memory_order_acquire);
    if (ready >= want || done_.load(std::memory_order_acquire)) return ready;
    Work(reader_, want);
  }
}

size_t InflateStream::WaitFor(size_t from, size_t want) {
  if (!letGo_ || blocks_.empty()) return Forward(want);
  if (from < blocks_[kept_].out) return Revisit(from, want);
  DropRevisit();
  const size_t ready = Forward(want);
  LetGo(from);
  return ready;
}

size_t InflateStream::BlockAt(size_t offset) const {
  const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), offset,
                                   [](size_t o, const Block& b) { return o < b.out; });
  return it == blocks_.begin() ? 0 : static_cast<size_t>(it - blocks_.begin()) - 1;
}

void InflateStream::LetGo(size_t from) {
  // Bytes this far behind the reader go; it reads again from a checkpoint
  // whatever it comes back to. The 32 KiB before the first block held stay,
  // as the dictionaries of the checkpoints that come next.
  from = std::min(from, ready_.load(std::memory_order_acquire));
  if (from < kLetGoBehind + kLetGoStep) return;
  const size_t keep = BlockAt(from - kLetGoBehind);
  if (keep <= kept_ || blocks_[keep].out < released_ + kLetGoStep + kBlockMax) return;
  try {
    checkpoints_.resize(keep / kCheckpointEvery + 1);
    for (size_t c = (kept_ / kCheckpointEvery + 1) * kCheckpointEvery; c <= keep; c += kCheckpointEvery) {
      const size_t at = blocks_[c].out, dict = at < kBlockMax ? at : kBlockMax;
      checkpoints_[c / kCheckpointEvery].assign(out_.data() + at - dict, out_.data() + at);
    }
  } catch (const std::bad_alloc&) {
    return;  // all is still held; try again further on
  }
  kept_ = keep;
  const size_t to = blocks_[keep].out - kBlockMax;
  ReleasePages(out_.data() + released_, to - released_);
  released_ = to;
}

void InflateStream::DropRevisit() {
  if (!revisiting_) return;
  revisiting_ = false;
  if (revNext_ == revFirst_) return;
  // Only what lies in the pages already handed back goes again.
  const size_t begin = blocks_[revFirst_].out;
  const size_t end = std::min(released_, blocks_[revNext_ - 1].out + blocks_[revNext_ - 1].outSize);
  if (end > begin) ReleasePages(out_.data() + begin, end - begin);
}

size_t InflateStream::Revisit(size_t from, size_t want) {
  if (revisiting_ && (from < blocks_[revFirst_].out || from > blocks_[revNext_].out)) DropRevisit();
  if (!revisiting_) {
    if (!reader_) {
      reader_ = new (std::nothrow) Tools;
      if (!reader_ || !reader_->inflater.Ready()) {
        delete reader_;
        reader_ = nullptr;
        return from;
      }
    }
    revFirst_ = BlockAt(from) / kCheckpointEvery * kCheckpointEvery;
    revNext_ = revFirst_;
    revisiting_ = true;
  }
  // In order from the checkpoint: its first block with the saved
  // dictionary, the next ones with what came before them.
  while (revNext_ < kept_ && blocks_[revNext_].out < want) {
    const Block& b = blocks_[revNext_];
    uint8_t* out = out_.data() + b.out;
    const bool first = revNext_ == revFirst_;
    const std::vector<uint8_t>* saved = first && revNext_ ? &checkpoints_[revNext_ / kCheckpointEvery] : nullptr;
    const uint8_t* dict = saved ? saved->data() + saved->size() : out;
    const size_t dictSize = saved ? saved->size() : first ? 0 : std::min(b.out, kBlockMax);
    // The bytes were inflated once; they inflate the same way again.
    if (!reader_->inflater.Block(payload_ + b.in, b.inSize, out, b.outSize, dict - dictSize, dictSize)) return from;
    ++revNext_;
    // Far enough in, the revisited bytes behind the reader go too.
    const size_t cut = from > kLetGoBehind ? BlockAt(from - kLetGoBehind) : 0;
    if (cut > revFirst_ + kCheckpointEvery && cut < revNext_) {
      const size_t begin = blocks_[revFirst_].out, end = std::min(released_, blocks_[cut].out - kBlockMax);
      if (end > begin) ReleasePages(out_.data() + begin, end - begin);
      revFirst_ = BlockAt(end) + 1;
    }
  }
  if (revNext_ < kept_) return blocks_[revNext_].out;
  // Up to the bytes held: what follows them is there too.
  return Forward(want);
}

HRESULT InflateStream::Finish() {
  DropRevisit();
  if (letGo_) {
    // The reader is done: the rest is only inflated to be checked, and let
    // go as it is.
    for (size_t at = ready_.load(std::memory_order_acquire); !done_.load(std::memory_order_acquire);) {
      at = Forward(at + kLetGoStep);
      LetGo(at);
    }
  }
  Forward(SIZE_MAX);
  if (helper_) JoinHelper();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

HRESULT InflateMszip(const uint8_t* payload, size_t size, std::vector<uint8_t>* out) {
  InflateStream stream;
  HRESULT hr = stream.Open(payload, size);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = stream.Finish())) return hr;
  out->assign(stream.data(), stream.data() + stream.size());
  return S_OK;
}

}  // namespace vok::d3dx
