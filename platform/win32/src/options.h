// The launcher's options: which display, where to start, when to stop, what
// to record and which platform calls to fail.
#ifndef VOK_WIN32_OPTIONS_H
#define VOK_WIN32_OPTIONS_H

#include <set>
#include <string>
#include <vector>

#include "input_script.h"

namespace vok::win32 {

enum class DisplayChoice { Automatic, Headless, Window };

struct Options {
  DisplayChoice display = DisplayChoice::Automatic;
  bool realtime = false;
  std::string dir;
  long long ticks = -1;  // -1: the display's default; 0: no limit
  std::string captureDir;
  std::string sheetFile;
  std::vector<ScriptEvent> script;
  std::string traceFile;
  std::set<std::string> failNames;
  std::string logChannels;  // --log: VOK_LOG's form, "d3dx,file" or "all"
  std::string logFile;
  bool watch = false;
  bool help = false;
  bool version = false;
  int firstProgramArg = 0;  // index in argv of the program's own arguments
};

// Reads the options in argv[1..]; they end at "--" or at the first argument
// that does not start with "--" ("-h" is --help). An argument before "--"
// that is not an option is the program's when `programTakesArguments`, and
// an error otherwise. False with a message in *error when an option is
// unknown, lacks its value or has a bad one.
bool ParseOptions(int argc, const char* const* argv, Options* out, std::string* error,
                  bool programTakesArguments = true);

// The --help text.
const char* OptionsHelp();

// Refuses a script event that --ticks (the effective limit; 0 for none)
// would never reach. False with a message naming the event.
bool CheckScriptAgainstTicks(const std::vector<ScriptEvent>& script, uint64_t tickLimit, std::string* error);

// The names --fail accepts.
const std::vector<std::string>& FailableCalls();

}  // namespace vok::win32

#endif  // VOK_WIN32_OPTIONS_H
