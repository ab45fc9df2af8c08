// The one instance of the window system's state, and its reset.
#include "state.h"

#include <sys/mman.h>

#include "display.h"
#include "file_watch.h"
#include "frame_recorder.h"

namespace vok::win32 {

Platform& State() {
  static Platform platform;
  return platform;
}

Display& CurrentDisplay() {
  Platform& p = State();
  // A program that links the window system without the launcher (a test)
  // gets the headless display with virtual time.
  if (!p.display) p.display = MakeHeadlessDisplay();
  return *p.display;
}

void AdviseHugePages(void* p, size_t bytes) noexcept { madvise(p, bytes, MADV_HUGEPAGE); }

void ClientImage::Resize(int w, int h) {
  w = w < 0 ? 0 : w;
  h = h < 0 ? 0 : h;
  if (w == width && h == height) return;
  decltype(pixels) next(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
  int cw = w < width ? w : width;
  int ch = h < height ? h : height;
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x)
      next[static_cast<size_t>(y) * w + x] = pixels[static_cast<size_t>(y) * width + x];
  pixels.swap(next);
  width = w;
  height = h;
  serial = 0;
}

Window* FindWindow(HWND hwnd) {
  Platform& p = State();
  auto it = p.windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == p.windows.end() ? nullptr : it->second.get();
}

Window* MainWindow() {
  Platform& p = State();
  for (uintptr_t id : p.creationOrder) {
    auto it = p.windows.find(id);
    if (it != p.windows.end() && !it->second->destroying) return it->second.get();
  }
  return nullptr;
}

void ResetState() {
  Platform& p = State();
  p.watcher.reset();  // joins its thread
  p.watchPresses.store(0);
  // Windows go without messages: their procedures may belong to a test
  // that has ended.
  if (p.display)
    for (auto& [id, w] : p.windows) p.display->WindowDestroyed(*w);
  p.windows.clear();
  p.creationOrder.clear();
  p.classes.clear();
  p.queue.clear();
  {
    std::lock_guard<std::mutex> lock(p.inboxMutex);
    p.inbox.clear();
  }
  p.uiThreadKnown.store(false);
  p.timers.clear();
  p.quitPending = false;
  p.quitCode = 0;
  p.nextThreadTimerId = 1;
  p.modalDepth = 0;
  p.capture = p.focus = p.active = nullptr;
  p.shiftDown = false;
  p.virtualTime = true;
  p.virtualNow = 0;
  p.realStart = 0;
  p.ticksTaken = 0;
  p.tickLimit = 0;
  p.script.clear();
  p.scriptNext = 0;
  p.closeRequested = false;
  p.idleFallbacks = 0;
  p.options = Options{};
  p.configured = false;
  p.recorder.reset();
  p.display.reset();
  p.boxPresenter = nullptr;
  p.boxPresenterContext = nullptr;
}

}  // namespace vok::win32
