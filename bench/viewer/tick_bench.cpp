// One tick of the viewer (step the motion, render a frame) on the sample
// character and the reference device, and start-up to the first frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "SampleApp.h"
#include "Texts.h"

namespace {

// Sets up the program's own objects as the entry does, on a window of the
// given client size. False when the platform cannot make a device.
bool StartViewer(UINT width, UINT height) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "vok bench";
    registered = RegisterClassExA(&wc) != 0;
  }
  if (chdir(ASSETS_DIR) != 0) return false;
  mainWindow = CreateWindowExA(0, "vok bench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, static_cast<int>(width),
                               static_cast<int>(height), nullptr, nullptr, nullptr, nullptr);
  if (!mainWindow || theApp.InitD3D(mainWindow) < 0) return false;
  theApp.presentParams.BackBufferWidth = width;
  theApp.presentParams.BackBufferHeight = height;
  const RECT client = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  theApp.SetClientRect(&client);
  theApp.device->Reset(&theApp.presentParams);
  theApp.ResetObject(&theObject);
  if (theApp.LoadCharacter(&theObject, VOK_CHARACTER_FILE, "") != 0) return false;
  theApp.SetupSceneState(theObject.cullMode, theObject.rightHanded, theObject.extraFlag);
  theApp.SetCamera(25, 200, 380);
  theApp.SelectMotion(&theObject, kWalkMotionName);
  return true;
}

void StopViewer() {
  theApp.UnloadCharacter(&theObject);
  if (theApp.device) theApp.device->Release();
  if (theApp.d3d) theApp.d3d->Release();
  theApp.device = nullptr;
  theApp.d3d = nullptr;
  if (mainWindow) DestroyWindow(mainWindow);
  mainWindow = nullptr;
}

void BM_Tick(benchmark::State& state) {
  const UINT width = static_cast<UINT>(state.range(0)), height = static_cast<UINT>(state.range(1));
  if (!StartViewer(width, height)) {
    StopViewer();
    state.SkipWithError("no device or no sample character");
    return;
  }
  for (auto _ : state) {
    theApp.AdvanceFrame(&theObject);
    RenderFrame();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  StopViewer();
}
BENCHMARK(BM_Tick)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole program from its start to its first presented frame, then out.
void BM_StartupToFirstFrame(benchmark::State& state) {
  const std::string cmd =
      std::string("'") + VOKVIEWER_PATH + "' --headless --dir '" + ASSETS_DIR + "' --ticks 1 >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("the viewer did not run");
      return;
    }
  }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
