// .x loading throughput on generated million-triangle files in each encoding:
// parsing alone (MB/s of file, triangles/s) and the whole D3DXLoadMeshFromX
// onto the in-memory device, with the heap the load needs at its peak; zlib's
// inflate of the compressed files' blocks alone as the baseline; and a set
// of 41 small files of mixed encodings loaded one after another.
#include <benchmark/benchmark.h>
#include <d3dx8.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "block_inflate.h"
#include "heap_meter.h"
#include "memory_device.h"
#include "mszip.h"
#include "xfile.h"
#include "xfile_set.h"

namespace vok::d3dx::bench {
namespace {

using Kind = Encoding;
const char* const* const kNames = kEncodingNames;
const std::string& File(Kind kind) { return LargeFile(kind); }

// Writes `bytes` to a new temporary file; empty when it cannot.
std::string TempFile(const std::string& bytes) {
  char path[] = "/tmp/d3dx8-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  if (!ok) std::remove(path);
  return ok ? path : std::string();
}

// A compressed file's payload after its 16-byte header: the inflated size
// (header included) in 4 bytes, then blocks of a 2-byte inflated size, a
// 2-byte compressed size, "CK" and the deflate data.
struct Payload {
  const uint8_t* data;
  size_t size;
  size_t inflated;  // without the header
};
Payload PayloadOf(const std::string& file) {
  const auto* data = reinterpret_cast<const uint8_t*>(file.data()) + 16;
  uint32_t total;
  std::memcpy(&total, data, 4);
  return {data, file.size() - 16, total - size_t{16}};
}
// Calls f(deflate data, its size, inflated size) for each block in order.
template <class F>
void ForEachBlock(const Payload& p, F&& f) {
  for (size_t pos = 4; pos + 6 <= p.size;) {
    const size_t usize = p.data[pos] | (p.data[pos + 1] << 8), csize = p.data[pos + 2] | (p.data[pos + 3] << 8);
    f(p.data + pos + 6, csize - 2, usize);
    pos += 4 + csize;
  }
}
void ReportFile(benchmark::State& state, Kind kind, const std::string& file) {
  state.SetLabel(kNames[kind]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}

// zlib's inflate of every block, each with the previous output as its
// dictionary: the baseline, what the compressed files cost before any
// parsing with the common inflater.
void ZlibInflate(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const std::string& file = File(kind);
  const Payload payload = PayloadOf(file);
  std::vector<uint8_t> out(payload.inflated);
  z_stream zs{};
  inflateInit2(&zs, -MAX_WBITS);
  for (auto _ : state) {
    size_t written = 0;
    ForEachBlock(payload, [&](const uint8_t* in, size_t csize, size_t usize) {
      inflateReset(&zs);
      if (written) {
        const size_t dict = std::min<size_t>(written, 32768);
        inflateSetDictionary(&zs, out.data() + written - dict, static_cast<uInt>(dict));
      }
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = static_cast<uInt>(csize);
      zs.next_out = out.data() + written;
      zs.avail_out = static_cast<uInt>(usize);
      if (inflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
      written += usize;
    });
    benchmark::DoNotOptimize(out.data());
  }
  inflateEnd(&zs);
  ReportFile(state, kind, file);
}
BENCHMARK(ZlibInflate)->DenseRange(2, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The loader's own inflation of the same blocks, whole.
void Inflate(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const std::string& file = File(kind);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    if (FAILED(InflateMszip(reinterpret_cast<const uint8_t*>(file.data()) + 16, file.size() - 16, &out)))
      state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  ReportFile(state, kind, file);
}
BENCHMARK(Inflate)->DenseRange(2, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The block decoder alone on one thread: every block without its history,
// then finished from the history, in order.
void BlockDecode(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const std::string& file = File(kind);
  const Payload payload = PayloadOf(file);
  std::vector<uint8_t> out(payload.inflated);
  BlockDecoder decoder;
  std::vector<uint16_t> symbols(32768 + BlockDecoder::kSlack);
  size_t reaching = 0;
  for (auto _ : state) {
    size_t written = 0;
    reaching = 0;
    ForEachBlock(payload, [&](const uint8_t* in, size_t csize, size_t usize) {
      if (!decoder.Decode(in, csize, symbols.data(), usize) || decoder.Reach() > written)
        state.SkipWithError("decode failed");
      BlockDecoder::Finish(symbols.data(), usize, out.data() + written, written, out.data() + written);
      reaching += decoder.Reach() > 0;
      written += usize;
    });
    benchmark::DoNotOptimize(out.data());
  }
  ReportFile(state, kind, file);
  // The share of blocks that copy from before their start.
  state.counters["blocks_reaching_back"] = static_cast<double>(reaching) / (static_cast<double>(out.size()) / 32768.0);
}
BENCHMARK(BlockDecode)->DenseRange(2, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The loader's inflation of a large payload on the cores it may use: block-
// parallel when there are two or more, in order with ISA-L (or zlib) on one.
void InflateOnCores(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const std::string& file = File(kind);
  const unsigned workers = ThreadedInflateFrom() == SIZE_MAX ? 0 : InflateWorkers();
  for (auto _ : state) {
    InflateStream stream;
    if (FAILED(stream.Open(reinterpret_cast<const uint8_t*>(file.data()) + 16, file.size() - 16))) {
      state.SkipWithError("open failed");
      break;
    }
    stream.Start(workers);
    if (FAILED(stream.Finish())) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(stream.data());
  }
  ReportFile(state, kind, file);
  state.counters["threads"] = workers + 1;
}
BENCHMARK(InflateOnCores)->DenseRange(2, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void Parse(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const std::string& file = File(kind);
  size_t triangles = 0;
  for (auto _ : state) {
    XMeshData data;
    const HRESULT hr = ParseXFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &data);
    if (FAILED(hr)) state.SkipWithError("parse failed");
    triangles = data.attributes.size();
    benchmark::DoNotOptimize(data.positions.data());
  }
  ReportFile(state, kind, file);
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(Parse)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadMeshFromX(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const std::string& file = File(kind);
  std::string name = TempFile(file);
  if (name.empty()) {
    state.SkipWithError("cannot write the file");
    return;
  }
  char* path = name.data();
  MemoryDevice* device = CreateMemoryDevice();
  size_t peak = 0, meshBytes = 0, triangles = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    ResetHeapPeak();
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    if (FAILED(D3DXLoadMeshFromX(path, D3DXMESH_MANAGED, device, nullptr, &materials, &count, &mesh))) {
      state.SkipWithError("load failed");
      break;
    }
    peak = HeapPeak() - before;
    meshBytes = HeapInUse() - before;
    triangles = mesh->GetNumFaces();
    materials->Release();
    mesh->Release();
  }
  device->Release();
  std::remove(path);
  ReportFile(state, kind, file);
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["mesh_MB"] = static_cast<double>(meshBytes) / 1e6;
  // The loader maps the file rather than copying it to the heap; its pages
  // count towards the peak all the same.
  const double held = static_cast<double>(peak + file.size());
  state.counters["peak_MB"] = held / 1e6;
  // Below 1 when the peak stays under twice the file plus the finished mesh,
  // and under twice the file and the mesh together.
  state.counters["peak_vs_budget"] = held / static_cast<double>(2 * file.size() + meshBytes);
  state.counters["peak_vs_2x_file_mesh"] = held / static_cast<double>(2 * (file.size() + meshBytes));
}
BENCHMARK(LoadMeshFromX)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs `d3dx8_xload_files peak FILE...` (next to this program) to its end;
// its peak resident memory in bytes, 0 when it does not run or fails.
size_t RunLoader(const std::vector<std::string>& files) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 0;
  self[n] = 0;
  std::string tool(self);
  tool = tool.substr(0, tool.rfind('/') + 1) + "d3dx8_xload_files";
  std::string verb = "peak";
  std::vector<std::string> paths = files;
  std::vector<char*> argv = {tool.data(), verb.data()};
  for (std::string& path : paths) argv.push_back(path.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid;
  const bool spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; spawned && (got = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(out[0]);
  int status = 0;
  if (!spawned || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  return static_cast<size_t>(std::strtoull(text.c_str(), nullptr, 10)) * 1024;
}

// Whole processes loading one file: time, and peak resident memory (less
// that of the same program loading nothing) against twice the file and the
// mesh. Resident memory also sees the pages of inflated text handed back
// while their heap block stays allocated, which the heap meter does not.
void LoadAsProcess(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const std::string& file = File(kind);
  std::string name = TempFile(file);
  if (name.empty()) {
    state.SkipWithError("cannot write the file");
    return;
  }
  // The finished mesh, from a load in this process.
  MemoryDevice* device = CreateMemoryDevice();
  const size_t before = HeapInUse();
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  size_t meshBytes = 0;
  if (SUCCEEDED(D3DXLoadMeshFromX(name.data(), D3DXMESH_MANAGED, device, nullptr, &materials, &count, &mesh))) {
    meshBytes = HeapInUse() - before;
    materials->Release();
    mesh->Release();
  }
  device->Release();
  // The program with a one-triangle file: its own resident memory.
  std::string empty = TempFile("xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n");
  const size_t idle = empty.empty() ? 0 : RunLoader({empty});
  if (!empty.empty()) std::remove(empty.c_str());
  size_t peak = 0;
  for (auto _ : state) {
    peak = RunLoader({name});
    if (!peak || !idle || !meshBytes) {
      state.SkipWithError("the loader did not run");
      break;
    }
  }
  std::remove(name.c_str());
  const double resident = static_cast<double>(peak > idle ? peak - idle : 0);
  ReportFile(state, kind, file);
  state.counters["rss_peak_MB"] = resident / 1e6;
  state.counters["rss_vs_2x_file_mesh"] = resident / static_cast<double>(2 * (file.size() + meshBytes));
}
BENCHMARK(LoadAsProcess)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 41 small files, each loaded and released in turn, as a character's
// parts are.
void LoadSmallSet(benchmark::State& state) {
  std::vector<std::string> paths;
  size_t bytes = 0;
  for (const NamedFile& f : SmallSet()) {
    paths.push_back(TempFile(f.bytes));
    bytes += f.bytes.size();
    if (paths.back().empty()) {
      state.SkipWithError("cannot write the files");
      return;
    }
  }
  MemoryDevice* device = CreateMemoryDevice();
  size_t peak = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    ResetHeapPeak();
    for (std::string& path : paths) {
      ID3DXMesh* mesh = nullptr;
      ID3DXBuffer* materials = nullptr;
      DWORD count = 0;
      if (FAILED(D3DXLoadMeshFromX(path.data(), D3DXMESH_MANAGED, device, nullptr, &materials, &count, &mesh))) {
        state.SkipWithError("load failed");
        break;
      }
      materials->Release();
      mesh->Release();
    }
    peak = HeapPeak() - before;
  }
  device->Release();
  for (const std::string& path : paths) std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["files"] = static_cast<double>(paths.size());
  state.counters["set_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(LoadSmallSet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same set loaded by one fresh process, as a program starting up does:
// unlike the loop above, every load after the first finds a heap and pages
// that earlier loads of this process left, and the first finds none.
void LoadSmallSetAsProcess(benchmark::State& state) {
  std::vector<std::string> paths;
  for (const NamedFile& f : SmallSet()) {
    paths.push_back(TempFile(f.bytes));
    if (paths.back().empty()) {
      state.SkipWithError("cannot write the files");
      return;
    }
  }
  size_t peak = 0;
  for (auto _ : state) {
    peak = RunLoader(paths);
    if (!peak) {
      state.SkipWithError("the loader did not run");
      break;
    }
  }
  for (const std::string& path : paths) std::remove(path.c_str());
  state.counters["rss_peak_MB"] = peak / 1e6;
}
BENCHMARK(LoadSmallSetAsProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vok::d3dx::bench

BENCHMARK_MAIN();
