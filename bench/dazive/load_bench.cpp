// Loading and deleting characters: the sample, and a large synthetic one
// (100 motions of 100 frames of 13 keys, every field written).
#include <benchmark/benchmark.h>
#include <dazive.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

void LoadAndDelete(benchmark::State& state, const std::string& path) {
  VokObject object;
  // The record must be blank before its first load. The cast says that filling the struct bytewise
  // is intended.
  std::memset(static_cast<void*>(&object), 0, sizeof object);
  const auto bytes = std::filesystem::file_size(path);
  for (auto _ : state) {
    // A failed load leaves the record without a character, so leaving the loop here skips no
    // needed delete.
    if (Vok_Func_Load(&object, path.c_str(), "") != VOK_OK) {
      state.SkipWithError(Vok_Func_GetLastError());
      break;
    }
    Vok_Func_Delete(&object);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_LoadSample(benchmark::State& state) {
  LoadAndDelete(state, std::string(VOK_SOURCE_DIR) + "/assets/VokSmpl.vok");
}
BENCHMARK(BM_LoadSample)->Unit(benchmark::kMillisecond);

void BM_LoadLarge(benchmark::State& state) {
  // The process id in the name keeps two benchmark processes running at once from writing the same
  // file.
  const std::string path = (std::filesystem::temp_directory_path() / ("dazive_bench_" + std::to_string(::getpid()) + ".vok")).string();
  {
    // The inner block ends this stream's life, so the text is flushed and closed before
    // LoadAndDelete asks for the file's size.
    std::ofstream out(path, std::ios::binary);
    out << "vok 1\ncull-mode ccw\nright-handed no\nextra-flag 0\n";
    for (int p = 0; p < 13; ++p) out << "part \"parts\\part" << p << ".x\"\n";
    for (int m = 0; m < 100; ++m) {
      out << "motion \"m" << m << "\"\n";
      for (int f = 0; f < 100; ++f) {
        out << "frame\n";
        for (int k = 0; k < 13; ++k) {
          // Each key gives every field, so none falls back to its default. The turn stays within 0
          // to 89: frame 95 writes 5.
          out << "key " << k << " ambient 0.125 0 0 0 diffuse 0.25 0.0625 0 0 scale 1 1.015625 1 move 12.3456 -45.678 0.5"
              << " turn " << f % 90 << " -" << k << " 3\n";
        }
      }
      out << "end\n";
    }
  }
  LoadAndDelete(state, path);
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadLarge)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
