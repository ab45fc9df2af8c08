// Parsing of the input script.
#include "input_script.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vok::win32 {
namespace {

std::string Lower(std::string s) {
  // The cast matters: tolower is undefined for the negative values a plain char can hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// A whole unsigned decimal number no larger than `max`.
bool ParseUnsigned(const std::string& s, unsigned long long max, unsigned long long* out) {
  // Nineteen digits always fit in 64 bits, so the sum below cannot wrap before it is compared with
  // `max`. Leading zeros count towards the nineteen.
  if (s.empty() || s.size() > 19) return false;
  unsigned long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > max) return false;
  *out = v;
  return true;
}

constexpr int kMaxSide = 16384;

// Splits at the first lower-case x, so "800x600" gives 800 and 600. Spaces, signs and "800X600"
// are refused, and the outputs are set only on success.
bool ParseSize(const std::string& s, int* w, int* h) {
  size_t x = s.find('x');
  if (x == std::string::npos) return false;
  unsigned long long a = 0, b = 0;
  if (!ParseUnsigned(s.substr(0, x), kMaxSide, &a) || !ParseUnsigned(s.substr(x + 1), kMaxSide, &b)) return false;
  if (a == 0 || b == 0) return false;
  *w = static_cast<int>(a);
  *h = static_cast<int>(b);
  return true;
}

struct NamedKey {
  const char* name;
  unsigned code;
};
// Names must be lower case here, because KeyCodeFromName lowers its input before comparing.
constexpr NamedKey kKeys[] = {
    {"home", VK_HOME},     {"end", VK_END},       {"left", VK_LEFT},     {"right", VK_RIGHT},
    {"up", VK_UP},         {"down", VK_DOWN},     {"insert", VK_INSERT}, {"delete", VK_DELETE},
    {"esc", VK_ESCAPE},    {"escape", VK_ESCAPE}, {"enter", VK_RETURN},  {"return", VK_RETURN},
    {"space", VK_SPACE},   {"tab", VK_TAB},       {"backspace", VK_BACK}, {"pageup", VK_PRIOR},
    {"pagedown", VK_NEXT}, {"f1", VK_F1},         {"f2", VK_F2},         {"f3", VK_F3},
    {"f4", VK_F4},         {"f5", VK_F5},         {"f6", VK_F6},         {"f7", VK_F7},
    {"f8", VK_F8},         {"f9", VK_F9},         {"f10", VK_F10},       {"f11", VK_F11},
    {"f12", VK_F12},
};

}  // namespace

// Tries the names first, then a number: "Home" comes from the table, "65" and "0x41" both give 65.
// A bare letter such as "A" is neither and gives 0.
unsigned KeyCodeFromName(const std::string& name) {
  std::string n = Lower(Trim(name));
  for (const NamedKey& k : kKeys)
    if (n == k.name) return k.code;
  unsigned long long v = 0;
  if (n.size() > 2 && n[0] == '0' && n[1] == 'x') {
    // At most two hex digits may follow the 0x.
    if (n.size() > 4) return 0;
    char* end = nullptr;
    errno = 0;
    v = std::strtoull(n.c_str() + 2, &end, 16);
    if (*end != '\0' || errno != 0) return 0;
  } else if (!ParseUnsigned(n, 0xFF, &v)) {
    return 0;
  }
  // Virtual-key codes are 1..254.
  return (v >= 1 && v <= 0xFE) ? static_cast<unsigned>(v) : 0;
}

