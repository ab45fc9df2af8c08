// Worker threads for banded rasterisation and clears.
#include "band_workers.h"

#include <cstdlib>

namespace vokd3d8 {

BandWorkers::BandWorkers(int bands) : bands_(bands < 1 ? 1 : bands) {
  for (int i = 1; i < bands_; ++i) threads_.emplace_back([this, i] { Loop(i); });
}

BandWorkers::~BandWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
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
    pending_ = bands_ - 1;
    ++generation_;
  }
  start_.notify_all();
  job(0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return pending_ == 0; });
  job_ = nullptr;
}

void BandWorkers::Loop(int band) {
  unsigned seen = 0;
  for (;;) {
    const std::function<void(int)>* job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      job = job_;
    }
    (*job)(band);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (--pending_ == 0) done_.notify_one();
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
