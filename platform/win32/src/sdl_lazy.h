// SDL2 is loaded when a real window is first asked for, not with the
// program: a headless run never maps it nor the many libraries under it
// (X11, Wayland, sound), which would otherwise be most of its start-up.
// Included after <SDL.h> by the files that call SDL: each SDL function they
// call goes through a pointer looked up once, on first use.
#ifndef VOK_WIN32_SDL_LAZY_H
#define VOK_WIN32_SDL_LAZY_H

#include <SDL.h>

#include <string>

namespace vok::win32 {

// Loads SDL2 once; false with the loader's reason when it cannot be.
bool LoadSdl(std::string* why);
// The address of an SDL function, loading the library if need be; ends the
// program with a message when there is none (no SDL2, or one older than the
// build's). Callers that may run without a window system call LoadSdl first.
void* SdlFunction(const char* name);

}  // namespace vok::win32

#define VOK_SDL_LAZY(name)                                                                       \
  ([]() {                                                                                        \
    static const auto function = reinterpret_cast<decltype(&::name)>(::vok::win32::SdlFunction(#name)); \
    return function;                                                                             \
  }())

#define SDL_CaptureMouse VOK_SDL_LAZY(SDL_CaptureMouse)
#define SDL_ConvertPixels VOK_SDL_LAZY(SDL_ConvertPixels)
#define SDL_CreateRenderer VOK_SDL_LAZY(SDL_CreateRenderer)
#define SDL_CreateTexture VOK_SDL_LAZY(SDL_CreateTexture)
#define SDL_CreateWindow VOK_SDL_LAZY(SDL_CreateWindow)
#define SDL_DestroyRenderer VOK_SDL_LAZY(SDL_DestroyRenderer)
#define SDL_DestroyTexture VOK_SDL_LAZY(SDL_DestroyTexture)
#define SDL_DestroyWindow VOK_SDL_LAZY(SDL_DestroyWindow)
#define SDL_GL_GetProcAddress VOK_SDL_LAZY(SDL_GL_GetProcAddress)
#define SDL_GetDesktopDisplayMode VOK_SDL_LAZY(SDL_GetDesktopDisplayMode)
#define SDL_GetError VOK_SDL_LAZY(SDL_GetError)
#define SDL_GetModState VOK_SDL_LAZY(SDL_GetModState)
#define SDL_GetMouseState VOK_SDL_LAZY(SDL_GetMouseState)
#define SDL_GetNumRenderDrivers VOK_SDL_LAZY(SDL_GetNumRenderDrivers)
#define SDL_GetRenderDriverInfo VOK_SDL_LAZY(SDL_GetRenderDriverInfo)
#define SDL_GetRendererInfo VOK_SDL_LAZY(SDL_GetRendererInfo)
#define SDL_GetWindowFlags VOK_SDL_LAZY(SDL_GetWindowFlags)
#define SDL_GetWindowID VOK_SDL_LAZY(SDL_GetWindowID)
#define SDL_GetWindowSize VOK_SDL_LAZY(SDL_GetWindowSize)
#define SDL_GetWindowSurface VOK_SDL_LAZY(SDL_GetWindowSurface)
#define SDL_HideWindow VOK_SDL_LAZY(SDL_HideWindow)
#define SDL_InitSubSystem VOK_SDL_LAZY(SDL_InitSubSystem)
#define SDL_IntersectRect VOK_SDL_LAZY(SDL_IntersectRect)
#define SDL_LockSurface VOK_SDL_LAZY(SDL_LockSurface)
#define SDL_MaximizeWindow VOK_SDL_LAZY(SDL_MaximizeWindow)
#define SDL_MinimizeWindow VOK_SDL_LAZY(SDL_MinimizeWindow)
#define SDL_PollEvent VOK_SDL_LAZY(SDL_PollEvent)
#define SDL_PushEvent VOK_SDL_LAZY(SDL_PushEvent)
#define SDL_Quit VOK_SDL_LAZY(SDL_Quit)
#define SDL_QuitSubSystem VOK_SDL_LAZY(SDL_QuitSubSystem)
#define SDL_RenderClear VOK_SDL_LAZY(SDL_RenderClear)
#define SDL_RenderCopy VOK_SDL_LAZY(SDL_RenderCopy)
#define SDL_RenderPresent VOK_SDL_LAZY(SDL_RenderPresent)
#define SDL_RestoreWindow VOK_SDL_LAZY(SDL_RestoreWindow)
#define SDL_SetHint VOK_SDL_LAZY(SDL_SetHint)
#define SDL_SetHintWithPriority VOK_SDL_LAZY(SDL_SetHintWithPriority)
#define SDL_SetRenderDrawColor VOK_SDL_LAZY(SDL_SetRenderDrawColor)
#define SDL_SetTextureBlendMode VOK_SDL_LAZY(SDL_SetTextureBlendMode)
#define SDL_SetTextureScaleMode VOK_SDL_LAZY(SDL_SetTextureScaleMode)
#define SDL_SetWindowSize VOK_SDL_LAZY(SDL_SetWindowSize)
#define SDL_SetWindowTitle VOK_SDL_LAZY(SDL_SetWindowTitle)
#define SDL_ShowMessageBox VOK_SDL_LAZY(SDL_ShowMessageBox)
#define SDL_ShowWindow VOK_SDL_LAZY(SDL_ShowWindow)
#define SDL_UnlockSurface VOK_SDL_LAZY(SDL_UnlockSurface)
#define SDL_UpdateTexture VOK_SDL_LAZY(SDL_UpdateTexture)
#define SDL_UpdateWindowSurface VOK_SDL_LAZY(SDL_UpdateWindowSurface)
#define SDL_UpdateWindowSurfaceRects VOK_SDL_LAZY(SDL_UpdateWindowSurfaceRects)
#define SDL_WaitEvent VOK_SDL_LAZY(SDL_WaitEvent)
#define SDL_WaitEventTimeout VOK_SDL_LAZY(SDL_WaitEventTimeout)

#endif  // VOK_WIN32_SDL_LAZY_H
