// The launcher's run of a program: options, WinMain, the end of the run.
// An object of its own: only a program with WinMain pulls it in.
#include <string>

#include <vok_platform.h>

extern "C" {

int VokLauncher_Main(int argc, char** argv) {
  int first = argc;
  int rc = VokPlatform_Configure(argc, argv, &first);
  if (rc == 1) return 0;
  if (rc != 0) return 2;
  std::string commandLine;
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += arg.find(' ') != std::string::npos ? '"' + arg + '"' : arg;
  }
  int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
  VokPlatform_Finish();
  return result;
}

}  // extern "C"
