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
  bool help = false;
  int firstProgramArg = 0;  // index in argv of the program's own arguments
};

// Reads the options in argv[1..]; they end at "--" or at the first argument
// that does not start with "--". False with a message in *error when one is
// unknown, lacks its value or has a bad one.
bool ParseOptions(int argc, const char* const* argv, Options* out, std::string* error);

// The --help text.
const char* OptionsHelp();

// The names --fail accepts.
const std::vector<std::string>& FailableCalls();

}  // namespace vok::win32

#endif  // VOK_WIN32_OPTIONS_H
