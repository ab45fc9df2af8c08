// Worker threads for banded rasterisation and clears. A job is announced by
// bumping a generation counter; workers spin on it briefly before sleeping,
// since jobs come in quick succession within a frame.
#include "band_workers.h"

#include <chrono>
#include <cstdlib>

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

constexpr int kSpins = 20000;  // about a few tens of microseconds

}  // namespace

BandWorkers::BandWorkers(int bands) : bands_(bands < 1 ? 1 : bands) {
  for (int i = 1; i < bands_; ++i) threads_.emplace_back([this, i] { Loop(i); });
}

BandWorkers::~BandWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    generation_.fetch_add(1);
  }
  start_.notify_all();
  for (auto& t : threads_) t.join();
}

void BandWorkers::Run(const std::function<void(int)>& job) {
  if (bands_ == 1) {
    job(0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    pending_.store(bands_ - 1);
    generation_.fetch_add(1);
  }
  start_.notify_all();
  job(0);
  for (int i = 0; i < kSpins && pending_.load(std::memory_order_acquire) != 0; ++i) Pause();
  if (pending_.load(std::memory_order_acquire) != 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_.load() == 0; });
  }
  std::lock_guard<std::mutex> lock(mutex_);
  job_ = nullptr;
}

void BandWorkers::Loop(int band) {
  unsigned seen = 0;  // the generation before the first job, whenever this thread starts
  for (;;) {
    for (int i = 0; i < kSpins && generation_.load(std::memory_order_acquire) == seen; ++i) Pause();
    const std::function<void(int)>* job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stop_ || generation_.load() != seen; });
      if (stop_) return;
      seen = generation_.load();
      job = job_;
    }
    (*job)(band);
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_one();
    }
  }
}

int DefaultBandCount() {
  if (const char* env = std::getenv("VOK_D3D8_THREADS")) {
    const int n = std::atoi(env);
    if (n >= 1 && n <= 64) return n;
  }
  const unsigned hw = std::thread::hardware_concurrency();
  if (hw == 0) return 1;
  return hw > 8 ? 8 : static_cast<int>(hw);
}

}  // namespace vokd3d8
