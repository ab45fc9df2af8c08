// The launcher: reads its options, opens the display, and runs the program's
// WinMain. Paths given to --capture, --sheet and --trace are taken relative
// to the directory the launcher was started in, before --dir changes it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <vok_platform.h>

#include "display.h"
#include "frame_recorder.h"
#include "options.h"
#include "state.h"

using namespace vok::win32;

namespace {

std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.string();
}

bool HasEnv(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0';
}

}  // namespace

extern "C" {

int VokPlatform_Configure(int argc, const char* const* argv, int* firstProgramArg) {
  Options o;
  std::string error;
  if (!ParseOptions(argc, argv, &o, &error)) {
    std::fprintf(stderr, "launcher: %s\n", error.c_str());
    return 2;
  }
  if (o.help) {
    std::fputs(OptionsHelp(), stdout);
    return 1;
  }
  o.captureDir = Absolute(o.captureDir);
  o.sheetFile = Absolute(o.sheetFile);
  o.traceFile = Absolute(o.traceFile);
  if (!o.captureDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.captureDir, ec);
    if (ec || !std::filesystem::is_directory(o.captureDir)) {
      std::fprintf(stderr, "launcher: --capture %s: cannot make the directory\n", o.captureDir.c_str());
      return 2;
    }
  }
  if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) {
    std::fprintf(stderr, "launcher: --dir %s: cannot change to it\n", o.dir.c_str());
    return 2;
  }
  std::unique_ptr<Display> display;
  if (o.display == DisplayChoice::Window) {
    std::string why;
    display = MakeSdlDisplay(&why);
    if (!display) {
      std::fprintf(stderr, "launcher: --window: cannot open a window: %s\n", why.c_str());
      return 2;
    }
  } else if (o.display == DisplayChoice::Automatic) {
    std::string why = "no DISPLAY or WAYLAND_DISPLAY";
    // Only a desktop's display counts: SDL could otherwise take over a
    // console's frame buffer.
    if (HasEnv("DISPLAY") || HasEnv("WAYLAND_DISPLAY")) display = MakeSdlDisplay(&why);
    if (!display) std::fprintf(stderr, "launcher: no display available (%s); running headless\n", why.c_str());
  }
  if (!display) display = MakeHeadlessDisplay();
  if (!o.traceFile.empty()) setenv("VOK_D3D8_TRACE", o.traceFile.c_str(), 1);

  Platform& p = State();
  bool headless = display->Headless();
  p.display = std::move(display);
  p.virtualTime = headless && !o.realtime;
  p.virtualNow = 0;
  p.realStart = 0;
  p.tickLimit = o.ticks < 0 ? (headless ? 64 : 0) : static_cast<uint64_t>(o.ticks);
  p.script = o.script;
  p.scriptNext = 0;
  p.recorder.reset();
  if (!o.captureDir.empty() || !o.sheetFile.empty())
    p.recorder = std::make_unique<FrameRecorder>(o.captureDir, o.sheetFile);
  if (firstProgramArg) *firstProgramArg = o.firstProgramArg;
  p.options = std::move(o);
  p.configured = true;
  return 0;
}

void VokPlatform_Finish(void) {
  Platform& p = State();
  if (p.recorder) p.recorder->Finish();
  p.recorder.reset();
  // Windows left open go with the display; no message is sent any more.
  ResetState();
}

}  // extern "C"
