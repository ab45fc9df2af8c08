// Timers. A due timer does not queue anything: the queue makes its WM_TIMER
// when it has nothing else to hand out (see queue.cpp), so a timer that has
// missed several periods still brings one message.
#include <algorithm>

#include "state.h"

namespace vok::win32 {

int64_t NextTimerDue() {
  int64_t next = INT64_MAX;
  for (const Timer& t : State().timers) next = std::min(next, t.due);
  return next;
}

void KillWindowTimers(HWND hwnd) {
  std::erase_if(State().timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

bool IsLiveTimerProc(HWND hwnd, UINT_PTR id, TIMERPROC proc) {
  for (const Timer& t : State().timers)
    if (t.hwnd == hwnd && t.id == id && t.proc == proc) return true;
  return false;
}

}  // namespace vok::win32

using namespace vok::win32;

extern "C" {

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  Platform& p = State();
  if (hwnd && !FindWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  if (!hwnd) {
    // A thread timer: an existing identifier replaces that timer, otherwise
    // the timer gets a new identifier.
    bool known = id != 0 && std::any_of(p.timers.begin(), p.timers.end(),
                                        [id](const Timer& t) { return !t.hwnd && t.id == id; });
    if (!known) {
      do {
        id = p.nextThreadTimerId++;
        if (p.nextThreadTimerId == 0) p.nextThreadTimerId = 1;
      } while (std::any_of(p.timers.begin(), p.timers.end(),
                           [id](const Timer& t) { return !t.hwnd && t.id == id; }));
    }
  }
  int64_t due = Now() + elapse;
  for (Timer& t : p.timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.period = elapse;
      t.proc = proc;
      t.due = due;
      return hwnd ? (id ? id : 1) : id;
    }
  }
  p.timers.push_back(Timer{hwnd, id, elapse, proc, due});
  return hwnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  auto& timers = State().timers;
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  timers.erase(it);
  return TRUE;
}

}  // extern "C"
