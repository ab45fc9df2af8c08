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

inline uint32_t Generation(uint64_t work) { return static_cast<uint32_t>(work >> 32); }

}  // namespace

BandWorkers::BandWorkers(int bands, int threads) : bands_(std::max(1, bands)) {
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
    if (Generation(work) != generation || static_cast<uint32_t>(work) >= static_cast<uint32_t>(bands_)) return;
    if (!work_.compare_exchange_weak(work, work + 1, std::memory_order_acq_rel, std::memory_order_acquire))
      continue;
    const int band = static_cast<int>(static_cast<uint32_t>(work));
    (*job_.load(std::memory_order_acquire))(band);
    if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == bands_) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (callerAsleep_) done_.notify_one();
    }
    work = work_.load(std::memory_order_acquire);
  }
}

void BandWorkers::Run(const std::function<void(int)>& job) {
  if (threads_.empty()) {
    for (int b = 0; b < bands_; ++b) job(b);
    return;
  }
  job_.store(&job, std::memory_order_relaxed);
  finished_.store(0, std::memory_order_relaxed);
  const uint32_t generation = Generation(work_.load(std::memory_order_relaxed)) + 1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_.store(uint64_t{generation} << 32, std::memory_order_release);
    if (sleepers_ > 0) start_.notify_all();
  }
  TakeBands(generation);
  auto allDone = [this] { return finished_.load(std::memory_order_acquire) == bands_; };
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
