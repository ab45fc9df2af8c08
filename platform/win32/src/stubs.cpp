// Placeholders that fail cleanly until the window system is in place.
#include <windows.h>

extern "C" {
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Zero is the failure value of an ATOM, so a caller that checks the registration stops before it
// tries to create a window.
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA*) { return 0; }
HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR) { return nullptr; }
BOOL WINAPI AdjustWindowRectEx(LPRECT, DWORD, BOOL, DWORD) { return FALSE; }
HWND WINAPI CreateWindowExA(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE, LPVOID) {
  return nullptr;
}
BOOL WINAPI DestroyWindow(HWND) { return FALSE; }
BOOL WINAPI ShowWindow(HWND, int) { return FALSE; }
BOOL WINAPI UpdateWindow(HWND) { return FALSE; }
BOOL WINAPI GetClientRect(HWND, LPRECT) { return FALSE; }
LRESULT WINAPI DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }
BOOL WINAPI PostMessageA(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
void WINAPI PostQuitMessage(int) {}
BOOL WINAPI PeekMessageA(LPMSG, HWND, UINT, UINT, UINT) { return FALSE; }
// Zero is also what WM_QUIT gives, so a message loop ends at its first call. A result of -1 would
// keep a loop that only tests for nonzero running for good.
BOOL WINAPI GetMessageA(LPMSG, HWND, UINT, UINT) { return 0; }
BOOL WINAPI WaitMessage() { return FALSE; }
BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }
LRESULT WINAPI DispatchMessageA(const MSG*) { return 0; }
UINT_PTR WINAPI SetTimer(HWND, UINT_PTR, UINT, TIMERPROC) { return 0; }
// IDOK reads as a box that was shown and acknowledged, so a caller reporting an error carries on;
// 0 would mean that the box itself failed.
int WINAPI MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }
HWND WINAPI SetCapture(HWND) { return nullptr; }
BOOL WINAPI ReleaseCapture() { return FALSE; }
HMODULE WINAPI GetModuleHandleA(LPCSTR) { return nullptr; }
}

#include <vok_platform.h>

extern "C" {
// FALSE means that no failure is asked for. Window creation passes its own name here and gives up
// on TRUE.
BOOL VokPlatform_ShouldFail(const char*) { return FALSE; }
// Either pointer may be null when the caller wants just one of the two sizes.
void VokPlatform_GetDisplaySize(UINT* width, UINT* height) {
  if (width) *width = 1920;
  if (height) *height = 1080;
}
BOOL VokPlatform_PresentToClient(HWND, int, int, int, int, const uint32_t*, int) { return FALSE; }
}
