// Window classes, windows and their messages: creation, showing, sizes and
// kinds, painting, the default procedure, destruction and capture.
#include "recorder.h"

namespace {

using Windows = Win32Test;

// These tests drive the window calls of a headless Win32 platform and compare return values, last
// errors and recorded messages with fixed expectations. Most of them register a class, create a
// window, clear `seen` and then act, so that `Messages()` lists just what the action sent. A
// `hook` can watch a message and return false, or set the result and return true to answer it
// itself. Registration has to come before creation, and the checks that index `seen` depend on the
// exact order of the messages.
TEST_F(Windows, RegisterClassRefusesBadRecordsAndRepeatedNames) {
  WNDCLASSEXA good = {};
  good.cbSize = sizeof(good);
  good.lpfnWndProc = Proc;
  good.lpszClassName = "One";
  struct Case {
    const char* what;
    void (*spoil)(WNDCLASSEXA&);
  };
  const Case cases[] = {
      {"size too small", [](WNDCLASSEXA& w) { w.cbSize = sizeof(w) - 4; }},
      {"size zero", [](WNDCLASSEXA& w) { w.cbSize = 0; }},
      {"no procedure", [](WNDCLASSEXA& w) { w.lpfnWndProc = nullptr; }},
      {"no name", [](WNDCLASSEXA& w) { w.lpszClassName = nullptr; }},
      {"empty name", [](WNDCLASSEXA& w) { w.lpszClassName = ""; }},
      {"negative extra", [](WNDCLASSEXA& w) { w.cbWndExtra = -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case spoils one field of a fresh copy, so a refusal can be put down to that field
    // alone.
    WNDCLASSEXA bad = good;
    c.spoil(bad);
    EXPECT_EQ(RegisterClassExA(&bad), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(RegisterClassExA(nullptr), 0);
  // This also shows that the refused calls left nothing behind: most of them used the name "One",
  // and a repeated name is refused.
  ATOM atom = RegisterClassExA(&good);
  EXPECT_NE(atom, 0);
  good.lpszClassName = "ONE";  // class names ignore case
  EXPECT_EQ(RegisterClassExA(&good), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  // A window can be made by the class's atom as well as its name.
  EXPECT_NE(CreateWindowExA(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(Windows, NonClientMetricsAreFixed) {
  struct Case {
    DWORD style;
    BOOL menu;
    DWORD exStyle;
    RECT expected;
  };
  // The margins are sums. A sizing frame takes 8 on each side, so the top is 8 + 23 (caption) =
  // 31, and 8 + 23 + 20 (menu) = 51 with a menu. The fixed frame takes 3, giving 3 + 23 = 26 at
  // the top.
  const Case cases[] = {
      {WS_OVERLAPPEDWINDOW, TRUE, 0, {-8, -51, 648, 488}},
      {WS_OVERLAPPEDWINDOW, FALSE, 0, {-8, -31, 648, 488}},
      {WS_POPUP, FALSE, 0, {0, 0, 640, 480}},
      {WS_CAPTION | WS_SYSMENU, FALSE, 0, {-3, -26, 643, 483}},
      {WS_POPUP | WS_BORDER, FALSE, WS_EX_CLIENTEDGE, {-3, -3, 643, 483}},
  };
  for (const Case& c : cases) {
    // The call grows the rectangle in place, so each case needs a new one.
    RECT r = {0, 0, 640, 480};
    ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.exStyle));
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
  EXPECT_FALSE(AdjustWindowRectEx(nullptr, WS_OVERLAPPEDWINDOW, TRUE, 0));
  EXPECT_EQ(GetSystemMetrics(SM_CYMENU), 20);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
}

TEST_F(Windows, CreationSendsNcCreateAndCreateWithTheCreationRecord) {
  ASSERT_NE(Register(), 0);
  CREATESTRUCTA atCreate = {};
  hook = [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT*) {
    // The record is copied here because lParam points to it only for the length of the message.
    if (msg == WM_CREATE) atCreate = *reinterpret_cast<CREATESTRUCTA*>(lParam);
    return false;
  };
  int param = 0;
  HWND hwnd = CreateWindowExA(0, "TestWindow", "title", WS_OVERLAPPEDWINDOW, 10, 20, 656, 539, nullptr, nullptr,
                              nullptr, &param);
  ASSERT_NE(hwnd, nullptr);
  // No WM_SIZE or WM_MOVE is expected yet; those arrive with the first show.
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
  EXPECT_EQ(atCreate.lpCreateParams, &param);
  EXPECT_EQ(atCreate.x, 10);
  EXPECT_EQ(atCreate.y, 20);
  EXPECT_EQ(atCreate.cx, 656);
  EXPECT_EQ(atCreate.cy, 539);
  EXPECT_STREQ(atCreate.lpszName, "title");
  EXPECT_EQ(atCreate.style, static_cast<LONG>(WS_OVERLAPPEDWINDOW));
  // The viewer's window: 640 x 480 with a menu bar, but no menu.
  RECT client;
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  EXPECT_EQ(client.right, 640);
  // The outer height 539 allows for 480 + 51 + 8 with a menu. Without one its 20 rows go to the
  // client area: 539 - 31 - 8 = 500.
  EXPECT_EQ(client.bottom, 500);
}

TEST_F(Windows, CreateFailsForAnUnknownClassARefusingProcedureOrOnRequest) {
  // Nothing is registered yet, so the class lookup fails before any message could be sent.
  EXPECT_EQ(Create(), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  ASSERT_NE(Register(), 0);
  // A result of -1 from WM_CREATE refuses the window; the other messages are left to their usual
  // handling.
  hook = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
    if (msg != WM_CREATE) return false;
    *r = -1;
    return true;
  };
  EXPECT_EQ(Create(), nullptr);
  // The half-made window is still taken down in the normal way, so a procedure can release in
  // WM_DESTROY or WM_NCDESTROY what it set up earlier.
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
  // With the hook gone, the next null result can come only from the requested failure.
  hook = nullptr;
  ASSERT_EQ(Configure({"--headless", "--fail", "CreateWindowExA"}), 0);
  EXPECT_EQ(Create(), nullptr);
}

TEST_F(Windows, FirstShowSendsThePlatformsMessagesInOrder) {
  ASSERT_NE(Register(), 0);
  HWND hwnd = Create();
  seen.clear();
  // ShowWindow returns whether the window was visible before, not whether the call worked.
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL));  // it was hidden
  // The indexes below follow this order: 0 is WM_SHOWWINDOW, 1 is WM_ACTIVATE and 3 is WM_SIZE.
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_SIZE, WM_MOVE}));
  EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>(TRUE));
  EXPECT_EQ(LOWORD(seen[1].wParam), WA_ACTIVE);
  EXPECT_EQ(seen[3].wParam, static_cast<WPARAM>(SIZE_RESTORED));
  // WM_SIZE packs the client width in the low word of lParam and the height in the high word.
  EXPECT_EQ(LOWORD(seen[3].lParam), 640);
  EXPECT_EQ(HIWORD(seen[3].lParam), 500);
  seen.clear();
  EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW));  // nothing changes, nothing is sent
  EXPECT_TRUE(seen.empty());
}

