// The real window: each top-level window is an SDL2 window whose inside is
// the client area (the window manager draws the frame). SDL's events become
// messages:
//   keys             WM_KEYDOWN (auto-repeat included, bit 30 of lParam set)
//                    and WM_KEYUP with the platform's virtual-key codes;
//                    with Alt held, WM_SYSKEYDOWN / WM_SYSKEYUP
//   mouse            WM_LBUTTONDOWN/UP, WM_RBUTTONDOWN/UP, WM_MBUTTONDOWN/UP,
//                    WM_MOUSEMOVE (coalesced), to the capture window if any
//   close button     WM_CLOSE
//   maximise, minimise, restore   WM_SIZE with their kinds
//   frame drag       SDL reports only the new sizes, not the drag itself: the
//                    first size change that is not a maximise or restore
//                    sends WM_ENTERSIZEMOVE, each one WM_SIZE SIZE_RESTORED,
//                    and when no size change has come for kDragQuietMs the
//                    run ends with WM_EXITSIZEMOVE
//   exposure         the client image is shown again and WM_PAINT comes
// Presented pixels go through sdl_present.h: the window surface, or a
// texture where an accelerated renderer that is not a software one exists.
// Changes the program makes (ShowWindow, MoveWindow) are applied to the SDL
// window; the events that echo them back find the window already in that
// state and send nothing. Child windows have no SDL window of their own.
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>

#include "cp932.h"
#include "display.h"
#include "sdl_present.h"
#include "state.h"
// Last: SDL calls go through the pointers of the library loaded on demand.
#include "sdl_lazy.h"

namespace vok::win32 {
namespace {

// Each size change moves the deadline on: with changes at 1000 and 1200 ms, the run ends at the
// first Pump from 1500 ms on.
constexpr int64_t kDragQuietMs = 300;

// Returns 0 for a key without a mapping, and Handle drops such keys. The range tests rely on SDL
// numbering these keys consecutively: SDLK_c is SDLK_a + 2, so it gives 'A' + 2, which is 'C'.
unsigned VirtualKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<unsigned>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<unsigned>('0' + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<unsigned>(VK_F1 + (k - SDLK_F1));
  // SDL places keypad 0 after keypad 9, so only 1 to 9 form a range here and 0 has its own case
  // below. SDLK_KP_3 gives VK_NUMPAD0 + 3.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<unsigned>(VK_NUMPAD0 + 1 + (k - SDLK_KP_1));
  switch (k) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    // Left and right modifiers share one code, so a program cannot tell them apart by wParam.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    default: return 0;
  }
}

// Null for a child window and for one whose SDL window could not be made, so callers test the
// result before they use it.
SDL_Window* SdlOf(const Window& w) { return static_cast<SDL_Window*>(w.displayData); }

class SdlDisplay final : public Display {
 public:
  explicit SdlDisplay(const PresentChoice& present) : present_(present) {}

  ~SdlDisplay() override {
    presenters_.clear();  // their renderers go before SDL does
    // Windows still open lose their pointer here, because closing SDL's video subsystem destroys
    // the SDL windows behind them.
    for (auto& [id, hwnd] : byId_)
      if (Window* w = FindWindow(hwnd)) w->displayData = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }

  bool Headless() const override { return false; }

  void Size(UINT* width, UINT* height) const override {
    // The first display's desktop mode counts. A failed query or an empty mode falls back to 1920
    // by 1080, so the caller gets a positive size either way.
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
      *width = static_cast<UINT>(mode.w);
      *height = static_cast<UINT>(mode.h);
    } else {
      *width = 1920;
      *height = 1080;
    }
  }

