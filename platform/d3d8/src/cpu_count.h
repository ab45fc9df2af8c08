// How many threads the device uses: the CPUs this process may run on (its
// affinity mask and any cgroup CPU quota), or VOK_D3D8_THREADS when set.
// The parsing and combining are separate functions so they can be tested
// without the machine's files.
#ifndef VOK_D3D8_CPU_COUNT_H
#define VOK_D3D8_CPU_COUNT_H

#include <string>
#include <string_view>
#include <vector>

namespace vokd3d8 {

// CPUs a cgroup v2 cpu.max text ("QUOTA PERIOD" or "max PERIOD") allows,
// rounded up; 0 when there is no limit or the text is not understood.
int CpusFromCpuMax(std::string_view text);

// The same for cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us (a quota
// of -1 means no limit).
int CpusFromQuota(long long quotaMicros, long long periodMicros);

// The files that may hold the CPU quota of the cgroups named by the text of
// /proc/self/cgroup, from the process's own group up to the root, each
// under root (normally /sys/fs/cgroup).
std::vector<std::string> QuotaFiles(std::string_view procCgroup, const std::string& root);

// How work is shared: bands the rows are split into, and threads that take
// them (the calling thread included, so threads - 1 workers).
struct ThreadPlan {
  int bands;
  int threads;
};

// The plan from VOK_D3D8_THREADS's text (null when unset), the CPUs in the
// affinity mask and the quota's CPUs (0 = none). The variable fixes the
// bands (1..64); the threads are never more than the usable CPUs, and
// without the variable at most 8.
ThreadPlan PlanThreads(const char* env, int affinityCpus, int quotaCpus);

// PlanThreads for this process and its environment.
ThreadPlan ThisProcessPlan();

}  // namespace vokd3d8

#endif  // VOK_D3D8_CPU_COUNT_H
