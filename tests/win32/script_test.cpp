// Input scripts and the tick limit, in-process: events at tick N come just
// before tick N is dispatched.
#include "recorder.h"

namespace {

// Plays an input script against a small window and compares the order of what happened as one line
// of text. Run fills the record shared with the base fixture, and Timeline turns it into that
// text, so a test calls them in this order.
class Script : public Win32Test {
 protected:
  // Dispatching a timer message that has a callback calls the callback and not the window
  // procedure, so the tick has to add itself to the record. Sharing one list with the messages is
  // what keeps their relative order.
  static void CALLBACK Tick(HWND hwnd, UINT, UINT_PTR id, DWORD) { seen.push_back({hwnd, kTick, id, 0}); }
  static constexpr UINT kTick = 0xFFFF;  // a timer callback, in the record

  // The viewer's shape: a window with timer 10 at 30 ms; WM_DESTROY posts
  // the quit message. Runs the loop to its end.
  int Run(std::vector<const char*> args) {
    // -100 cannot be mistaken for a result of RunLoop here, which is the quit code 0 or -1 at its
    // limit.
    if (Configure(std::move(args)) != 0) return -100;
    EXPECT_NE(Register(), 0);
    // Returning false lets DefWindowProcA act too: it answers WM_CLOSE by destroying the window,
    // and the WM_DESTROY that follows posts the quit message that ends the loop.
    hook = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
      if (msg == WM_DESTROY) PostQuitMessage(0);
      if (msg == WM_KEYDOWN && wParam == VK_F5) PostMessageA(hwnd, WM_USER, 0, 0);
      return false;
    };
    HWND hwnd = Create();
    SetTimer(hwnd, 10, 30, Tick);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    // Creating and showing the window has already recorded messages; dropping them makes the
    // timeline start with the loop.
    seen.clear();
    return RunLoop();
  }

  // What came between ticks, as text: "T" for a tick, other messages by
  // name, sizes with their kind and size.
  static std::string Timeline() {
    std::string out;
    for (const Seen& s : seen) {
      std::string item;
      switch (s.msg) {
        case kTick: item = "T"; break;
        case WM_KEYDOWN: item = "down" + std::to_string(s.wParam); break;
        case WM_KEYUP: item = "up" + std::to_string(s.wParam); break;
        // wParam is the kind of size: 0 restored, 1 minimized, 2 maximized. A maximized window
        // thus reads size2:1920x1057.
        case WM_SIZE:
          item = "size" + std::to_string(s.wParam) + ":" + std::to_string(LOWORD(s.lParam)) + "x" +
                 std::to_string(HIWORD(s.lParam));
          break;
        case WM_ENTERSIZEMOVE: item = "enter"; break;
        case WM_EXITSIZEMOVE: item = "exit"; break;
        case WM_CLOSE: item = "close"; break;
        case WM_DESTROY: item = "destroy"; break;
        case WM_LBUTTONDOWN: item = "ldown"; break;
        case WM_LBUTTONUP: item = "lup"; break;
        case WM_USER: item = "user"; break;
        case WM_CHAR: item = "char" + std::to_string(s.wParam); break;
        // This continues the outer loop, so other messages, such as painting, leave neither text
        // nor a stray space.
        default: continue;
      }
      out += (out.empty() ? "" : " ") + item;
    }
    return out;
  }
};

TEST_F(Script, EventsComeJustBeforeTheirTick) {
  // Each key event makes a press and a release, both before the tick: F2 is 113 and Home is 36.
  // Neither yields a character, and tick 4 has no event of its own.
  EXPECT_EQ(Run({"--headless", "--ticks", "4", "--input", "1:lbutton-down;2:lbutton-up;3:key=F2;3:key=Home"}), 0);
  EXPECT_EQ(Timeline(), "ldown T lup T down113 up113 down36 up36 T T close destroy");
}