  void WindowCreated(Window& w) override {
    if (w.style & WS_CHILD) return;
    // Created hidden, so nothing appears before WindowShown. The flags of the chosen present path
    // must be there from the start, as they belong to window creation.
    Uint32 flags = SDL_WINDOW_HIDDEN | present_.windowFlags;
    if (w.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    RECT in;
    NonClientInsets(w.style, w.exStyle, w.menu != nullptr, &in);
    // SDL positions the client area, not the frame, so the insets are added to the outer corner:
    // outer.left 100 with a left inset of 8 gives x 108. An empty client area still gets a window
    // of 1 by 1.
    SDL_Window* sdl = SDL_CreateWindow(Cp932ToUtf8(w.title.c_str()).c_str(), w.outer.left + in.left,
                                       w.outer.top + in.top, std::max(1, w.clientWidth),
                                       std::max(1, w.clientHeight), flags);
    if (!sdl) {
      // displayData stays null after a failure, so the later calls for this window do nothing and
      // the program runs on without seeing it.
      std::fprintf(stderr, "window: SDL cannot make a window: %s\n", SDL_GetError());
      return;
    }
    w.displayData = sdl;
    // Events carry SDL's window id, and this entry leads them back to the handle. Handles are
    // stored rather than Window pointers, so a lookup through FindWindow notices a window that is
    // gone.
    byId_[SDL_GetWindowID(sdl)] = w.Handle();
    presenters_[sdl] = std::make_unique<WindowPresenter>(sdl, present_);
  }

  void WindowDestroyed(Window& w) override {
    SDL_Window* sdl = SdlOf(w);
    if (!sdl) return;
    // The id must be read while the SDL window lives, and the presenter's renderer must go before
    // the window it draws into.
    byId_.erase(SDL_GetWindowID(sdl));
    presenters_.erase(sdl);
    SDL_DestroyWindow(sdl);
    w.displayData = nullptr;
    // The run ends without WM_EXITSIZEMOVE, since its window is going away.
    if (dragging_ && dragHwnd_ == w.Handle()) dragging_ = false;
  }

  // The show command is not used: maximising and minimising are applied in WindowPlacementChanged.
  void WindowShown(Window& w, int) override {
    if (SDL_Window* sdl = SdlOf(w)) SDL_ShowWindow(sdl);
  }
  void WindowHidden(Window& w) override {
    if (SDL_Window* sdl = SdlOf(w)) SDL_HideWindow(sdl);
  }
  void WindowTitleChanged(Window& w) override {
    if (SDL_Window* sdl = SdlOf(w)) SDL_SetWindowTitle(sdl, Cp932ToUtf8(w.title.c_str()).c_str());
  }

  // Brings the SDL window to the state held in w. Each step first compares with what SDL reports,
  // so a state that SDL already has causes no further call and no new event.
  void WindowPlacementChanged(Window& w) override {
    SDL_Window* sdl = SdlOf(w);
    if (!sdl) return;
    Uint32 flags = SDL_GetWindowFlags(sdl);
    if (w.sizeKind == SIZE_MINIMIZED) {
      // A hidden window is not minimised, and the client size is left alone while the window is an
      // icon.
      if (!(flags & SDL_WINDOW_MINIMIZED) && w.visible) SDL_MinimizeWindow(sdl);
      return;
    }
    if (w.sizeKind == SIZE_MAXIMIZED) {
      if (!(flags & SDL_WINDOW_MAXIMIZED)) SDL_MaximizeWindow(sdl);
      return;
    }
    // Leaves the minimised or maximised state before the size is read and set, because the client
    // size in w belongs to the restored window.
    if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) SDL_RestoreWindow(sdl);
    int sw = 0, sh = 0;
    SDL_GetWindowSize(sdl, &sw, &sh);
    if ((sw != w.clientWidth || sh != w.clientHeight) && w.clientWidth > 0 && w.clientHeight > 0)
      SDL_SetWindowSize(sdl, w.clientWidth, w.clientHeight);
  }

  void ClientPresented(Window& w, int x0, int y0, int x1, int y1) override {
    auto it = presenters_.find(SdlOf(w));
    if (it != presenters_.end()) it->second->Show(w.image, SDL_Rect{x0, y0, x1 - x0, y1 - y0});
  }

