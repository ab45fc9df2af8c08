// Worker threads for banded rasterisation and clears. A job is announced by
// bumping a generation; every thread claims bands from one word: the caller
// from the front, the workers from the back, so that in a run of like jobs
// each thread tends to take the same items as the last time (and finds
// their memory in its own cache). Waiting threads check for a bounded time, then sleep on a
// condition variable until the next job or the end of this one.
#include "band_workers.h"

#include <algorithm>
#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vokd3d8 {

namespace {

inline void Pause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// Checks done() until it holds or kSpinMicros have passed; true when it held.
template <typename Done>
bool SpinFor(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(BandWorkers::kSpinMicros);
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      Pause();
    }
    if (std::chrono::steady_clock::now() >= deadline) return done();
  }
}

// The work word: generation (bits 32..63) and the items not yet taken,
// [front (16..31), back (0..15)). One word, so that a claim can never pair
// one generation's item with another's range.
inline uint32_t Generation(uint64_t work) { return static_cast<uint32_t>(work >> 32); }
inline int FrontOf(uint64_t work) { return static_cast<int>((work >> 16) & 0xFFFF); }
inline int BackOf(uint64_t work) { return static_cast<int>(work & 0xFFFF); }

}  // namespace

BandWorkers::BandWorkers(int bands, int threads) : bands_(std::clamp(bands, 1, 4096)) {
  const int n = std::clamp(threads, 1, bands_);
  for (int i = 1; i < n; ++i) threads_.emplace_back([this] { Loop(); });
}

BandWorkers::~BandWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  start_.notify_all();
  for (auto& t : threads_) t.join();
}

void BandWorkers::TakeBands(uint32_t generation, bool fromFront) {
  uint64_t work = work_.load(std::memory_order_acquire);
  for (;;) {
    const int front = FrontOf(work), back = BackOf(work);
    if (Generation(work) != generation || front >= back) return;
    const uint64_t taken = fromFront ? work + (uint64_t{1} << 16) : work - 1;
    if (!work_.compare_exchange_weak(work, taken, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
    // The job, call and count were stored before the generation was
    // published, and stay until every item of it is finished.
    const int count = count_.load(std::memory_order_relaxed);
    call_.load(std::memory_order_relaxed)(job_.load(std::memory_order_relaxed), fromFront ? front : back - 1, count);
    if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (callerAsleep_) done_.notify_one();
    }
    work = work_.load(std::memory_order_acquire);
  }
}

void BandWorkers::RunJob(int count, const void* job, Call call, int helpers) {
  if (threads_.empty() || count == 1) {
    for (int b = 0; b < count; ++b) call(job, b, count);
    return;
  }
  job_.store(job, std::memory_order_relaxed);
  call_.store(call, std::memory_order_relaxed);
  count_.store(count, std::memory_order_relaxed);
  finished_.store(0, std::memory_order_relaxed);
  const uint32_t generation = Generation(work_.load(std::memory_order_relaxed)) + 1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_.store(uint64_t{generation} << 32 | static_cast<uint64_t>(count), std::memory_order_release);
    // Wake no more sleepers than there are bands for the others to take.
    const int wake = std::min({sleepers_, count - 1, std::max(helpers, 0)});
    if (wake == sleepers_) {
      start_.notify_all();
    } else {
      for (int i = 0; i < wake; ++i) start_.notify_one();
    }
  }
  TakeBands(generation, true);
  auto allDone = [this, count] { return finished_.load(std::memory_order_acquire) == count; };
  if (!SpinFor(allDone)) {
    std::unique_lock<std::mutex> lock(mutex_);
    callerAsleep_ = true;
    done_.wait(lock, allDone);
    callerAsleep_ = false;
  }
}

void BandWorkers::Loop() {
  uint32_t seen = 0;  // generations before this thread started are done
  for (;;) {
    auto announced = [&] { return Generation(work_.load(std::memory_order_acquire)) != seen; };
    if (!SpinFor(announced)) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++sleepers_;
      start_.wait(lock, [&] { return stop_ || announced(); });
      --sleepers_;
      if (stop_) return;
    }
    seen = Generation(work_.load(std::memory_order_acquire));
    TakeBands(seen, false);
  }
}

}  // namespace vokd3d8