TEST_F(Windows, ShowCommandsSendTheirSizeKindAndClientSize) {
  struct Step {
    int command;
    WPARAM kind;
    int width, height;
  };
  // Maximised: the display (1920 x 1080 headless) less the caption.
  const std::vector<std::vector<Step>> runs = {
      {{SW_SHOWNORMAL, SIZE_RESTORED, 640, 500}},
      {{SW_SHOWMINIMIZED, SIZE_MINIMIZED, 0, 0}, {SW_RESTORE, SIZE_RESTORED, 640, 500}},
      {{SW_SHOWMAXIMIZED, SIZE_MAXIMIZED, 1920, 1057}, {SW_SHOWNORMAL, SIZE_RESTORED, 640, 500}},
      {{SW_SHOWNORMAL, SIZE_RESTORED, 640, 500},
       {SW_MINIMIZE, SIZE_MINIMIZED, 0, 0},
       {SW_SHOWMAXIMIZED, SIZE_MAXIMIZED, 1920, 1057},
       {SW_RESTORE, SIZE_RESTORED, 640, 500}},
  };
  for (size_t r = 0; r < runs.size(); ++r) {
    SCOPED_TRACE("run " + std::to_string(r));
    // Every run starts from a reset platform; otherwise the class name would still be taken and
    // the registration would be refused.
    VokPlatform_Reset();
    ASSERT_NE(Register(), 0);
    HWND hwnd = Create();
    // The steps of a run build on each other. In the last run the window is minimised, then
    // maximised, and SW_RESTORE must still find its way back to 640 x 500.
    for (const Step& s : runs[r]) {
      SCOPED_TRACE(s.command);
      seen.clear();
      ShowWindow(hwnd, s.command);
      std::vector<Seen> sizes;
      for (const Seen& m : seen)
        if (m.msg == WM_SIZE) sizes.push_back(m);
      // One command gives exactly one WM_SIZE, even when minimising to 0 x 0. The assertion also
      // guards the sizes[0] reads below.
      ASSERT_EQ(sizes.size(), 1u);
      EXPECT_EQ(sizes[0].wParam, s.kind);
      EXPECT_EQ(LOWORD(sizes[0].lParam), s.width);
      EXPECT_EQ(HIWORD(sizes[0].lParam), s.height);
      RECT client;
      // The client rectangle must agree with the message; 1057 is 1080 less the 23 of the caption.
      ASSERT_TRUE(GetClientRect(hwnd, &client));
      EXPECT_EQ(client.right, s.width);
      EXPECT_EQ(client.bottom, s.height);
    }
  }
}

