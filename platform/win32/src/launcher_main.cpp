// The process entry of a program written for the platform: the launcher
// owns main and calls the program's WinMain. Plain C on purpose: this object
// must define nothing but main and VokLauncher_Main, so that the linker only
// ever takes it for a program that has no main of its own.
#include <stdlib.h>
#include <string.h>

#include <vok_platform.h>

extern "C" int VokLauncher_Main(int argc, char** argv) {
  int first = argc;
  int rc = VokPlatform_Configure(argc, argv, &first);
  if (rc == 1) return 0;
  if (rc != 0) return 2;
  // The program's own arguments joined by spaces; one holding a space is
  // put in double quotes.
  size_t size = 1;
  for (int i = first; i < argc; ++i) size += strlen(argv[i]) + 3;
  char* commandLine = static_cast<char*>(malloc(size));
  if (commandLine == nullptr) return 2;
  char* at = commandLine;
  for (int i = first; i < argc; ++i) {
    size_t n = strlen(argv[i]);
    bool quote = strchr(argv[i], ' ') != nullptr;
    if (i > first) *at++ = ' ';
    if (quote) *at++ = '"';
    memcpy(at, argv[i], n);
    at += n;
    if (quote) *at++ = '"';
  }
  *at = '\0';
  int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
  VokPlatform_Finish();
  free(commandLine);
  return result;
}

int main(int argc, char** argv) { return VokLauncher_Main(argc, argv); }
