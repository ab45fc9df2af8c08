// Debug output: there is no debugger to receive it, so it goes to standard
// error as it is.
#include <windows.h>

#include <cstdio>

extern "C" void WINAPI OutputDebugStringA(LPCSTR text) {
  if (text) std::fputs(text, stderr);
}
