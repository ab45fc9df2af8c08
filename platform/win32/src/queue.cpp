// The message queue of the user-interface thread.
//
// What PeekMessageA hands out, first come first, as the platform does:
//   1. posted messages (PostMessageA), in the order posted;
//   2. WM_QUIT, once PostQuitMessage was called and no posted message is left;
//   3. user input (keys, mouse, the window's frame and close button, the
//      input script), in the order it came; a script action runs when the
//      queue reaches it, and what it posts comes next;
//   4. WM_PAINT for a visible window whose client area needs painting;
//   5. WM_TIMER for the due timer that is most overdue, one per timer however
//      many periods have passed; while a message box is shown, none.
// Sent messages never queue: they call the window procedure at once.
// Each WM_TIMER taken from the queue is one tick. Input script events of
// tick N are queued when tick N would be made, so they are handled just
// before tick N is dispatched; when the tick limit is reached, WM_CLOSE is
// posted to the main window.
#include <algorithm>
#include <cstdio>

#include "display.h"
#include "state.h"

namespace vok::win32 {
namespace {

bool IsDescendant(HWND hwnd, HWND ancestor) {
  for (Window* w = FindWindow(hwnd); w; w = FindWindow(w->parent))
    if (w->Handle() == ancestor) return true;
  return false;
}

bool Matches(HWND msgHwnd, UINT message, HWND filter, UINT first, UINT last) {
  if (filter == reinterpret_cast<HWND>(-1)) {
    if (msgHwnd != nullptr) return false;
  } else if (filter != nullptr && !IsDescendant(msgHwnd, filter)) {
    return false;
  }
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}


// Queues the script events of `tick`; true when there were any.
bool QueueScriptFor(uint64_t tick) {
  Platform& p = State();
  bool any = false;
  while (p.scriptNext < p.script.size() && p.script[p.scriptNext].tick <= tick) {
    ApplyScriptEvent(p.script[p.scriptNext++]);
    any = true;
  }
  return any;
}

void Reschedule(Timer& t, int64_t now) {
  // Keep the timer's phase; skip the periods that have passed.
  int64_t late = now - t.due;
  t.due += (late / t.period + 1) * static_cast<int64_t>(t.period);
}

void AfterTick() {
  Platform& p = State();
  ++p.ticksTaken;
  if (p.tickLimit != 0 && p.ticksTaken == p.tickLimit && !p.closeRequested) {
    p.closeRequested = true;
    if (Window* main = MainWindow()) PostInput(main->Handle(), WM_CLOSE, 0, 0);
  }
}

bool Peek(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  Platform& p = State();
  TakeInbox();
  CurrentDisplay().Pump();
  for (;;) {
    for (auto it = p.queue.begin(); it != p.queue.end(); ++it) {
      if (it->input || !Matches(it->msg.hwnd, it->msg.message, filter, first, last)) continue;
      *out = it->msg;
      if (remove) p.queue.erase(it);
      return true;
    }
    if (p.quitPending) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(p.quitCode), 0, static_cast<DWORD>(Now()), {0, 0}};
      if (remove) p.quitPending = false;
      return true;
    }
    bool ranAction = false;
    for (auto it = p.queue.begin(); it != p.queue.end(); ++it) {
      if (!it->input) continue;
      if (it->action) {
        // Input behind an action waits for it.
        std::function<void()> action = std::move(it->action);
        p.queue.erase(it);
        action();
        ranAction = true;
        break;
      }
      if (!Matches(it->msg.hwnd, it->msg.message, filter, first, last)) continue;
      *out = it->msg;
      if (remove) p.queue.erase(it);
      return true;
    }
    if (ranAction) continue;
    for (auto& [id, w] : p.windows) {
      if (w->visible && w->needsPaint && w->sizeKind != SIZE_MINIMIZED &&
          Matches(w->Handle(), WM_PAINT, filter, first, last)) {
        *out = MSG{w->Handle(), WM_PAINT, 0, 0, static_cast<DWORD>(Now()), {0, 0}};
        return true;
      }
    }
    if (p.modalDepth > 0) return false;
    int64_t now = Now();
    Timer* due = nullptr;
    for (Timer& t : p.timers)
      if (t.due <= now && Matches(t.hwnd, WM_TIMER, filter, first, last) && (!due || t.due < due->due)) due = &t;
    if (!due) return false;
    if (QueueScriptFor(p.ticksTaken + 1)) continue;
    *out = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), static_cast<DWORD>(now), {0, 0}};
    if (remove) {
      Reschedule(*due, now);
      AfterTick();
    }
    return true;
  }
}

// Nothing can ever arrive: no message, no timer, no display. A headless run
// would wait for ever; it closes the main window as a user would, then
// asks the loop to end.
void NothingToWaitFor() {
  Platform& p = State();
  ++p.idleFallbacks;
  Window* main = MainWindow();
  if (p.idleFallbacks == 1 && main) {
    std::fprintf(stderr, "headless: nothing left to wait for; closing the main window\n");
    PostInput(main->Handle(), WM_CLOSE, 0, 0);
  } else {
    PostQuitMessage(0);
  }
}

