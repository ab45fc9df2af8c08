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

// The same, for a source (a device) that presents the same block of its own
// pixels frame after frame. *serial holds what the source's previous call
// gave back (0 at first); when the client image still holds that present
// (the same source and serial: nothing else presented into it and it was
// not resized since), only the pixels inside changed (client coordinates;
// null for all) are copied. *serial then names this present.
BOOL VokPlatform_PresentChangesToClient(HWND hwnd, int x, int y, int width, int height, const uint32_t* pixels,
                                        int pitchBytes, const void* source, const RECT* changed,
                                        unsigned long long* serial);

// ---------------------------------------------------------------------------
// For the launcher and for tests that drive the window system in-process.
// ---------------------------------------------------------------------------

// Sets the launcher's options from argv[1..] (the same options and checks as
// the launcher; argv[0] is skipped), chooses and opens the display, and
// applies --dir, --trace, --log and --watch. Returns 0 when the program may
// start, with *firstProgramArg the index of its first own argument (may be
// null); 1 after --help or --version was printed; 2 after a message on
// standard error for a bad option or script, an output that cannot be
// written, or a display or directory that cannot be opened.
// Without a call, the window system is headless with virtual time, no tick
// limit and nothing recorded.
int VokPlatform_Configure(int argc, const char* const* argv, int* firstProgramArg);

// Ends a run: writes the --sheet picture and closes the display.
void VokPlatform_Finish(void);

// Forgets every window, class, message and timer without sending anything,
// and returns to the state before VokPlatform_Configure (for tests).
void VokPlatform_Reset(void);

// Reads the window's client image: *width and *height get its size, and when
// pixels is not null and holds at least width * height values, the
// X8R8G8B8 pixels, rows top-down. FALSE when the window does not exist or
// the buffer is too small.
BOOL VokPlatform_ReadClient(HWND hwnd, int* width, int* height, uint32_t* pixels, size_t pixelCount);

// How many timer ticks (WM_TIMER messages taken from the queue) so far.
unsigned long long VokPlatform_TickCount(void);

// True when the display is headless.
BOOL VokPlatform_IsHeadless(void);

// Replaces the message box's window with a function of the test's own (null
// restores the display's): it gets the owner, the caption and the text in
// UTF-8 and the type, and returns the button's identifier. It runs while
// the box counts as shown.
typedef int (*VokMessageBoxPresenter)(HWND owner, const char* captionUtf8, const char* textUtf8, UINT type,
                                      void* context);
void VokPlatform_SetMessageBoxPresenter(VokMessageBoxPresenter presenter, void* context);

// The launcher (in win32_main, with main): VokPlatform_Configure, then the program's WinMain with the
// instance, no previous instance, the program's own arguments joined by
// spaces (quoted when they hold a space) and SW_SHOWNORMAL, then
// VokPlatform_Finish. Returns WinMain's result, or 2 for bad options.
int VokLauncher_Main(int argc, char** argv);
}

#endif  // VOK_PLATFORM_H
