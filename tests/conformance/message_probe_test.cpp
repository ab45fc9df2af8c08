// Runs the message probe on our window system (headless) and compares its
// log with the one the same program wrote on a real implementation: the
// messages the viewer handles, the probe's own posted messages, the timer
// callbacks and the script's steps must come with the same arguments and in
// the same order. Messages the viewer leaves to DefWindowProcA may differ;
// they are listed, not judged.
#include <gtest/gtest.h>
#include <vok_platform.h>

#include <fstream>
#include <set>

#include "msgprobe.h"

namespace conformance {
namespace {

const std::string kReferenceDir = VOK_CONFORMANCE_REFERENCE_DIR;

bool Judged(const std::string& line) {
  static const std::set<std::string> handled = {
      "WM_SIZE",       "WM_KEYDOWN",       "WM_COMMAND",      "WM_LBUTTONDOWN", "WM_LBUTTONUP",
      "WM_ENTERSIZEMOVE", "WM_EXITSIZEMOVE", "WM_DESTROY",    "WM_TIMER",       "WM_CLOSE",
      "WM_QUIT",       "WM_USER+1",        "WM_USER+2",       "WM_USER+3",      "WM_USER+4"};
  const size_t space = line.find(' ');
  const std::string kind = line.substr(0, space);
  if (kind == "step" || kind == "client" || kind == "messagebox" || kind == "timerproc") return true;
  if (kind != "wndproc" && kind != "loop") return false;
  const size_t next = line.find(' ', space + 1);
  return handled.count(line.substr(space + 1, next - space - 1)) != 0;
}

std::vector<std::string> Filter(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& line : log)
    if (Judged(line)) out.push_back(line);
  return out;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += "  " + l + "\n";
  return text;
}

int AnswerOk(HWND, const char*, const char*, UINT, void*) { return IDOK; }

// The first two words of a line: where it was logged and the message.
std::string KindAndName(const std::string& line) {
  const size_t first = line.find(' ');
  return line.substr(0, line.find(' ', first == std::string::npos ? first : first + 1));
}

class MessageProbe : public testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(kReferenceDir + "/msgprobe.log");
    ASSERT_TRUE(in.good()) << "no reference log; run tools/conformance/make-references.sh";
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) reference.push_back(line);

    VokPlatform_Reset();
    VokPlatform_SetMessageBoxPresenter(AnswerOk, nullptr);
    const bool ok = RunMessageProbe(ours);
    VokPlatform_SetMessageBoxPresenter(nullptr, nullptr);
    VokPlatform_Reset();
    std::ofstream out("msgprobe-ours.log");
    for (const std::string& l : ours) out << l << "\n";
    ASSERT_TRUE(ok) << Join(ours);
  }
  std::vector<std::string> reference, ours;
};

TEST_F(MessageProbe, ViewerMessagesMatchTheReferenceLog) {
  const std::vector<std::string> want = Filter(reference), got = Filter(ours);
  EXPECT_EQ(got, want) << "reference (judged lines):\n" << Join(want) << "ours (judged lines):\n" << Join(got)
                       << "full log of ours in msgprobe-ours.log";
}

bool IsMove(const std::string& line) { return KindAndName(line) == "wndproc WM_MOVE"; }

// Ours sends fewer of the messages the platform leaves to DefWindowProcA,
// but every message ours delivers, the platform delivers too, in the same
// order: our window procedure's log is a subsequence of the platform's.
// WM_MOVE is left to the next test.
TEST_F(MessageProbe, EveryMessageOursDeliversComesInThePlatformsOrder) {
  size_t at = 0;
  for (const std::string& line : ours) {
    if (IsMove(line)) continue;
    const std::string key = KindAndName(line);
    while (at < reference.size() && KindAndName(reference[at]) != key) ++at;
    ASSERT_LT(at, reference.size()) << "\"" << line << "\" has no counterpart in order in the reference log:\n"
                                    << Join(reference);
    ++at;
  }
}

// Where WM_MOVE falls among the other messages of each step.
std::vector<std::string> MoveOrder(const std::vector<std::string>& log) {
  std::vector<std::string> order;
  std::string step;
  for (const std::string& line : log) {
    if (line.rfind("step ", 0) == 0) step = line;
    if (KindAndName(line) == "wndproc WM_SIZE" || IsMove(line)) order.push_back(step + ": " + KindAndName(line));
  }
  return order;
}

// Minimizing and restoring send WM_MOVE before WM_SIZE, the first show
// WM_SIZE first, as on the platform.
TEST_F(MessageProbe, MoveAndSizeComeInThePlatformsOrder) {
  const std::vector<std::string> want = MoveOrder(reference), got = MoveOrder(ours);
  EXPECT_EQ(got, want) << "reference:\n" << Join(want) << "ours:\n" << Join(got);
}

}  // namespace
}  // namespace conformance
