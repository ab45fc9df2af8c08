// The thread plan from the CPUs the process may use, and the workers that
// share bands between threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "band_workers.h"
#include "cpu_count.h"

namespace {

using vokd3d8::BandWorkers;
using vokd3d8::CpusFromCpuMax;
using vokd3d8::CpusFromQuota;
using vokd3d8::PlanThreads;
using vokd3d8::QuotaFiles;

TEST(CpuCountTest, QuotaTextGivesWholeCpusRoundedUp) {
  const struct {
    const char* text;
    int cpus;
  } cases[] = {
      {"max 100000\n", 0},      {"100000 100000\n", 1}, {"150000 100000", 2}, {"50000 100000", 1},
      {"400000 100000\n", 4},   {"1 100000", 1},        {"", 0},              {"max", 0},
      {"abc 100000", 0},        {"100000 0", 0},        {"-1 100000", 0},     {"200000 100000 7", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CpusFromCpuMax(c.text), c.cpus) << '"' << c.text << '"';
  EXPECT_EQ(CpusFromQuota(-1, 100000), 0);
  EXPECT_EQ(CpusFromQuota(250000, 100000), 3);
}

TEST(CpuCountTest, PlanFollowsTheUsableCpus) {
  const struct {
    const char* env;
    int affinity, quota;
    int bands, threads;
  } cases[] = {
      {nullptr, 1, 0, 1, 1},    // one CPU: no workers
      {nullptr, 2, 0, 2, 2},    {nullptr, 15, 0, 8, 8},  // the default stops at 8
      {nullptr, 15, 2, 2, 2},   // a quota below the mask wins
      {nullptr, 2, 6, 2, 2},    // and the mask below a quota
      {nullptr, 0, 0, 1, 1},    // an unreadable mask counts as one
      {"4", 1, 0, 4, 1},        // the variable sets the bands, not more threads than CPUs
      {"4", 8, 0, 4, 4},        {"16", 15, 0, 16, 15}, {"3", 15, 2, 3, 2},
      {"0", 4, 0, 4, 4},        {"65", 4, 0, 4, 4},    {"x", 2, 0, 2, 2}, {"", 3, 0, 3, 3},
  };
  for (const auto& c : cases) {
    const auto plan = PlanThreads(c.env, c.affinity, c.quota);
    EXPECT_EQ(plan.bands, c.bands) << (c.env ? c.env : "unset") << " " << c.affinity << " " << c.quota;
    EXPECT_EQ(plan.threads, c.threads) << (c.env ? c.env : "unset") << " " << c.affinity << " " << c.quota;
  }
}

TEST(CpuCountTest, QuotaFilesWalkFromTheGroupUpToTheRoot) {
  const std::string v2 = "0::/user.slice/app.scope\n";
  EXPECT_EQ(QuotaFiles(v2, "/cg"), (std::vector<std::string>{"/cg/user.slice/app.scope/cpu.max",
                                                              "/cg/user.slice/cpu.max", "/cg/cpu.max"}));
  // v1: only the hierarchy with the cpu controller counts, under its own mount.
  const std::string v1 = "4:memory:/a\n3:cpu,cpuacct:/docker/x\n2:cpuacct:/b\n";
  EXPECT_EQ(QuotaFiles(v1, "/cg"),
            (std::vector<std::string>{"/cg/cpu,cpuacct/docker/x/cpu.cfs_quota_us",
                                      "/cg/cpu,cpuacct/docker/cpu.cfs_quota_us", "/cg/cpu,cpuacct/cpu.cfs_quota_us"}));
  EXPECT_EQ(QuotaFiles("0::/\n", "/cg"), (std::vector<std::string>{"/cg/cpu.max"}));
  EXPECT_TRUE(QuotaFiles("garbage\n1:name=systemd:/\n", "/cg").empty());
}

TEST(BandWorkersTest, EveryBandRunsOnceWhateverTheThreads) {
  const struct {
    int bands, threads, expectThreads;
  } cases[] = {{1, 1, 1}, {4, 1, 1}, {3, 3, 3}, {8, 3, 3}, {2, 5, 2}};
  for (const auto& c : cases) {
    BandWorkers workers(c.bands, c.threads);
    EXPECT_EQ(workers.threads(), c.expectThreads);
    for (int round = 0; round < 50; ++round) {
      std::vector<std::atomic<int>> runs(static_cast<size_t>(c.bands));
      // Every band, then fewer (as for a small job), then more than there are (clamped).
      const int count = round % 3 == 0 ? c.bands : (round % 3 == 1 ? (c.bands + 1) / 2 : c.bands + 4);
      const int expect = count > c.bands ? c.bands : count;
      std::atomic<int> wrongCount{0};
      workers.Run(count, [&](int band, int n) {
        runs[static_cast<size_t>(band)].fetch_add(1);
        if (n != expect) wrongCount.fetch_add(1);
      });
      EXPECT_EQ(wrongCount.load(), 0);
      for (int b = 0; b < c.bands; ++b)
        ASSERT_EQ(runs[static_cast<size_t>(b)].load(), b < expect ? 1 : 0) << c.bands << "/" << c.threads << " " << count;
    }
  }
}

TEST(BandWorkersTest, EveryItemRunsOnceWhateverTheBands) {
  // helpers: how many sleeping workers the job may wake (all, none, one).
  constexpr int kAll = BandWorkers::kMaxItems;
  const struct {
    int bands, threads, count, expect, helpers;
  } cases[] = {{1, 1, 40, 40, kAll},      {2, 2, 1, 1, kAll},           {2, 2, 3, 3, kAll}, {2, 2, 1000, 1000, kAll},
               {3, 3, 70000, 65535, kAll}, {8, 3, 0, 1, kAll},          {3, 3, 500, 500, 0}, {8, 8, 500, 500, 1}};
  for (const auto& c : cases) {
    BandWorkers workers(c.bands, c.threads);
    for (int round = 0; round < 20; ++round) {
      std::vector<std::atomic<int>> runs(static_cast<size_t>(c.expect));
      std::atomic<int> wrongCount{0};
      // Now and then the workers are asleep when the job comes.
      if (round % 4 == 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
      workers.RunItems(c.count, [&](int item, int n) {
        runs[static_cast<size_t>(item)].fetch_add(1);
        if (n != c.expect) wrongCount.fetch_add(1);
      }, c.helpers);
      EXPECT_EQ(wrongCount.load(), 0);
      for (int i = 0; i < c.expect; ++i) ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << c.count << " item " << i;
    }
  }
}

// A thread held up in one item leaves all the others to the free threads:
// the item that waits is let go only once every other item has run.
TEST(BandWorkersTest, FreeThreadsTakeTheItemsAHeldUpThreadHasNotBegun) {
  for (int threads : {2, 3}) {
    BandWorkers workers(threads, threads);
    for (int round = 0; round < 20; ++round) {
      constexpr int kItems = 64;
      std::atomic<int> done{0};
      std::atomic<bool> waited{false};
      workers.RunItems(kItems, [&](int item, int) {
        if (item == round % kItems) {
          // Bounded, so that a wrong split fails instead of hanging.
          for (long i = 0; i < 20000000L && done.load() < kItems - 1; ++i) std::this_thread::yield();
          waited = done.load() == kItems - 1;
        }
        done.fetch_add(1);
      });
      EXPECT_TRUE(waited.load()) << threads << " threads, round " << round;
      EXPECT_EQ(done.load(), kItems);
    }
  }
}

TEST(BandWorkersTest, BandsForTheWorkStayWithinOneAndTheBands) {
  BandWorkers workers(4, 1);
  const struct {
    uint64_t work, per;
    int bands;
  } cases[] = {{0, 100, 1}, {99, 100, 1}, {200, 100, 2}, {399, 100, 3}, {400, 100, 4}, {1u << 30, 100, 4}};
  for (const auto& c : cases) EXPECT_EQ(workers.BandsFor(c.work, c.per), c.bands) << c.work;
}

}  // namespace
