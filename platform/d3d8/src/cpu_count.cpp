// CPUs usable by this process, from sched_getaffinity and the cgroup quota.
#include "cpu_count.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vokd3d8 {

namespace {

// Works out how many bands and threads to use from the affinity mask, the cgroup quota files and
// an environment variable. ThisProcessPlan gathers the three inputs and PlanThreads combines them.
// For the quota, QuotaFiles turns the process's cgroup list into candidate paths, QuotaCpus reads
// each one and the two CpusFrom functions convert its text or numbers to a CPU count. Zero means
// "no limit known" throughout the quota path, so unreadable or malformed files simply do not
// restrict the result.
constexpr int kDefaultMaxThreads = 8;
constexpr int kMaxBands = 64;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// The whole trimmed text must be a number: "12x" fails although from_chars has by then stored 12,
// so out is meaningful only after true.
bool ParseInt(std::string_view s, long long& out) {
  s = Trim(s);
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// An unreadable file gives an empty string, which the parsers treat as no limit.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int AffinityCpus() {
  // Large enough for any machine this runs on; CPU_ALLOC covers more than 1024.
  for (int size = 1024; size <= 1 << 16; size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (!set) return 1;
    const size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    // The kernel rejects a mask smaller than its own, so a failure leads to another try at twice
    // the size.
    if (sched_getaffinity(0, bytes, set) == 0) {
      const int n = CPU_COUNT_S(bytes, set);
      CPU_FREE(set);
      return n > 0 ? n : 1;
    }
    CPU_FREE(set);
  }
  return 1;
}

int QuotaCpus() {
  const std::string text = ReadFile("/proc/self/cgroup");
  int best = 0;
  for (const std::string& file : QuotaFiles(text, "/sys/fs/cgroup")) {
    int n = 0;
    if (file.ends_with("cpu.max")) {
      n = CpusFromCpuMax(ReadFile(file));
    } else {
      long long quota = 0, period = 0;
      // In v1 the period sits in a separate file beside the quota, so the leaf name is cut off to
      // get the directory.
      const std::string dir = file.substr(0, file.size() - std::string_view("cpu.cfs_quota_us").size());
      if (ParseInt(ReadFile(file), quota) && ParseInt(ReadFile(dir + "cpu.cfs_period_us"), period))
        n = CpusFromQuota(quota, period);
    }
    if (n > 0 && (best == 0 || n < best)) best = n;  // the tightest limit on the way up counts
  }
  return best;
}

}  // namespace

int CpusFromQuota(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  // Rounds up, so a quota of 150000 in a period of 100000 counts as 2 CPUs. The cap on the next
  // line keeps the cast within int.
  const long long n = (quota + period - 1) / period;
  return static_cast<int>(std::min<long long>(n, 1 << 20));
}

int CpusFromCpuMax(std::string_view text) {
  text = Trim(text);
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return 0;
  const std::string_view quota = text.substr(0, space);
  long long q = 0, p = 0;
  if (quota == "max" || !ParseInt(quota, q) || !ParseInt(text.substr(space + 1), p)) return 0;
  return CpusFromQuota(q, p);
}

std::vector<std::string> QuotaFiles(std::string_view procCgroup, const std::string& root) {
  std::vector<std::string> files;
  while (!procCgroup.empty()) {
    const size_t eol = procCgroup.find('\n');
    std::string_view line = procCgroup.substr(0, eol);
    procCgroup = eol == std::string_view::npos ? std::string_view() : procCgroup.substr(eol + 1);
    // "ID:CONTROLLERS:PATH"; v2 has ID 0 and no controllers.
    const size_t c1 = line.find(':');
    const size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
    // Lines without two colons are skipped. Only the first two separate fields, so a path may
    // contain more.
    if (c2 == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, c1), controllers = line.substr(c1 + 1, c2 - c1 - 1);
    std::string path(line.substr(c2 + 1));
    if (path.empty() || path.front() != '/') continue;
    std::string base, leaf;
    if (id == "0" && controllers.empty()) {
      base = root;
      leaf = "cpu.max";
    } else {
      bool cpu = false;
      for (std::string_view rest = controllers; !rest.empty();) {
        const size_t comma = rest.find(',');
        // Compares whole names, so "cpuset" or "cpuacct" alone does not count as "cpu".
        cpu |= rest.substr(0, comma) == "cpu";
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
      if (!cpu) continue;
      base = root + "/" + std::string(controllers);
      leaf = "cpu.cfs_quota_us";
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Walks up one directory at a time because a parent's limit also binds its children: "/a/b"
    // yields the files for /a/b, /a and the root.
    for (;;) {
      files.push_back(base + (path == "/" ? "" : path) + "/" + leaf);
      if (path == "/") break;
      const size_t slash = path.rfind('/');
      path = slash == 0 ? "/" : path.substr(0, slash);
    }
  }
  return files;
}

ThreadPlan PlanThreads(const char* env, int affinityCpus, int quotaCpus) {
  int usable = std::max(1, affinityCpus);
  if (quotaCpus > 0) usable = std::min(usable, quotaCpus);
  long long requested = 0;
  // Text that is not a number in range is ignored and the defaults apply. A request of 6 with 4
  // usable CPUs gives 6 bands shared by 4 threads.
  if (env && ParseInt(env, requested) && requested >= 1 && requested <= kMaxBands) {
    const int bands = static_cast<int>(requested);
    return {bands, std::min(bands, usable)};
  }
  const int threads = std::min(usable, kDefaultMaxThreads);
  return {threads, threads};
}

ThreadPlan ThisProcessPlan() { return PlanThreads(std::getenv("VOK_D3D8_THREADS"), AffinityCpus(), QuotaCpus()); }

}  // namespace vokd3d8
