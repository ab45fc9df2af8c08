// The message rules: sent messages at once, posted ones in order, WM_QUIT
// after them, WM_TIMER only from an empty queue and one per timer.
#include <thread>

#include "recorder.h"

namespace {

class Queue : public Win32Test {
 protected:
  // Creating the window may itself reach the window procedure, so the record is cleared last and
  // each test starts from an empty one.
  void SetUp() override {
    Win32Test::SetUp();
    ASSERT_NE(Register(), 0);
    hwnd = Create();
    ASSERT_NE(hwnd, nullptr);
    seen.clear();
  }
  // Every message the queue hands out, taken with PM_REMOVE, until it is empty.
  std::vector<MSG> Drain() {
    // The messages are collected but not dispatched, so draining runs neither a window procedure
    // nor a timer callback. PeekMessageA does not wait either: timers that are not yet due stay
    // out of the list.
    std::vector<MSG> out;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) out.push_back(m);
    return out;
  }
  HWND hwnd = nullptr;
};

std::vector<UINT> Kinds(const std::vector<MSG>& list) {
  std::vector<UINT> out;
  for (const MSG& m : list) out.push_back(m.message);
  return out;
}

struct TimerCall {
  HWND hwnd;
  UINT msg;
  UINT_PTR id;
  DWORD time;
};
// A timer callback has no context parameter, so the calls are recorded in a global that outlives
// each test; the tests that check it clear it first.
std::vector<TimerCall> timerCalls;
void CALLBACK RecordTimer(HWND hwnd, UINT msg, UINT_PTR id, DWORD time) { timerCalls.push_back({hwnd, msg, id, time}); }
// Must not be called by any test; if it were, its entry with id 999 would leave the list
// non-empty.
void CALLBACK OtherProc(HWND, UINT, UINT_PTR, DWORD) { timerCalls.push_back({nullptr, 0, 999, 0}); }

TEST_F(Queue, SentMessagesRunAtOncePostedOnesQueueInOrder) {
  PostMessageA(hwnd, WM_USER + 1, 1, 0);
  PostMessageA(hwnd, WM_USER + 2, 2, 0);
  EXPECT_EQ(SendMessageA(hwnd, WM_USER + 3, 0, 0), 0);
  ASSERT_EQ(Messages(), std::vector<UINT>{WM_USER + 3});  // before any message was taken
  EXPECT_EQ(Kinds(Drain()), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

TEST_F(Queue, QuitComesAfterThePostedMessagesAndBeforeDueTimers) {
  SetTimer(hwnd, 10, 30, RecordTimer);
  Sleep(100);  // virtual time: the timer is overdue
  PostMessageA(hwnd, WM_USER + 1, 0, 0);
  // Asked for between two posts, the quit still comes after both. GetMessageA answers 0 for it,
  // which is what ends a message loop, and the exit code 7 travels in wParam.
  PostQuitMessage(7);
  PostMessageA(hwnd, WM_USER + 2, 0, 0);
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, WM_USER + 1u);
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, WM_USER + 2u);
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 7u);
  // Once taken the quit is gone; the timer comes next.
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
}

TEST_F(Queue, QuitIsHandedOutWhateverTheFilter) {
  PostMessageA(hwnd, WM_USER + 1, 0, 0);
  PostQuitMessage(3);
  MSG m;
  // The filter admits only WM_KEYDOWN and the posted message does not match it, yet the quit is
  // handed out. The second peek shows that the message passed over is still queued.
  ASSERT_TRUE(PeekMessageA(&m, hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u);
}

TEST_F(Queue, TimerMessagesWaitForAnEmptyQueue) {
  SetTimer(hwnd, 10, 30, nullptr);
  // One full period, so the timer is already due when the message is posted, and still comes
  // second.
  Sleep(30);
  PostMessageA(hwnd, WM_USER, 0, 0);
  EXPECT_EQ(Kinds(Drain()), (std::vector<UINT>{WM_USER, WM_TIMER}));
}

TEST_F(Queue, OverdueTimerBringsOneMessageHoweverManyPeriodsPassed) {
  SetTimer(hwnd, 10, 30, nullptr);
  SetTimer(hwnd, 11, 50, nullptr);
  Sleep(1000);
  std::vector<MSG> first = Drain();
  ASSERT_EQ(first.size(), 2u);  // one per timer
  // 10 + 11 = 21 holds only if each timer fired once, whichever came first; one timer firing twice
  // would give 20 or 22.
  EXPECT_EQ(first[0].wParam + first[1].wParam, 21u);
  EXPECT_TRUE(Drain().empty());
  // The timers keep their phase: timer 10 is next due at 1020, timer 11 at 1050.
  Sleep(20);
  // Due times stay multiples of the period: 34 x 30 = 1020, where counting anew from the late
  // delivery at 1000 would give 1030.
  std::vector<MSG> next = Drain();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].wParam, 10u);
  EXPECT_EQ(next[0].time, 1020u);
}