// Waits until a message that passes the filter can be taken; false when,
// headless, none ever can.
bool WaitFor(HWND filter, UINT first, UINT last) {
  Platform& p = State();
  Display& display = CurrentDisplay();
  for (;;) {
    MSG m;
    if (Peek(&m, filter, first, last, false)) return true;
    // A timer already due that the filter passes would have been handed
    // out; wait for one still to come.
    int64_t now = Now();
    int64_t timer = INT64_MAX;
    for (const Timer& t : p.timers)
      if (t.due > now) timer = std::min(timer, t.due);
    int64_t next = std::min(p.modalDepth > 0 ? INT64_MAX : timer, display.NextDeadline());
    if (next == INT64_MAX && display.Headless()) {
      // While a message box is up its timers wait; nothing else will come.
      if (p.modalDepth > 0 && !p.timers.empty()) return false;
      if (p.idleFallbacks >= 2) return false;
      NothingToWaitFor();
      continue;
    }
    if (p.virtualTime) {
      AdvanceVirtualTime(next);
      continue;
    }
    display.WaitUntil(next);
  }
}

}  // namespace

void PostItem(QueueItem item) { State().queue.push_back(std::move(item)); }

bool OnOtherThread() {
  Platform& p = State();
  return p.uiThreadKnown.load(std::memory_order_acquire) && std::this_thread::get_id() != p.uiThread;
}

void TakeInbox() {
  Platform& p = State();
  std::vector<MSG> arrived;
  {
    std::lock_guard<std::mutex> lock(p.inboxMutex);
    arrived.swap(p.inbox);
  }
  // Saves the watcher saw since the last peek: one F3 for all of them.
  if (p.watchPresses.exchange(0) > 0) PressKey(VK_F3);
  for (const MSG& m : arrived) {
    if (m.hwnd && !FindWindow(m.hwnd)) continue;  // the window went meanwhile
    QueueItem item;
    item.msg = m;
    item.msg.time = static_cast<DWORD>(Now());
    PostItem(std::move(item));
  }
}

void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !FindWindow(hwnd)) return;
  QueueItem item;
  item.input = true;
  item.msg = MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(Now()), {0, 0}};
  PostItem(std::move(item));
}

void PostInputAction(std::function<void()> action) {
  QueueItem item;
  item.input = true;
  item.action = std::move(action);
  PostItem(std::move(item));
}

}  // namespace vok::win32

using namespace vok::win32;

extern "C" {

BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (OnOtherThread()) {
    // The window table belongs to the user-interface thread: the window is
    // checked when the message is taken into the queue.
    Platform& p = State();
    {
      std::lock_guard<std::mutex> lock(p.inboxMutex);
      p.inbox.push_back(MSG{hwnd, msg, wParam, lParam, 0, {0, 0}});
    }
    CurrentDisplay().Wake();
    return TRUE;
  }
  if (hwnd && !FindWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  QueueItem item;
  item.msg = MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(Now()), {0, 0}};
  PostItem(std::move(item));
  return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
  Platform& p = State();
  p.quitPending = true;
  p.quitCode = exitCode;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Peek(msg, hwnd, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg || (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !FindWindow(hwnd))) {
    SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return -1;
  }
  while (!Peek(msg, hwnd, filterMin, filterMax, true)) {
    if (!WaitFor(hwnd, filterMin, filterMax)) {
      // Headless, nothing can ever come: the loop ends as if told to quit.
      *msg = MSG{nullptr, WM_QUIT, 0, 0, static_cast<DWORD>(Now()), {0, 0}};
      return 0;
    }
  }
  return msg->message == WM_QUIT ? 0 : TRUE;
}

// Returns as soon as anything can be taken from the queue. Headless with
// virtual time, an empty queue moves the clock to the next timer at once.
BOOL WINAPI WaitMessage(void) { return WaitFor(nullptr, 0, 0) ? TRUE : FALSE; }

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  // Shift is followed through the key messages translated; letters are
  // lower case without it.
  bool& shift = State().shiftDown;
  if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) {
    if (msg->wParam == VK_SHIFT) shift = false;
    return TRUE;
  }
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  WPARAM vk = msg->wParam;
  if (vk == VK_SHIFT) shift = true;
  int ch = 0;
  if (vk >= 'A' && vk <= 'Z') ch = shift ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
  else if (vk >= '0' && vk <= '9') ch = static_cast<int>(vk);
  else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) ch = static_cast<int>('0' + (vk - VK_NUMPAD0));
  else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
    ch = static_cast<int>(vk);
  if (ch != 0)
    PostMessageA(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<WPARAM>(ch),
                 msg->lParam);
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Only a callback that a live timer was set with is called: a posted
    // WM_TIMER cannot make the platform jump to an arbitrary address.
    TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    if (IsLiveTimerProc(msg->hwnd, msg->wParam, proc)) proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  if (!FindWindow(msg->hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LRESULT r = Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // A procedure that leaves WM_PAINT unvalidated would get it again at
  // once and starve the timers; the area counts as painted.
  if (msg->message == WM_PAINT)
    if (Window* w = FindWindow(msg->hwnd)) w->needsPaint = false;
  return r;
}

}  // extern "C"
