// What lies under the windows: a real window system (SDL2) or none at all.
// The window table, the queue and the timers are the same for both; a
// display shows windows, turns its own events into messages and waits.
#ifndef VOK_WIN32_DISPLAY_H
#define VOK_WIN32_DISPLAY_H

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace vok::win32 {

struct Window;

class Display {
 public:
  virtual ~Display() = default;
  virtual bool Headless() const = 0;
  virtual void Size(UINT* width, UINT* height) const = 0;

  // The window table tells the display what the program did.
  virtual void WindowCreated(Window&) {}
  virtual void WindowDestroyed(Window&) {}
  virtual void WindowShown(Window&, int /*showCommand*/) {}
  virtual void WindowHidden(Window&) {}
  virtual void WindowTitleChanged(Window&) {}
  // The size kind or client size changed (by the program or a script).
  virtual void WindowPlacementChanged(Window&) {}
  // New pixels in the client image; only [x0, x1) x [y0, y1) differ from
  // the image of the previous call.
  virtual void ClientPresented(Window&, int /*x0*/, int /*y0*/, int /*x1*/, int /*y1*/) {}
  virtual void CaptureChanged(Window*) {}

  // Turns the display's pending events into messages. Called by
  // PeekMessageA and WaitMessage.
  virtual void Pump() {}
  // The earliest time (ms, the platform's clock) at which Pump has work of its
  // own, such as ending a drag run; INT64_MAX when none.
  virtual int64_t NextDeadline() const { return INT64_MAX; }
  // Blocks until the display has an event, another thread posted a
  // message, or the clock reaches `until`.
  virtual void WaitUntil(int64_t until) = 0;
  // Ends a WaitUntil from another thread.
  virtual void Wake() {}

  // Shows a modal message box (caption and text in UTF-8) and returns the
  // button's identifier.
  virtual int MessageBox(Window* owner, const std::string& caption, const std::string& text, UINT type) = 0;
};

std::unique_ptr<Display> MakeHeadlessDisplay();
// Null with a reason in *why when no window system can be opened.
std::unique_ptr<Display> MakeSdlDisplay(std::string* why);

}  // namespace vok::win32

#endif  // VOK_WIN32_DISPLAY_H