  // While the mouse is captured SDL goes on reporting it outside the window, and PostMouse sends
  // those events to the capture window.
  void CaptureChanged(Window* w) override { SDL_CaptureMouse(w ? SDL_TRUE : SDL_FALSE); }

  // Waiting events are handled before the deadline is tested, so a size change still in SDL's
  // queue prolongs the drag run instead of coming just after its end.
  void Pump() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
    if (dragging_ && Now() >= dragDeadline_) {
      // Cleared before the message is sent: a handler that pumps again must not end the same run
      // twice.
      dragging_ = false;
      if (FindWindow(dragHwnd_)) Send(dragHwnd_, WM_EXITSIZEMOVE, 0, 0);
    }
  }

  void Wake() override {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
  }

  // INT64_MAX means no deadline. During a drag run the wait must end in time for Pump to send
  // WM_EXITSIZEMOVE even if no event arrives.
  int64_t NextDeadline() const override { return dragging_ ? dragDeadline_ : INT64_MAX; }

  void WaitUntil(int64_t until) override {
    if (until == INT64_MAX) {
      // With a null pointer SDL leaves the event in its queue, where the next Pump finds it.
      SDL_WaitEvent(nullptr);
      return;
    }
    int64_t left = until - Now();
    // Can return early, on an event or because the wait was cut to an int: 3000000000 ms becomes
    // 2147483647. A time already past does not wait at all.
    if (left > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
  }

  int MessageBox(Window* owner, const std::string& caption, const std::string& text, UINT type) override {
    SDL_MessageBoxButtonData buttons[3];
    // Counts the buttons filled in so far. No set below has more than three, and each has at least
    // one, so the first and last button exist afterwards.
    int count = 0;
    auto add = [&](int id, const char* label) {
      buttons[count++] = SDL_MessageBoxButtonData{0, id, label};
    };
    // The low four bits of type select the button set, and a value not listed gets a single OK.
    switch (type & 0xF) {
      case MB_OKCANCEL: add(IDOK, "OK"); add(IDCANCEL, "Cancel"); break;
      case MB_ABORTRETRYIGNORE: add(IDABORT, "Abort"); add(IDRETRY, "Retry"); add(IDIGNORE, "Ignore"); break;
      case MB_YESNOCANCEL: add(IDYES, "Yes"); add(IDNO, "No"); add(IDCANCEL, "Cancel"); break;
      case MB_YESNO: add(IDYES, "Yes"); add(IDNO, "No"); break;
      case MB_RETRYCANCEL: add(IDRETRY, "Retry"); add(IDCANCEL, "Cancel"); break;
      default: add(IDOK, "OK"); break;
    }
    // Return takes the first button and Escape the last: for MB_YESNO these are Yes and No. With
    // OK alone both flags fall on the same button, hence the |=.
    buttons[0].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    buttons[count - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    Uint32 icon = SDL_MESSAGEBOX_INFORMATION;
    if ((type & 0xF0) == MB_ICONHAND) icon = SDL_MESSAGEBOX_ERROR;
    else if ((type & 0xF0) == MB_ICONEXCLAMATION) icon = SDL_MESSAGEBOX_WARNING;
    SDL_MessageBoxData data{icon, owner ? SdlOf(*owner) : nullptr, caption.c_str(), text.c_str(), count, buttons,
                            nullptr};
    int chosen = 0;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
      // When no box can be shown the text goes to standard error and the first button counts as
      // the answer, so the program does not wait for a reply that cannot come.
      std::fprintf(stderr, "message box: %s: %s\n", caption.c_str(), text.c_str());
      return buttons[0].buttonid;
    }
    // SDL reports -1 when the box is closed without a button. That counts as the last button, the
    // same as Escape.
    return chosen > 0 ? chosen : buttons[count - 1].buttonid;
  }

 private:
  // Null for an id that is not in the table, such as that of a window destroyed while its events
  // were still waiting.
  HWND WindowOf(Uint32 id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
  }

  // Copies the client image into the window, pixel for pixel.
  void Show(Window& w) {
    // Child windows have no entry, so presenting them does nothing here.
    auto it = presenters_.find(SdlOf(w));
    if (it != presenters_.end()) it->second->Show(w.image);
  }

  void PostMouse(HWND over, UINT msg, int x, int y) {
    Platform& p = State();
    // A capture handle whose window no longer exists is passed over in favour of the window under
    // the mouse.
    HWND target = p.capture && FindWindow(p.capture) ? p.capture : over;
    if (!target) return;
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    WPARAM keys = 0;
    if (buttons & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
    if (SDL_GetModState() & KMOD_SHIFT) keys |= MK_SHIFT;
    if (SDL_GetModState() & KMOD_CTRL) keys |= MK_CONTROL;
    // Captured positions can be negative. Each is cut to 16 bits with its sign kept, so x = -5
    // becomes 0xFFFB and reads back as -5 when taken as a SHORT.
    LPARAM at = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
    if (msg == WM_MOUSEMOVE && !p.queue.empty()) {
      QueueItem& last = p.queue.back();
      // Only the newest queue item may be overwritten, which keeps moves and clicks in order:
      // move, move becomes one message, while move, click, move stays three.
      if (last.input && !last.action && last.msg.message == WM_MOUSEMOVE && last.msg.hwnd == target) {
        last.msg.wParam = keys;
        last.msg.lParam = at;
        return;
      }
    }
    PostInput(target, msg, keys, at);
  }

  // Sorts a new size into one of three cases: part of a maximise, part of a restore, or a step of
  // a frame drag. A size equal to the stored one is an echo and ends here.
  void OnSize(HWND hwnd, int width, int height) {
    Window* w = FindWindow(hwnd);
    if (!w || (w->clientWidth == width && w->clientHeight == height)) return;
    Uint32 flags = SDL_GetWindowFlags(SdlOf(*w));
    // Sizes reported while minimised are not client sizes to keep; UserMinimize handles that
    // state.
    if (flags & SDL_WINDOW_MINIMIZED) return;
    if (flags & SDL_WINDOW_MAXIMIZED) {
      UserSetClientSize(hwnd, SIZE_MAXIMIZED, width, height);
      return;
    }
    // The first size after a minimise or maximise belongs to the restore, so it opens no drag run.
    // The restored event that follows finds the kind already changed.
    if (w->sizeKind != SIZE_RESTORED) {
      UserSetClientSize(hwnd, SIZE_RESTORED, width, height);
      return;
    }
    if (!dragging_) {
      // Set before the message goes out, so a size change handled inside the program's handler
      // does not open a second run.
      dragging_ = true;
      dragHwnd_ = hwnd;
      Send(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    }
    // Taken after the Send above, so time spent in that handler does not shorten the quiet period.
    // From here only the handle is used, since the handler may have destroyed the window.
    dragDeadline_ = Now() + kDragQuietMs;
    UserSetClientSize(hwnd, SIZE_RESTORED, width, height);
  }

  // Closes a run early when the window is minimised, maximised or restored, so that
  // WM_EXITSIZEMOVE comes before the WM_SIZE of the new state.
  void EndDrag() {
    if (!dragging_) return;
    dragging_ = false;
    if (FindWindow(dragHwnd_)) Send(dragHwnd_, WM_EXITSIZEMOVE, 0, 0);
  }

  void Handle(const SDL_Event& e) {
    Platform& p = State();
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // Keys follow the program's own focus, which may be a window other than the one SDL names;
        // SDL's window serves only when no live focus is set.
        HWND hwnd = p.focus && FindWindow(p.focus) ? p.focus : WindowOf(e.key.windowID);
        unsigned vk = VirtualKey(e.key.keysym.sym);
        if (!hwnd || vk == 0) return;
        bool down = e.type == SDL_KEYDOWN;
        bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        // Bit 0 is a repeat count of 1, and bits 16 to 23 hold the low byte of SDL's scancode.
        // Scancode 4 gives 0x00040001 when first pressed and 0xC0040001 when released, with bit 29
        // added under Alt.
        uint32_t lParam = 1u | ((static_cast<uint32_t>(e.key.keysym.scancode) & 0xFF) << 16);
        if (!down) lParam |= 0xC0000000u;
        else if (e.key.repeat) lParam |= 0x40000000u;
        if (alt) lParam |= 0x20000000u;
        UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        PostInput(hwnd, msg, vk, static_cast<LPARAM>(lParam));
        return;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // Stays 0 for buttons other than these three, and such events are dropped.
        UINT msg = 0;
        if (e.button.button == SDL_BUTTON_LEFT) msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        if (e.button.button == SDL_BUTTON_RIGHT) msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        if (e.button.button == SDL_BUTTON_MIDDLE) msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        if (msg) PostMouse(WindowOf(e.button.windowID), msg, e.button.x, e.button.y);
        return;
      }
      case SDL_MOUSEMOTION:
        PostMouse(WindowOf(e.motion.windowID), WM_MOUSEMOVE, e.motion.x, e.motion.y);
        return;
      case SDL_WINDOWEVENT: {
        HWND hwnd = WindowOf(e.window.windowID);
        Window* w = FindWindow(hwnd);
        if (!w) return;
        switch (e.window.event) {
          // Only queued: the SDL window stays open until the program destroys its own window.
          case SDL_WINDOWEVENT_CLOSE: PostInput(hwnd, WM_CLOSE, 0, 0); break;
          case SDL_WINDOWEVENT_SIZE_CHANGED: OnSize(hwnd, e.window.data1, e.window.data2); break;
          case SDL_WINDOWEVENT_MINIMIZED:
            EndDrag();
            UserMinimize(hwnd);
            break;
          case SDL_WINDOWEVENT_MAXIMIZED: {
            EndDrag();
            int sw = 0, sh = 0;
            // The maximised and size events may come in either order. The current size is asked
            // for here, and the kind test keeps the second from repeating the first.
            SDL_GetWindowSize(SdlOf(*w), &sw, &sh);
            if (w->sizeKind != SIZE_MAXIMIZED) UserSetClientSize(hwnd, SIZE_MAXIMIZED, sw, sh);
            break;
          }
          case SDL_WINDOWEVENT_RESTORED: {
            EndDrag();
            int sw = 0, sh = 0;
            SDL_GetWindowSize(SdlOf(*w), &sw, &sh);
            if (w->sizeKind != SIZE_RESTORED) UserSetClientSize(hwnd, SIZE_RESTORED, sw, sh);
            break;
          }
          case SDL_WINDOWEVENT_EXPOSED:
            // The stored image goes up at once, so the window does not stay blank until the
            // program has answered WM_PAINT.
            Show(*w);
            InvalidateRect(hwnd, nullptr, FALSE);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: SetFocus(hwnd); break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // If the focus has already moved to another window, this late loss must not clear it.
            if (p.focus == hwnd) SetFocus(nullptr);
            break;
          default: break;
        }
        return;
      }
      default: return;
    }
  }

  PresentChoice present_;
  std::map<Uint32, HWND> byId_;
  // One presenter for each SDL window, keyed like displayData; an entry must be erased before its
  // window is destroyed.
  std::map<SDL_Window*, std::unique_ptr<WindowPresenter>> presenters_;
  bool dragging_ = false;
  HWND dragHwnd_ = nullptr;
  // Means something only while dragging_ is set; the old value remains after a run.
  int64_t dragDeadline_ = INT64_MAX;
};

}  // namespace

std::unique_ptr<Display> MakeSdlDisplay(std::string* why) {
  if (!LoadSdl(why)) return nullptr;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *why = SDL_GetError();
    return nullptr;
  }
  PresentChoice present = ChoosePresentPath();
  // The probe's OpenGL driver keeps its threads while SDL's X connection
  // lives; opening the video subsystem again lets them go.
  if (present.probed) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (present.probed && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *why = SDL_GetError();
    return nullptr;
  }
  return std::make_unique<SdlDisplay>(present);
}

}  // namespace vok::win32
