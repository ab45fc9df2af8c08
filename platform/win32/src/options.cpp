// Parsing of the launcher's options.
#include "options.h"

#include <vok_log.h>

#include <cstdlib>
#include <cstring>

namespace vok::win32 {

// The list is built on the first call and handed out by reference afterwards. ParseOptions
// compares names with it exactly, case and suffix included: "CreateDevice:REF" passes,
// "CreateDevice" does not. The help text spells the same names by hand, so a change here needs one
// there.
const std::vector<std::string>& FailableCalls() {
  static const std::vector<std::string> names = {
      "Direct3DCreate8",     "GetAdapterDisplayMode", "CreateDevice:HAL-HW", "CreateDevice:HAL-SW",
      "CreateDevice:REF",    "SetTextureStageState",  "RegisterClassExA",    "CreateWindowExA"};
  return names;
}

const char* OptionsHelp() {
  return "Launcher options (before the program's own arguments; \"--\" ends them):\n"
         "  --headless        no window system: the client area is an image in memory, time is virtual\n"
         "  --window          a real window (SDL2); the default when a display can be opened\n"
         "  --realtime        headless only: pace timers by the clock instead of virtual time\n"
         "  --dir DIR         the working directory to start in\n"
         "  --ticks N         after N timer ticks close the main window (WM_CLOSE); 0: never.\n"
         "                    Headless runs default to 64, windows to 0\n"
         "  --capture DIR     write every frame presented to the client area as DIR/frame-NNNNN.png\n"
         "  --sheet FILE.png  write one picture with a grid of the presented frames\n"
         "  --input SCRIPT    user events at tick numbers, TICK:EVENT separated by ';', for example\n"
         "                    10:key=F2;30:size=800x600;35:drag=700x500;40:minimize;45:restore;\n"
         "                    50:maximize;55:lbutton-down;56:lbutton-up;60:close\n"
         "                    keys: Home End Left Right Up Down Insert Delete Esc Enter Space Tab\n"
         "                    F1..F12, or a virtual-key code (65, 0x41). Events come in tick order,\n"
         "                    none past the last tick\n"
         "  --trace FILE      write the Direct3D call trace to FILE\n"
         "  --log CHANNELS    diagnostics on standard error, one line per event, channels\n"
         "                    comma-separated: file (files opened and how their names resolved),\n"
         "                    dazive (character loads: file, line, column, message), d3dx (mesh and\n"
         "                    texture loads), d3d8 (devices and resets), win32 (windows, message\n"
         "                    boxes), or all. The environment's VOK_LOG does the same\n"
         "  --log-file FILE   write those lines to FILE (made anew) instead (VOK_LOG_FILE)\n"
         "  --watch           when a file of the working directory (--dir) is saved, press F3\n"
         "                    for the program (the viewer reloads its character)\n"
         "  --fail NAMES      make these platform calls fail (comma-separated): Direct3DCreate8,\n"
         "                    GetAdapterDisplayMode, CreateDevice:HAL-HW, CreateDevice:HAL-SW,\n"
         "                    CreateDevice:REF, SetTextureStageState, RegisterClassExA, CreateWindowExA\n"
         "  --help, -h        this text\n"
         "  --version         the version\n"
         "Files named by --capture, --sheet, --trace and --log-file are made with their folders;\n"
         "one that cannot be written stops the launcher before the program starts (exit 2).\n";
}

// Everything is gathered in a local Options and moved to *out only at the end, so a failed parse
// leaves *out as it was; *error is written only on failure. When an option is repeated the later
// value replaces the earlier one, while --fail adds up. --help does not end the parse, so a bad
// option after it still fails.
bool ParseOptions(int argc, const char* const* argv, Options* out, std::string* error,
                  bool programTakesArguments) {
  Options o;
  int i = 1;
  for (; i < argc; ++i) {
    // A null entry is read as an empty string, which lacks the "--" prefix and so ends the options
    // or is refused.
    std::string arg = argv[i] ? argv[i] : "";
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "-h") {
      o.help = true;
      continue;
    }
    // rfind with position 0 can match only at the start, so this is a prefix test. A single dash
    // other than "-h", such as "-x", counts as no option.
    if (arg.rfind("--", 0) != 0) {
      if (programTakesArguments) break;
      *error = "unexpected argument \"" + arg + "\": the program takes none";
      return false;
    }
    std::string name = arg;
    std::string value;
    bool inlineValue = false;
    // Only the first '=' splits, so "--input=10:key=F2" gives the name "--input" and the value
    // "10:key=F2".
    if (size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    // Rejects any '=' after a switch, even with nothing behind it: "--watch=" fails like
    // "--watch=1".
    auto flag = [&]() {
      if (inlineValue) {
        *error = name + " takes no value";
        return false;
      }
      return true;
    };
    // Without an inline value the next argument is consumed whatever it looks like: "--dir
    // --headless" starts in a directory called "--headless". Advancing i here keeps the main loop
    // from reading the value as an option.
    auto take = [&]() {
      if (inlineValue) return true;
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        *error = name + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    if (name == "--help") {
      if (!flag()) return false;
      o.help = true;
    } else if (name == "--version") {
      if (!flag()) return false;
      o.version = true;
    } else if (name == "--watch") {
      if (!flag()) return false;
      o.watch = true;
    } else if (name == "--log") {
      if (!take()) return false;
      char bad[64];
      // An empty list is refused before VokLog_CheckList runs, which leaves bad unset; the message
      // below therefore reads bad only when value is not empty.
      if (value.empty() || !VokLog_CheckList(value.c_str(), bad, sizeof bad)) {
        *error = "--log: unknown channel \"" + std::string(value.empty() ? "" : bad) + "\" (channels: " +
                 VOK_LOG_CHANNELS + ", all)";
        return false;
      }
      o.logChannels = value;
    } else if (name == "--headless" || name == "--window") {
      if (!flag()) return false;
      o.display = name == "--headless" ? DisplayChoice::Headless : DisplayChoice::Window;
    } else if (name == "--realtime") {
      if (!flag()) return false;
      o.realtime = true;
    } else if (name == "--dir" || name == "--capture" || name == "--sheet" || name == "--trace" ||
               name == "--log-file") {
      if (!take()) return false;
      if (value.empty()) {
        *error = name + " needs a non-empty value";
        return false;
      }
      if (name == "--dir") o.dir = value;
      if (name == "--capture") o.captureDir = value;
      if (name == "--sheet") o.sheetFile = value;
      if (name == "--trace") o.traceFile = value;
      if (name == "--log-file") o.logFile = value;
    } else if (name == "--ticks") {
      if (!take()) return false;
      long long n = 0;
      // Ten characters are enough for the largest limit and keep n below 10^10, so the sum cannot
      // overflow a long long. Leading zeros count too: "0000000064" is 64, but one more zero is
      // refused.
      bool ok = !value.empty() && value.size() <= 10;
      for (char c : value) {
        if (c < '0' || c > '9') ok = false;
        else n = n * 10 + (c - '0');
      }
      if (!ok || n > 2000000000LL) {
        *error = "--ticks needs a whole number from 0 to 2000000000, not \"" + value + "\"";
        return false;
      }
      o.ticks = n;
    } else if (name == "--input") {
      if (!take()) return false;
      std::string why;
      // Only the script's form is judged here. Whether its ticks can be reached depends on the
      // effective limit, which CheckScriptAgainstTicks is given separately.
      if (!ParseInputScript(value, &o.script, &why)) {
        *error = "--input: " + why;
        return false;
      }
    } else if (name == "--fail") {
      if (!take()) return false;
      size_t pos = 0;
      // The <= lets an empty last piece through, so an empty value or a trailing comma is reported
      // as an unknown call instead of being ignored. After the last name pos becomes size + 1,
      // which ends the loop.
      while (pos <= value.size()) {
        size_t comma = value.find(',', pos);
        std::string one = value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        pos = comma == std::string::npos ? value.size() + 1 : comma + 1;
        bool known = false;
        for (const std::string& n : FailableCalls()) known = known || n == one;
        if (!known) {
          *error = "--fail: unknown call \"" + one + "\"";
          return false;
        }
        // A set, so a name given twice counts once.
        o.failNames.insert(one);
      }
    } else {
      *error = "unknown option " + name;
      return false;
    }
  }
  // Checked after the loop so that --log and --log-file may come in either order. A non-empty
  // VOK_LOG serves in place of --log.
  if (!o.logFile.empty() && o.logChannels.empty() && !(std::getenv("VOK_LOG") && *std::getenv("VOK_LOG"))) {
    *error = "--log-file needs --log CHANNELS";
    return false;
  }
  // After "--" this is the argument behind it; otherwise it is the one that stopped the loop, or
  // argc when the options used up the whole line.
  o.firstProgramArg = i;
  *out = std::move(o);
  return true;
}

// An event on the last tick itself is still accepted, because the queue hands out a tick's events
// before making that tick: with a limit of 64, tick 64 passes and 65 is refused. The first event
// in script order that lies too late is the one named.
bool CheckScriptAgainstTicks(const std::vector<ScriptEvent>& script, uint64_t tickLimit, std::string* error) {
  if (tickLimit == 0) return true;
  for (const ScriptEvent& e : script) {
    if (e.tick > tickLimit) {
      *error = "--input: event " + std::to_string(e.number) + " (\"" + e.text + "\") needs tick " +
               std::to_string(e.tick) + ", past the last tick " + std::to_string(tickLimit) +
               " (--ticks; headless runs default to 64)";
      return false;
    }
  }
  return true;
}

}  // namespace vok::win32
