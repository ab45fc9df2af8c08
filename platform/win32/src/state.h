// The window system's state: classes, windows, the message queue, timers,
// the clock and the launcher's settings. One user-interface thread uses it,
// the thread that created the first window; nothing here is locked except
// the inbox, through which other threads post (PostMessageA).
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifndef VOK_WIN32_STATE_H
#define VOK_WIN32_STATE_H

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "input_script.h"
#include "options.h"

namespace vok::win32 {

class Display;
class FileWatcher;
class FrameRecorder;

struct WindowClass {
  ATOM atom = 0;
  std::string name;
  WNDCLASSEXA record{};
};

// A hint only: the block works the same without huge pages.
void AdviseHugePages(void* p, size_t bytes) noexcept;

// Blocks of a megabyte or more (a client image of 640 x 400 and up) in
// whole 2 MiB pages, aligned to them and offered to the kernel for huge
// pages: zeroing a new client image then takes a page fault per 2 MiB, not
// one per 4 KiB. Smaller blocks come from the ordinary heap.
template <class T>
struct LargePageAllocator {
  using value_type = T;
  static constexpr size_t kPage = size_t{2} << 20;
  static constexpr size_t kLargeFrom = (size_t{1} << 20) / sizeof(T);
  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n < kLargeFrom) return std::allocator<T>().allocate(n);
    if (n > (SIZE_MAX - kPage) / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = (n * sizeof(T) + kPage - 1) & ~(kPage - 1);
    void* p = ::operator new(bytes, std::align_val_t(kPage));
    AdviseHugePages(p, bytes);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n < kLargeFrom) return std::allocator<T>().deallocate(p, n);
    ::operator delete(p, std::align_val_t(kPage));
  }
  template <class U>
  bool operator==(const LargePageAllocator<U>&) const noexcept { return true; }
};
// The client area's pixels, X8R8G8B8, rows top-down, tightly packed.
struct ClientImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t, LargePageAllocator<uint32_t>> pixels;
  // The present the pixels last came from: its source and serial (a resize
  // sets the serial to 0, which names no present).
  const void* source = nullptr;
  uint64_t serial = 0;
  void Resize(int w, int h);
};

struct Window {
  uintptr_t id = 0;
  HWND Handle() const { return reinterpret_cast<HWND>(id); }
  std::string className;
  WNDPROC proc = nullptr;
  UINT classStyle = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;
  HMENU menu = nullptr;
  HINSTANCE instance = nullptr;
  std::string title;  // code page 932, as the program gave it
  RECT outer{};        // screen coordinates of the whole window
  RECT restoredOuter{};  // where a restore brings it back
  int clientWidth = 0;
  int clientHeight = 0;
  int sizeKind = SIZE_RESTORED;
  bool visible = false;
  bool shownOnce = false;
  bool destroying = false;
  bool needsPaint = false;
  ClientImage image;
  void* displayData = nullptr;  // the display's own record (an SDL window)
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT period = 0;
  TIMERPROC proc = nullptr;
  int64_t due = 0;
};

// A queued item: a posted message, or user input: a message from the
// keyboard, the mouse or the window's frame, or an action of the input
// script that runs when the queue reaches it (a size change sends its
// messages then).
struct QueueItem {
  MSG msg{};
  bool input = false;
  std::function<void()> action;
};

struct Platform {
  Options options;
  bool configured = false;
  std::unique_ptr<Display> display;
  std::unique_ptr<FrameRecorder> recorder;
  // --watch: the watcher thread counts settled changes here and wakes the
  // display; the next peek presses F3 once for them.
  std::unique_ptr<FileWatcher> watcher;
  std::atomic<int> watchPresses{0};

  std::vector<WindowClass> classes;
  ATOM nextAtom = 0xC000;
  std::map<uintptr_t, std::unique_ptr<Window>> windows;
  uintptr_t nextWindowId = 0x10010;
  std::vector<uintptr_t> creationOrder;  // top-level windows, oldest first

  std::deque<QueueItem> queue;
  // Messages other threads posted, moved into the queue by the next peek.
  std::mutex inboxMutex;
  std::condition_variable inboxReady;
  std::vector<MSG> inbox;
  std::thread::id uiThread;
  std::atomic<bool> uiThreadKnown{false};
  bool quitPending = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  UINT_PTR nextThreadTimerId = 1;
  int modalDepth = 0;  // message boxes shown

  bool shiftDown = false;  // as TranslateMessage saw it
  HWND capture = nullptr;
  HWND focus = nullptr;
  HWND active = nullptr;

  // Virtual or real time, in milliseconds.
  bool virtualTime = true;
  int64_t virtualNow = 0;
  int64_t realStart = 0;

  // Ticks: WM_TIMER messages taken from the queue.
  uint64_t ticksTaken = 0;
  std::vector<ScriptEvent> script;
  size_t scriptNext = 0;
  uint64_t tickLimit = 0;  // 0: none
  bool closeRequested = false;
  int idleFallbacks = 0;

  // A test's stand-in for the message box's window (see vok_platform.h).
  int (*boxPresenter)(HWND, const char*, const char*, UINT, void*) = nullptr;
  void* boxPresenterContext = nullptr;
};

Platform& State();
const WindowClass* FindClass(LPCSTR name);
Display& CurrentDisplay();

// Window table
Window* FindWindow(HWND hwnd);
Window* MainWindow();
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostItem(QueueItem item);
// True on a thread other than the user-interface thread.
bool OnOtherThread();
// Moves what other threads posted into the queue.
void TakeInbox();
// User input, queued after the posted messages (see queue.cpp).
void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostInputAction(std::function<void()> action);
void NonClientInsets(DWORD style, DWORD exStyle, bool menu, RECT* insets);

// The user changes the window (script, or the real window's frame): the
// window's size kind and client size change and WM_SIZE is sent. A drag run
// is framed by WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE by the caller.
void UserSetClientSize(HWND hwnd, int kind, int width, int height);
void UserMinimize(HWND hwnd);
void UserRestore(HWND hwnd);
void UserMaximize(HWND hwnd);
void MaximizedClientSize(const Window& w, int* width, int* height);

// Clock
int64_t Now();
void AdvanceVirtualTime(int64_t to);

// Timers
int64_t NextTimerDue();
void KillWindowTimers(HWND hwnd);
bool IsLiveTimerProc(HWND hwnd, UINT_PTR id, TIMERPROC proc);

// Script
void ApplyScriptEvent(const ScriptEvent& e);
// A key pressed and released by the user, to the focus (else main) window.
void PressKey(unsigned virtualKey);

// Launcher settings back to the in-process defaults, and every window,
// class, message and timer gone (no message is sent).
void ResetState();

}  // namespace vok::win32

#endif  // VOK_WIN32_STATE_H