TEST_F(Script, PostedMessagesGoBeforeInputThatCameEarlier) {
  // F5's handler posts WM_USER; TranslateMessage posts WM_CHAR for Space. Both
  // come before the key releases and keys already waiting, as on the platform.
  EXPECT_EQ(Run({"--headless", "--ticks", "1", "--input", "1:key=F5;1:key=Space"}), 0);
  EXPECT_EQ(Timeline(), "down116 user up116 down32 char32 up32 T close destroy");
}

TEST_F(Script, TickLimitClosesTheMainWindowAsAUserWould) {
  // The limit leads to WM_CLOSE after the fifth tick, and the usual close, destroy and quit chain
  // gives exit code 0.
  EXPECT_EQ(Run({"--headless", "--ticks", "5"}), 0);
  EXPECT_EQ(Timeline(), "T T T T T close destroy");
  EXPECT_EQ(VokPlatform_TickCount(), 5u);
  EXPECT_EQ(GetTickCount(), 150u);  // five 30 ms periods of virtual time
}

TEST_F(Script, HeadlessRunsEndByThemselvesAfter64Ticks) {
  // Without a limit of its own the loop would go on until RunLoop gave up and returned -1.
  EXPECT_EQ(Run({"--headless"}), 0);
  EXPECT_EQ(VokPlatform_TickCount(), 64u);
}

TEST_F(Script, DragIsFramedAndSpreadOverFourTicks) {
  // Each step takes 50 off both sides, as (640 - 440) / 4 = 50 and (500 - 300) / 4 = 50. The steps
  // come before ticks 2, 3, 4 and 5, and the exit message follows the last size before tick 5.
  EXPECT_EQ(Run({"--headless", "--ticks", "6", "--input", "2:drag=440x300"}), 0);
  // From 640 x 500 to 440 x 300 in four equal steps, with ticks between.
  EXPECT_EQ(Timeline(),
            "T enter size0:590x450 T size0:540x400 T size0:490x350 T size0:440x300 exit T T close destroy");
}

TEST_F(Script, SizeMinimizeRestoreAndMaximizeSendTheirKinds) {
  // Restore must bring back 800 x 600, not the 640 x 500 the window was created with. The close
  // comes before tick 5, so four ticks are recorded. A plain size event has no enter and exit
  // messages, unlike a drag.
  EXPECT_EQ(Run({"--headless", "--ticks", "5", "--input", "1:size=800x600;2:minimize;3:restore;4:maximize;5:close"}),
            0);
  EXPECT_EQ(Timeline(),
            "size0:800x600 T size1:0x0 T size0:800x600 T size2:1920x1057 T close destroy");
}