TEST_F(Windows, DefaultProcedureDestroysOnCloseAndAnswersZeroOtherwise) {
  ASSERT_NE(Register(), 0);
  HWND hwnd = Create();
  for (UINT msg : {WM_USER, WM_KEYDOWN, WM_SIZE, WM_TIMER, WM_LBUTTONDOWN, WM_COMMAND, WM_ENTERSIZEMOVE})
    EXPECT_EQ(DefWindowProcA(hwnd, msg, 1, 2), 0) << msg;
  EXPECT_TRUE(IsWindow(hwnd));
  seen.clear();
  // SendMessageA returns after the procedure has finished, so the window is already gone at the
  // next line.
  EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(Messages({WM_ACTIVATE, WM_KILLFOCUS}), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(Windows, DestroyWindowSendsDestroyWhileTheWindowStillExists) {
  ASSERT_NE(Register(), 0);
  HWND hwnd = Create();
  ShowWindow(hwnd, SW_SHOWNORMAL);
  // This message is never fetched; the last check uses it to see that destruction empties the
  // queue of it.
  PostMessageA(hwnd, WM_USER, 0, 0);
  BOOL rectDuringDestroy = FALSE;
  hook = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
    RECT r;
    // The handle has to stay usable during WM_DESTROY, so that a procedure can still query its
    // window while cleaning up.
    if (msg == WM_DESTROY) rectDuringDestroy = GetClientRect(h, &r);
    return false;
  };
  seen.clear();
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_TRUE(rectDuringDestroy);
  // An active window with the focus loses both before it goes.
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_ACTIVATE, WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}));
  RECT r;
  // From here on the handle is stale: calls on it fail with an error, and a second DestroyWindow
  // returns false.
  EXPECT_FALSE(GetClientRect(hwnd, &r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(GetClientRect(nullptr, &r));
  EXPECT_FALSE(DestroyWindow(hwnd));
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // its posted message went with it
}

TEST_F(Windows, ChildrenGoBetweenTheirParentsDestroyAndNcDestroy) {
  ASSERT_NE(Register(), 0);
  HWND parent = Create();
  HWND child = CreateWindowExA(0, "TestWindow", "", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  seen.clear();
  DestroyWindow(parent);
  std::vector<std::pair<HWND, UINT>> order;
  // Handles are kept beside the messages, because the order between the two windows is the point
  // and Messages() gives message numbers only.
  for (const Seen& s : seen)
    if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) order.push_back({s.hwnd, s.msg});
  // The parent hears WM_DESTROY while its child still exists, and its own WM_NCDESTROY comes last,
  // after the child has gone completely.
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{
                       {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}}));
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(Windows, UpdateWindowPaintsAndTheDefaultProcedureValidates) {
  ASSERT_NE(Register(), 0);
  HWND hwnd = Create();
  ShowWindow(hwnd, SW_SHOWNORMAL);
  seen.clear();
  // UpdateWindow sends WM_PAINT straight to the procedure, without the queue.
  UpdateWindow(hwnd);
  EXPECT_EQ(Messages(), std::vector<UINT>{WM_PAINT});
  seen.clear();
  // The first paint validated the window, so this call has nothing to send and nothing waits in
  // the queue.
  UpdateWindow(hwnd);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(seen.empty());
  // An invalidated window gets WM_PAINT from the queue, once.
  InvalidateRect(hwnd, nullptr, FALSE);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  // Removing WM_PAINT from the queue does not validate the window. Dispatching it does, through
  // the default procedure; without this step the next peek would find it again.
  DispatchMessageA(&m);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Windows, RedrawStylesRepaintOnEverySizeChange) {
  ASSERT_NE(Register("Plain"), 0);
  ASSERT_NE(Register("Redraw", CS_HREDRAW | CS_VREDRAW), 0);
  for (const char* cls : {"Plain", "Redraw"}) {
    SCOPED_TRACE(cls);
    HWND hwnd = Create(656, 539, cls);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    // This uses up the paint owed from showing, so a WM_PAINT found later must come from the
    // resize.
    UpdateWindow(hwnd);
    // The client area shrinks from 640 x 500 to 440 x 300, so no new area is uncovered and only
    // the class styles can ask for a repaint.
    MoveWindow(hwnd, 0, 0, 456, 339, FALSE);  // smaller: nothing new to show
    MSG m;
    // The filter on this window keeps the one from the earlier pass, which still exists, out of
    // the answer.
    bool painted = PeekMessageA(&m, hwnd, WM_PAINT, WM_PAINT, PM_NOREMOVE);
    EXPECT_EQ(painted, std::string(cls) == "Redraw");
  }
}

