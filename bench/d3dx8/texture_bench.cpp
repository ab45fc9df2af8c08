// Texture loading from 1024 x 1024 PNG and JPEG files: decoding, and the
// whole D3DXCreateTextureFromFileInMemory with its mipmap chain.
#include <benchmark/benchmark.h>
#include <d3dx8.h>
#include <png.h>

#include <string>
#include <vector>

#include "image.h"
#include "image_writers.h"
#include "memory_device.h"

namespace vok::d3dx::bench {
namespace {

// Both benchmarks read the same two generated files from memory, so no disk access is timed. File
// builds each image on first request, before the timed loop starts, and keeps it for the rest of
// the process. Argument 0 selects PNG and 1 selects JPEG.
constexpr uint32_t kSide = 1024;

const std::string& File(int kind) {
  static std::string files[2];
  std::string& f = files[kind];
  if (f.empty()) {
    // A smooth gradient with some noise, like a painted texture.
    std::vector<uint8_t> rgb(static_cast<size_t>(kSide) * kSide * 3);
    // The fixed seed gives the same pixels in every run, which keeps results comparable.
    uint32_t seed = 12345;
    for (size_t i = 0; i < rgb.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      const size_t px = i / 3;
      // The sum can reach 255 + 127 + 15 + 80 = 477; the cast keeps the low byte, here 221.
      rgb[i] = static_cast<uint8_t>((px % kSide) / 4 + (px / kSide) / 8 + ((seed >> 16) & 15) + 40 * (i % 3));
    }
    if (kind == 0) {
      std::vector<uint16_t> samples(rgb.begin(), rgb.end());
      f = test::MakePng(kSide, kSide, PNG_COLOR_TYPE_RGB, 8, samples);
    } else {
      f = test::MakeJpeg(kSide, kSide, rgb, 90);
    }
  }
  return f;
}

void Decode(benchmark::State& state) {
  const std::string& file = File(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The image is created inside the loop, so allocating and freeing its pixels is part of the
    // measured time.
    Image image;
    if (FAILED(DecodeImage(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &image)))
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.pixels.data());
  }
  state.SetLabel(state.range(0) == 0 ? "png" : "jpeg");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
  // The rate multiplies this per-iteration value, about 1.05 million pixels, by the iterations and
  // divides by the time.
  state.counters["Mpixels/s"] =
      benchmark::Counter(kSide * kSide / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void CreateTexture(benchmark::State& state) {
  const std::string& file = File(static_cast<int>(state.range(0)));
  // One device serves all iterations; each texture is released within its own.
  MemoryDevice* device = CreateMemoryDevice();
  for (auto _ : state) {
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(D3DXCreateTextureFromFileInMemory(device, file.data(), static_cast<UINT>(file.size()), &texture)))
      state.SkipWithError("texture failed");
    else
      texture->Release();
  }
  device->Release();
  state.SetLabel(state.range(0) == 0 ? "png" : "jpeg");
  state.counters["Mpixels/s"] =
      benchmark::Counter(kSide * kSide / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(CreateTexture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vok::d3dx::bench

BENCHMARK_MAIN();
