// The launcher: the process entry belongs to the platform, which calls the
// program's WinMain with the instance, no previous instance, the rest of the
// command line and the show command.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
