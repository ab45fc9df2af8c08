// Worker threads for banded rasterisation and clears. A job is announced by
// bumping a generation; every thread, the caller too, claims bands from one
// counter. Waiting threads check for a bounded time, then sleep on a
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

// The work word: generation (bits 32..63), band count (16..31), next
// unclaimed band (0..15). One word, so that a claim can never pair one
// generation's band with another's count.
inline uint32_t Generation(uint64_t work) { return static_cast<uint32_t>(work >> 32); }
inline int CountOf(uint64_t work) { return static_cast<int>((work >> 16) & 0xFFFF); }
inline int NextOf(uint64_t work) { return static_cast<int>(work & 0xFFFF); }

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

void BandWorkers::TakeBands(uint32_t generation) {
  uint64_t work = work_.load(std::memory_order_acquire);
  for (;;) {
    const int count = CountOf(work);
    if (Generation(work) != generation || NextOf(work) >= count) return;
    if (!work_.compare_exchange_weak(work, work + 1, std::memory_order_acq_rel, std::memory_order_acquire))
      continue;
    // The job and call were stored before the generation was published,
    // and stay until every band of it is finished.
    const int band = NextOf(work);
    call_.load(std::memory_order_relaxed)(job_.load(std::memory_order_relaxed), band, count);
    if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (callerAsleep_) done_.notify_one();
    }
    work = work_.load(std::memory_order_acquire);
  }
}

void BandWorkers::RunJob(int count, const void* job, Call call) {
  count = std::clamp(count, 1, bands_);
  if (threads_.empty() || count == 1) {
    for (int b = 0; b < count; ++b) call(job, b, count);
    return;
  }
  job_.store(job, std::memory_order_relaxed);
  call_.store(call, std::memory_order_relaxed);
  finished_.store(0, std::memory_order_relaxed);
  const uint32_t generation = Generation(work_.load(std::memory_order_relaxed)) + 1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_.store(uint64_t{generation} << 32 | static_cast<uint64_t>(count) << 16, std::memory_order_release);
    // Wake no more sleepers than there are bands for the others to take.
    const int wake = std::min(sleepers_, count - 1);
    if (wake == sleepers_) {
      start_.notify_all();
    } else {
      for (int i = 0; i < wake; ++i) start_.notify_one();
    }
  }
  TakeBands(generation);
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
    TakeBands(seen);
  }
}

}  // namespace vokd3d8