TEST_F(Queue, PeekWithoutRemoveLeavesTheMessage) {
  PostMessageA(hwnd, WM_USER, 5, 6);
  MSG a, b;
  ASSERT_TRUE(PeekMessageA(&a, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&b, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(a.message, b.message);
  ASSERT_TRUE(PeekMessageA(&b, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(b.wParam, 5u);
  EXPECT_EQ(b.lParam, 6);
  EXPECT_FALSE(PeekMessageA(&b, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, FiltersPickByWindowAndRange) {
  PostMessageA(nullptr, WM_USER + 1, 0, 0);  // a thread message
  PostMessageA(hwnd, WM_USER + 2, 0, 0);
  MSG m;
  // Nothing is removed by the first two peeks, so each filter chooses from the same two messages.
  // A window filter passes over the thread message although it was posted first.
  ASSERT_TRUE(PeekMessageA(&m, hwnd, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 2u);
  // The handle -1 picks only messages that belong to no window.
  ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u);
  EXPECT_EQ(m.hwnd, nullptr);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 2, WM_USER + 5, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 2u);
  // The thread message is still queued, but WM_USER + 1 lies just below the range.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER + 2, WM_USER + 5, PM_REMOVE));
}

TEST_F(Queue, ThreadMessagesReachNoWindowProcedure) {
  PostMessageA(nullptr, WM_USER, 0, 0);
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(DispatchMessageA(&m), 0);
  EXPECT_TRUE(seen.empty());
}

TEST_F(Queue, TimerCallbackGetsWindowMessageIdAndTime) {
  timerCalls.clear();
  SetTimer(hwnd, 10, 30, RecordTimer);
  MSG m;
  WaitMessage();  // moves the virtual clock to the timer
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  // The callback's address travels in lParam, and dispatching the message is what calls it.
  EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(&RecordTimer));
  DispatchMessageA(&m);
  ASSERT_EQ(timerCalls.size(), 1u);
  EXPECT_EQ(timerCalls[0].hwnd, hwnd);
  EXPECT_EQ(timerCalls[0].msg, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(timerCalls[0].id, 10u);
  EXPECT_EQ(timerCalls[0].time, 30u);
  EXPECT_TRUE(seen.empty());  // a callback timer does not go to the window procedure
}

TEST_F(Queue, TimerWithoutCallbackGoesToTheWindowProcedure) {
  SetTimer(hwnd, 4, 30, nullptr);
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  DispatchMessageA(&m);
  ASSERT_EQ(Messages(), std::vector<UINT>{WM_TIMER});
  EXPECT_EQ(seen[0].wParam, 4u);
}

TEST_F(Queue, PostedTimerMessageCannotCallAnAddressNoTimerWasSetWith) {
  timerCalls.clear();
  SetTimer(hwnd, 10, 30, RecordTimer);
  // First a real timer's id with an address it was not set with, then the right address with id
  // 11, which no timer has. Neither may be called: window, id and address have to belong to one
  // timer.
  MSG m{hwnd, WM_TIMER, 10, reinterpret_cast<LPARAM>(&OtherProc), 0, {0, 0}};
  DispatchMessageA(&m);
  m.wParam = 11;
  m.lParam = reinterpret_cast<LPARAM>(&RecordTimer);
  DispatchMessageA(&m);
  EXPECT_TRUE(timerCalls.empty());
}

TEST_F(Queue, TimerPeriodsAreKeptWithinThePlatformsLimits) {
  struct Case {
    UINT asked;
    DWORD got;
  };
  for (Case c : {Case{0, 10}, Case{1, 10}, Case{9, 10}, Case{10, 10}, Case{30, 30}, Case{0xFFFFFFFFu, 0x7FFFFFFFu}}) {
    SCOPED_TRACE(c.asked);
    // Each row starts from a clean platform, or the timer of the row before could end the wait
    // early. The reset also drops the window class, hence the new registration.
    VokPlatform_Reset();
    ASSERT_NE(Register(), 0);
    HWND w = Create();
    ASSERT_NE(SetTimer(w, 1, c.asked, nullptr), 0u);
    DWORD before = GetTickCount();
    // In virtual time the wait moves the clock straight to the next due timer, so the difference
    // in ticks is the period really used, even for the longest one.
    WaitMessage();
    EXPECT_EQ(GetTickCount() - before, c.got);
  }
}

TEST_F(Queue, ReplacingATimerRestartsItsPeriod) {
  SetTimer(hwnd, 1, 100, nullptr);
  Sleep(90);
  // Setting the same window and id again counts from now: 90 + 100 = 190, not the 100 of the first
  // call.
  SetTimer(hwnd, 1, 100, nullptr);
  WaitMessage();
  EXPECT_EQ(GetTickCount(), 190u);
}

TEST_F(Queue, TimerLivesUntilItsWindowIsDestroyed) {
  SetTimer(hwnd, 1, 30, nullptr);
  ASSERT_TRUE(DestroyWindow(hwnd));
  // Well past the 30 ms period, so a timer that had outlived its window would show up in the peek.
  Sleep(100);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(SetTimer(hwnd, 1, 30, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(KillTimer(hwnd, 1));
}

TEST_F(Queue, KillTimerStopsIt) {
  SetTimer(hwnd, 1, 30, nullptr);
  EXPECT_TRUE(KillTimer(hwnd, 1));
  Sleep(100);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, ThreadTimersGetIdentifiersOfTheirOwn) {
  // With no window the id passed in is not used; the returned one is the only way to name the
  // timer.
  UINT_PTR a = SetTimer(nullptr, 0, 30, nullptr);
  UINT_PTR b = SetTimer(nullptr, 0, 30, nullptr);
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
  Sleep(30);
  std::vector<MSG> got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].hwnd, nullptr);
}

TEST_F(Queue, VirtualTimeRunsTicksAsFastAsTheWorkAndAlike) {
  auto run = [this]() {
    // The reset puts the clock back to its start and discards the fixture's window, so both runs
    // begin alike and need a window of their own.
    VokPlatform_Reset();
    EXPECT_NE(Register(), 0);
    HWND w = Create();
    SetTimer(w, 10, 30, nullptr);
    SetTimer(w, 11, 45, nullptr);
    std::vector<std::pair<UINT_PTR, DWORD>> ticks;
    MSG m;
    // A quit (0) or an error (-1) also ends the loop; the size check after the runs then catches
    // the short list.
    while (ticks.size() < 1000 && GetMessageA(&m, nullptr, 0, 0) > 0)
      if (m.message == WM_TIMER) ticks.push_back({m.wParam, m.time});
    return ticks;
  };
  auto first = run();
  auto second = run();
  ASSERT_EQ(first.size(), 1000u);
  EXPECT_EQ(first, second);
  // 30 ms and 45 ms timers: 1000 ticks take 18 000 virtual milliseconds.
  EXPECT_EQ(first.back().second, 18000u);
}

TEST_F(Queue, OtherThreadsPostIntoTheWindowsQueueInOrder) {
  VokPlatform_Reset();
  ASSERT_EQ(Configure({"--headless", "--realtime"}), 0);
  ASSERT_NE(Register(), 0);
  HWND w = Create();
  // Without a timer, a headless GetMessageA that finds the queue empty closes the window instead
  // of waiting, which could happen before the other thread has posted.
  SetTimer(w, 1, 60000, nullptr);  // something to wait for, far away
  constexpr int kCount = 200;
  std::thread poster([w] {
    for (int i = 0; i < kCount; ++i) PostMessageA(w, WM_USER, static_cast<WPARAM>(i), 0);
  });
  std::vector<WPARAM> got;
  MSG m;
  while (got.size() < kCount && GetMessageA(&m, nullptr, 0, 0) > 0) {
    EXPECT_EQ(m.hwnd, w);
    if (m.message == WM_USER) got.push_back(m.wParam);
  }
  // The join has to come before the ASSERT, which may leave the test: destroying a thread that is
  // still joinable ends the whole process.
  poster.join();
  ASSERT_EQ(got.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(got[i], static_cast<WPARAM>(i));
}

TEST_F(Queue, GetMessageForOneWindowWaitsPastOtherWindowsMessages) {
  HWND other = Create();
  PostMessageA(other, WM_USER, 0, 0);
  SetTimer(hwnd, 3, 40, nullptr);
  MSG m;
  ASSERT_EQ(GetMessageA(&m, hwnd, 0, 0), TRUE);  // not stuck on the other's message
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  // The clock moved to the timer's due time, so the call really waited; the other window's message
  // stayed queued for the unfiltered peek.
  EXPECT_EQ(GetTickCount(), 40u);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, other);
}

TEST_F(Queue, HeadlessLoopWithNothingToWaitForEnds) {
  // No timer, no message: the main window is closed as a user would, then
  // the loop is told to quit, and after that GetMessageA keeps answering 0.
  ::testing::internal::CaptureStderr();
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_CLOSE));
  // The close takes effect only when dispatched: the window is gone afterwards, and the next
  // GetMessageA reports the quit.
  DispatchMessageA(&m);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("nothing left to wait for"), std::string::npos);
}

TEST_F(Queue, BadArgumentsAreRefused) {
  MSG m;
  HWND gone = hwnd;
  DestroyWindow(hwnd);
  // The answer for a bad window is -1, which counts as true, so a loop has to test for > 0 as the
  // ones above do.
  EXPECT_EQ(GetMessageA(&m, gone, 0, 0), -1);
  EXPECT_FALSE(PostMessageA(gone, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(DispatchMessageA(nullptr), 0);
}

}  // namespace