TEST_F(Windows, CaptureMovesAndIsReleasedWithNotice) {
  ASSERT_NE(Register(), 0);
  HWND a = Create();
  HWND b = Create();
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  seen.clear();
  // SetCapture returns the previous holder, and it is that window, not the new one, that gets
  // WM_CAPTURECHANGED.
  EXPECT_EQ(SetCapture(b), a);
  ASSERT_EQ(Messages(), std::vector<UINT>{WM_CAPTURECHANGED});
  EXPECT_EQ(seen[0].hwnd, a);
  seen.clear();
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_EQ(Messages(), std::vector<UINT>{WM_CAPTURECHANGED});
  EXPECT_EQ(seen[0].hwnd, b);
  // Destroying the holder must also drop the capture, or GetCapture would return a dead handle.
  SetCapture(a);
  DestroyWindow(a);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Windows, TextGoesThroughTheProcedure) {
  ASSERT_NE(Register(), 0);
  HWND hwnd = Create();
  EXPECT_TRUE(SetWindowTextA(hwnd, "Vok\x83T\x83\x93\x83v\x83\x8b"));
  char buffer[8];
  // The text is 11 bytes long; a buffer of 8 takes 7 of them and the terminating zero, which the
  // returned length leaves out.
  EXPECT_EQ(GetWindowTextA(hwnd, buffer, sizeof(buffer)), 7);  // cut to the buffer
  EXPECT_STREQ(buffer, "Vok\x83T\x83\x93");
  // Loading the same system cursor twice gives the same handle; an identifier the platform does
  // not know gives null.
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(5)), nullptr);
}

}  // namespace