TEST_F(Script, ConfigureRefusesBadOptionsAndScriptsWithAMessage) {
  struct Case {
    std::vector<const char*> args;
    const char* message;
  };
  // Events are numbered from 1 and an empty one counts. A drag needs its start tick and three
  // more, so one at 18 ends at 21 and does not fit a limit of 20. With no --ticks, a headless run
  // is checked against 64.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--ticks"}, "--ticks needs a value"},
      {{"--ticks", "ten"}, "--ticks needs a whole number"},
      {{"--ticks", "-1"}, "--ticks needs a whole number"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--fail", "CreateDevice"}, "--fail: unknown call \"CreateDevice\""},
      {{"--input", ""}, "event 1 is empty"},
      {{"--input", "10"}, "event 1 (\"10\"): expected TICK:EVENT"},
      {{"--input", "x:close"}, "the tick must be a whole number"},
      {{"--input", "10:key=F2;;20:close"}, "event 2 is empty"},
      {{"--input", "10:key=Nope"}, "unknown key \"Nope\""},
      {{"--input", "10:key=0"}, "unknown key \"0\""},
      {{"--input", "10:key=300"}, "unknown key \"300\""},
      {{"--input", "10:size=800"}, "expected size=WIDTHxHEIGHT"},
      {{"--input", "10:size=0x600"}, "expected size=WIDTHxHEIGHT"},
      {{"--input", "10:drag=99999x10"}, "expected drag=WIDTHxHEIGHT"},
      {{"--input", "10:close=now"}, "\"close\" takes no value"},
      {{"--input", "10:jump"}, "unknown event \"jump\""},
      {{"--dir", "/nonexistent/vok"}, "--dir /nonexistent/vok: cannot change to it"},
      // Events in tick order only, and none that the run never reaches.
      {{"--input", "10:key=F2;20:key=F3;15:close"}, "event 3 (\"15:close\"): its tick comes before tick 20 of event 2"},
      {{"--headless", "--ticks", "20", "--input", "20:key=F2;21:close"}, "event 2 (\"21:close\") needs tick 21"},
      {{"--headless", "--ticks", "20", "--input", "18:drag=700x500"}, "event 1 (\"18:drag=700x500\") needs tick 21"},
      {{"--headless", "--input", "65:close"}, "past the last tick 64"},
      {{"stray"}, "unexpected argument \"stray\""},
      {{"--log", "d3dx,bogus"}, "--log: unknown channel \"bogus\""},
      {{"--log-file", "/tmp/x.log"}, "--log-file needs --log"},
      {{"--sheet", "/proc/vok/keys.png"}, "--sheet /proc/vok/keys.png: cannot make the folder /proc/vok"},
      {{"--trace", "/proc/version/trace.txt"}, "--trace /proc/version/trace.txt: cannot make the folder /proc/version"},
      {{"--log", "all", "--log-file", "/tmp"}, "--log-file /tmp: it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ::testing::internal::CaptureStderr();
    // The results of Configure are 0 to go on, 1 after help and 2 for a refusal.
    EXPECT_EQ(Configure(c.args), 2);
    std::string err = ::testing::internal::GetCapturedStderr();
    // A part of the text is enough, so the words around it may change.
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST_F(Script, ConfigureAcceptsTheDocumentedForms) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Configure({"--help"}), 1);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("--input SCRIPT"), std::string::npos);
  int first = 0;
  // The last event sits exactly on the limit of 62, which is allowed, and so is one closing
  // semicolon. Key codes may be hexadecimal or decimal: 0x41 and 65 are the same key. The drag at
  // 35 ends at 38, before the minimize at 40.
  const char* script =
      "10:key=F2;20:key=0x41;30:size=800x600;35:drag=700x500;40:minimize;45:restore;"
      "50:maximize;60:close;61:key=esc;62:key=65;";
  const char* argv[] = {"prog", "--headless", "--ticks=62", "--fail", "Direct3DCreate8,CreateDevice:REF",
                        "--input", script, "--", "--not-ours", "x"};
  // Called directly because the helper Configure passes no place for the index of the first
  // argument left over.
  ASSERT_EQ(VokPlatform_Configure(static_cast<int>(std::size(argv)), argv, &first), 0);
  EXPECT_EQ(first, 8);  // after "--"
  EXPECT_TRUE(VokPlatform_ShouldFail("Direct3DCreate8"));
  EXPECT_TRUE(VokPlatform_ShouldFail("CreateDevice:REF"));
  // Listing CreateDevice:REF must not make another variant of the call fail.
  EXPECT_FALSE(VokPlatform_ShouldFail("CreateDevice:HAL-HW"));
  EXPECT_TRUE(VokPlatform_IsHeadless());
}

TEST_F(Script, TraceSetsTheEnvironmentForTheDirect3DStandIn) {
  // A value inherited from the shell could otherwise let the checks pass.
  unsetenv("VOK_D3D8_TRACE");
  ASSERT_EQ(Configure({"--headless", "--trace", "/tmp/vok-trace.txt"}), 0);
  ASSERT_NE(getenv("VOK_D3D8_TRACE"), nullptr);
  EXPECT_STREQ(getenv("VOK_D3D8_TRACE"), "/tmp/vok-trace.txt");
  // The environment belongs to the whole process, so the variable is removed for the tests that
  // follow.
  unsetenv("VOK_D3D8_TRACE");
}

TEST_F(Script, FailingRegisterClassOnRequest) {
  ASSERT_EQ(Configure({"--headless", "--fail", "RegisterClassExA"}), 0);
  // 0 is how RegisterClassExA reports failure. Other tests need Register to succeed, so the
  // request must not outlive this one.
  EXPECT_EQ(Register(), 0);
}

}  // namespace
