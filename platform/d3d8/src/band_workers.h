// A fixed set of threads that run one job over all bands of the screen and
// return when every band is done. The calling thread takes band 0.
#ifndef VOK_D3D8_BAND_WORKERS_H
#define VOK_D3D8_BAND_WORKERS_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vokd3d8 {

class BandWorkers {
 public:
  // bands: how many bands jobs are split into (1 = no threads).
  explicit BandWorkers(int bands);
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  int bands() const { return bands_; }

  // Calls job(band) for every band in [0, bands) and waits for all of them.
  void Run(const std::function<void(int)>& job);

 private:
  void Loop(int band);

  int bands_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  const std::function<void(int)>* job_ = nullptr;
  std::atomic<unsigned> generation_{0};
  std::atomic<int> pending_{0};
  bool stop_ = false;
};

// The number of bands to use: VOK_D3D8_THREADS when set (1..64), else the
// hardware's thread count, at most 8.
int DefaultBandCount();

}  // namespace vokd3d8

#endif  // VOK_D3D8_BAND_WORKERS_H
