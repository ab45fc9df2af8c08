// core_round_trip A B: two threads pinned to CPUs A and B pass one cache
// line back and forth and the mean round trip is printed in nanoseconds.
// Two CPUs that share a last-level cache answer in tens of nanoseconds, two
// that do not (another die, another socket, or a virtual machine's vCPUs
// placed so by its host) in hundreds: the two speeds of two-core figures.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "vok_version.h"

namespace {

constexpr char kHelp[] =
    "usage: core_round_trip [--trips N] CPU_A CPU_B\n"
    "  Pins one thread to each CPU (as taskset -c numbers them), passes one\n"
    "  cache line between them N times (default 200000) and prints the mean\n"
    "  round trip: 'A B round trip T ns'.\n"
    "\n"
    "  --trips N   round trips to time\n"
    "  --version   print the version\n"
    "  -h, --help  this text\n"
    "\n"
    "  Exit: 0 done, 1 a CPU cannot be used, 2 usage.\n";

int UsageError(const std::string& what) {
  std::fprintf(stderr, "core_round_trip: %s\nTry 'core_round_trip --help'.\n", what.c_str());
  return 2;
}

// A whole decimal number within [0, max], or -1.
long Number(const char* text, long max) {
  if (!text[0]) return -1;
  long n = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return -1;
    n = n * 10 + (*p - '0');
    if (n > max) return -1;
  }
  return n;
}

bool Pin(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  long trips = 200000;
  long cpus[2];
  int given = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (std::strcmp(arg, "--version") == 0) {
      std::printf("core_round_trip %s\n", VOK_VERSION);
      return 0;
    } else if (std::strcmp(arg, "--trips") == 0) {
      if (i + 1 == argc) return UsageError("--trips needs a number");
      trips = Number(argv[++i], 1000000000);
      if (trips < 1) return UsageError(std::string("not a number of trips: '") + argv[i] + "'");
    } else if (arg[0] == '-') {
      return UsageError(std::string("unknown option '") + arg + "'");
    } else if (given == 2) {
      return UsageError(std::string("two CPUs only, not also '") + arg + "'");
    } else {
      cpus[given] = Number(arg, CPU_SETSIZE - 1);
      if (cpus[given] < 0) return UsageError(std::string("not a CPU number: '") + arg + "'");
      ++given;
    }
  }
  if (given != 2) return UsageError("two CPUs are needed");

  // Odd values are A's turn to have passed the line, even ones B's.
  alignas(64) std::atomic<long> line{0};
  std::atomic<int> ready{0};
  std::atomic<bool> stop{false};
  std::thread partner([&] {
    if (!Pin(static_cast<int>(cpus[1]))) {
      ready.store(-1);
      return;
    }
    ready.store(1);
    for (long i = 0; i < trips; ++i) {
      while (line.load(std::memory_order_acquire) != 2 * i + 1)
        if (stop.load(std::memory_order_relaxed)) return;
      line.store(2 * i + 2, std::memory_order_release);
    }
  });
  const bool pinned = Pin(static_cast<int>(cpus[0]));
  while (ready.load() == 0) std::this_thread::yield();
  if (!pinned || ready.load() < 0) {
    stop.store(true);
    partner.join();
    std::fprintf(stderr, "core_round_trip: cannot run on CPU %ld\n", !pinned ? cpus[0] : cpus[1]);
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < trips; ++i) {
    line.store(2 * i + 1, std::memory_order_release);
    while (line.load(std::memory_order_acquire) != 2 * i + 2) {
    }
  }
  const auto end = std::chrono::steady_clock::now();
  partner.join();
  const double ns = std::chrono::duration<double, std::nano>(end - start).count() / static_cast<double>(trips);
  std::printf("%ld %ld round trip %.1f ns\n", cpus[0], cpus[1], ns);
  return 0;
}
