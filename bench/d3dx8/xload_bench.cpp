// .x loading throughput on generated million-triangle files in each encoding:
// parsing alone (MB/s of file, triangles/s) and the whole D3DXLoadMeshFromX
// onto the in-memory device, with the heap the load needs at its peak.
#include <benchmark/benchmark.h>
#include <d3dx8.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "heap_meter.h"
#include "memory_device.h"
#include "xfile.h"
#include "xwriter.h"

namespace vok::d3dx::bench {
namespace {

// 1000 x 500 quads: a million triangles, half a million vertices.
constexpr uint32_t kQuadsX = 1000, kQuadsY = 500;

enum Kind { kText, kBinary, kCompressedText, kCompressedBinary };
const char* const kNames[] = {"text", "binary", "tzip", "bzip"};

const std::string& File(Kind kind) {
  static std::string files[4];
  std::string& f = files[kind];
  if (f.empty()) {
    switch (kind) {
      case kText: f = xw::GridText(kQuadsX, kQuadsY); break;
      case kBinary: f = xw::GridBinary(kQuadsX, kQuadsY); break;
      case kCompressedText: f = xw::MszipCompress(File(kText)); break;
      case kCompressedBinary: f = xw::MszipCompress(File(kBinary)); break;
    }
  }
  return f;
}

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
  state.SetLabel(kNames[kind]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(Parse)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadMeshFromX(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const std::string& file = File(kind);
  char path[] = "/tmp/d3dx8-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) {
    state.SkipWithError("cannot write the file");
    return;
  }
  close(fd);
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
  state.SetLabel(kNames[kind]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
  state.counters["mesh_MB"] = static_cast<double>(meshBytes) / 1e6;
  // The loader maps the file rather than copying it to the heap; its pages
  // count towards the peak all the same.
  const double held = static_cast<double>(peak + file.size());
  state.counters["peak_MB"] = held / 1e6;
  // Below 1 when the peak stays under twice the file plus the finished mesh.
  state.counters["peak_vs_budget"] = held / static_cast<double>(2 * file.size() + meshBytes);
}
BENCHMARK(LoadMeshFromX)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vok::d3dx::bench

BENCHMARK_MAIN();
