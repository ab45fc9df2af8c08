// vok_platform.h - what the other platform stand-ins need of the window
// system beyond the Win32 API. Not part of the platform's interface; the
// viewer never includes it.
#ifndef VOK_PLATFORM_H
#define VOK_PLATFORM_H

#include <windows.h>

extern "C" {

// True when the launcher was asked (--fail) to make the named platform call
// fail, for example "Direct3DCreate8", "GetAdapterDisplayMode",
// "CreateDevice:HAL-HW", "CreateDevice:HAL-SW", "CreateDevice:REF",
// "SetTextureStageState", "RegisterClassExA", "CreateWindowExA".
BOOL VokPlatform_ShouldFail(const char* callName);

// The display's size, for the adapter's display mode.
void VokPlatform_GetDisplaySize(UINT* width, UINT* height);

// Copies width x height X8R8G8B8 pixels (rows pitchBytes apart) into the
// window's client area with their top-left corner at (x, y) in client
// coordinates; what falls outside the client area is clipped. One call is
// one presented frame. FALSE when the window does not exist.
BOOL VokPlatform_PresentToClient(HWND hwnd, int x, int y, int width, int height, const uint32_t* pixels,
                                 int pitchBytes);
}

#endif  // VOK_PLATFORM_H
