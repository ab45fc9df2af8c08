// A fixed set of threads that run one job over all bands of the screen and
// return when every band is done. The calling thread takes bands too; with
// one thread there are no workers at all.
#ifndef VOK_D3D8_BAND_WORKERS_H
#define VOK_D3D8_BAND_WORKERS_H

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "cpu_count.h"

namespace vokd3d8 {

class BandWorkers {
 public:
  // bands: how many bands jobs are split into; threads: how many threads
  // take them, the caller included (at most bands, at least 1).
  BandWorkers(int bands, int threads);
  explicit BandWorkers(const ThreadPlan& plan) : BandWorkers(plan.bands, plan.threads) {}
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  int bands() const { return bands_; }
  int threads() const { return static_cast<int>(threads_.size()) + 1; }

  // Calls job(band, count) once for every band in [0, count), count
  // clamped to 1..bands(), on any of the threads, and returns when all are
  // done; only as many threads as bands take part. Not reentrant. The job
  // is passed by address, never copied, so a run allocates nothing.
  template <typename Job>
  void Run(int count, const Job& job) {
    RunJob(std::clamp(count, 1, bands_), &job,
           [](const void* j, int band, int n) { (*static_cast<const Job*>(j))(band, n); }, kMaxItems);
  }
  // Run over every band.
  template <typename Job>
  void Run(const Job& job) {
    Run(bands_, job);
  }

  // Calls job(item, count) once for every item in [0, count), count clamped
  // to 1..kMaxItems, whatever the bands. Each thread takes an item not yet
  // begun whenever it is free, so a thread that is held up (its core busy
  // with another process) leaves its share to the others; items are best
  // many and small. The caller takes them from the first, the workers from
  // the last. At most helpers sleeping workers are woken for the job (those
  // already awake take items too): many small items may be worth fewer
  // threads than there are items.
  template <typename Job>
  void RunItems(int count, const Job& job, int helpers = kMaxItems) {
    RunJob(std::clamp(count, 1, kMaxItems), &job,
           [](const void* j, int item, int n) { (*static_cast<const Job*>(j))(item, n); }, helpers);
  }
  static constexpr int kMaxItems = 0xFFFF;

  // How many bands work of the given size is worth: one per perBand units,
  // at least 1 and at most bands().
  int BandsFor(uint64_t work, uint64_t perBand) const {
    const uint64_t n = work / perBand;
    return n < 1 ? 1 : (n > static_cast<uint64_t>(bands_) ? bands_ : static_cast<int>(n));
  }

  // How long a waiting thread keeps checking before it sleeps: jobs of one
  // frame follow each other within tens of microseconds, a frame's next
  // tick comes milliseconds later.
  static constexpr int kSpinMicros = 30;

 private:
  using Call = void (*)(const void* job, int band, int count);
  // Runs count (1..kMaxItems) pieces of the job, waking at most helpers
  // sleeping workers.
  void RunJob(int count, const void* job, Call call, int helpers);
  void Loop();
  // Claims and runs bands of the given generation until none is left,
  // from the front of those left or from the back.
  void TakeBands(uint32_t generation, bool fromFront);

  int bands_;
  std::vector<std::thread> threads_;
  // Generation and the bands not yet claimed (band_workers.cpp).
  std::atomic<uint64_t> work_{0};
  std::atomic<const void*> job_{nullptr};
  std::atomic<Call> call_{nullptr};
  std::atomic<int> count_{0};     // bands of the current generation
  std::atomic<int> finished_{0};  // bands of the current generation done
  std::mutex mutex_;
  std::condition_variable start_, done_;
  int sleepers_ = 0;        // workers waiting on start_ (under mutex_)
  bool callerAsleep_ = false;  // Run waiting on done_ (under mutex_)
  bool stop_ = false;          // under mutex_
};

}  // namespace vokd3d8

#endif  // VOK_D3D8_BAND_WORKERS_H