// Collects the events in a local list and moves it to *out only at the end, so a malformed script
// leaves *out as it was. Parsing stops at the first faulty event.
bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>* out, std::string* error) {
  std::vector<ScriptEvent> events;
  size_t pos = 0;
  int index = 0;
  unsigned long long lastTick = 0;
  int lastNumber = 0;
  // A position one past the size marks the end. The <= lets an empty script through once, to be
  // reported as event 1 being empty, and lets the empty item after a trailing separator reach its
  // check.
  while (pos <= text.size()) {
    size_t semi = text.find(';', pos);
    std::string item = Trim(text.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos));
    pos = semi == std::string::npos ? text.size() + 1 : semi + 1;
    if (item.empty()) {
      // A trailing separator is allowed; an empty event elsewhere is not.
      if (pos > text.size() && index > 0) break;
      *error = "event " + std::to_string(index + 1) + " is empty";
      return false;
    }
    ++index;
    // Returns false so that callers can report and leave in one statement. It reads `index` after
    // the increment, so the first event is number 1.
    auto fail = [&](const std::string& why) {
      *error = "event " + std::to_string(index) + " (\"" + item + "\"): " + why;
      return false;
    };
    size_t colon = item.find(':');
    if (colon == std::string::npos) return fail("expected TICK:EVENT");
    unsigned long long tick = 0;
    if (!ParseUnsigned(Trim(item.substr(0, colon)), 1000000000ULL, &tick))
      return fail("the tick must be a whole number from 0 to 1000000000");
    std::string what = Trim(item.substr(colon + 1));
    // Only the verb is lowered; the value keeps its case for messages. The verb is not trimmed, so
    // "key =F2" is an unknown event.
    std::string verb = Lower(what.substr(0, what.find('=')));
    std::string value = what.find('=') == std::string::npos ? std::string() : what.substr(what.find('=') + 1);
    bool hasValue = what.find('=') != std::string::npos;
    // Compares the ticks as written, not the last tick a drag reaches, so an event may fall in the
    // middle of an earlier drag. Equal ticks are allowed.
    if (!events.empty() && tick < lastTick)
      return fail("its tick comes before tick " + std::to_string(lastTick) + " of event " + std::to_string(lastNumber) +
                  ": write the events in tick order");
    lastTick = tick;
    lastNumber = index;
    ScriptEvent e;
    e.tick = tick;
    e.number = index;
    e.text = item;
    if (verb == "key") {
      e.action = ScriptAction::Key;
      // A missing value arrives here as an empty string, which also gives 0 and is refused.
      e.key = KeyCodeFromName(value);
      if (e.key == 0) return fail("unknown key \"" + value + "\" (a name such as F2 or Home, or a code 1..254)");
      events.push_back(e);
    } else if (verb == "size" || verb == "drag") {
      if (!ParseSize(value, &e.width, &e.height))
        return fail("expected " + verb + "=WIDTHxHEIGHT with sides 1.." + std::to_string(kMaxSide));
      if (verb == "size") {
        e.action = ScriptAction::Size;
        events.push_back(e);
      } else {
        // One written drag becomes kDragSteps events on successive ticks: "35:drag=700x500" gives
        // DragBegin at 35, DragStep at 36 and 37, and DragEnd at 38. All share the size, number
        // and text of the written event. If "36:key=F2" follows, the sort below puts the key after
        // the step of tick 36 and before that of 37.
        for (int step = 1; step <= kDragSteps; ++step) {
          ScriptEvent s = e;
          s.tick = tick + static_cast<uint64_t>(step - 1);
          s.step = step;
          s.action = step == 1 ? ScriptAction::DragBegin
                               : (step == kDragSteps ? ScriptAction::DragEnd : ScriptAction::DragStep);
          events.push_back(s);
        }
      }
    } else {
      static const std::pair<const char*, ScriptAction> kPlain[] = {
          {"minimize", ScriptAction::Minimize}, {"restore", ScriptAction::Restore},
          {"maximize", ScriptAction::Maximize}, {"close", ScriptAction::Close},
          {"lbutton-down", ScriptAction::LButtonDown}, {"lbutton-up", ScriptAction::LButtonUp}};
      bool found = false;
      for (const auto& [name, action] : kPlain) {
        if (verb == name) {
          // Tests for the equals sign rather than a non-empty value, so "close=" is refused too.
          if (hasValue) return fail("\"" + verb + "\" takes no value");
          e.action = action;
          found = true;
        }
      }
      if (!found)
        return fail("unknown event \"" + verb +
                    "\" (key=, size=, drag=, minimize, restore, maximize, close, lbutton-down, lbutton-up)");
      events.push_back(e);
    }
  }
  // Drag steps reach past later events of the same or the next ticks.
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.tick < b.tick; });
  *out = std::move(events);
  return true;
}

}  // namespace vok::win32
