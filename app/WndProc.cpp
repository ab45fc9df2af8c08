// The main window's procedure: size changes keep the device and the scene
// in step with the window, keys move the character or unload and reload
// it, and the window's destruction unloads it and ends the loop.
#include "SampleApp.h"

namespace {

// The procedure works on the program-wide application object, character and window handle. A size
// message stores the new back buffer dimensions in presentParams before ResetDevice runs, and then
// draws a frame. While the user drags the window frame, inSizeMove holds the reset back until the
// drag ends. The movement keys only change numbers in the character record and draw nothing
// themselves.
constexpr double kScaleStep = 0.1;
constexpr double kMoveStep = 10.0;
constexpr int kTurnStep = 5;
constexpr WORD kCloseCommand = 2;

RECT clientArea;  // the last client rectangle the window reported

void HandleSize(WPARAM kind, LPARAM size) {
  GetClientRect(mainWindow, &clientArea);
  theApp.SetClientRect(&clientArea);
  // A minimized window reports a size of 0 x 0, so that kind leaves the stored back buffer
  // dimensions alone.
  if (kind == SIZE_RESTORED || kind == SIZE_MAXIMIZED) {
    theApp.presentParams.BackBufferWidth = LOWORD(size);
    theApp.presentParams.BackBufferHeight = HIWORD(size);
    if (theApp.device && !theApp.inSizeMove) theApp.ResetDevice();
  }
  RenderFrame();
}

void HandleKey(HWND hwnd, WPARAM key) {
  switch (key) {
    case VK_ESCAPE:
    case VK_F12:
      // WM_CLOSE goes on to DefWindowProcA, which destroys the window and so leads to the
      // WM_DESTROY case.
      PostMessageA(hwnd, WM_CLOSE, 0, 0);
      break;
    case VK_END:
      theObject.scale.x -= kScaleStep;
      theObject.scale.y -= kScaleStep;
      theObject.scale.z -= kScaleStep;
      break;
    case VK_HOME:
      theObject.scale.x += kScaleStep;
      theObject.scale.y += kScaleStep;
      theObject.scale.z += kScaleStep;
      break;
    case VK_LEFT:
      theObject.position.x += kMoveStep;
      break;
    case VK_UP:
      theObject.position.z -= kMoveStep;
      break;
    case VK_RIGHT:
      theObject.position.x -= kMoveStep;
      break;
    case VK_DOWN:
      theObject.position.z += kMoveStep;
      break;
    case VK_INSERT:
      theObject.rotation.y += kTurnStep;
      break;
    case VK_DELETE:
      theObject.rotation.y -= kTurnStep;
      break;
    case VK_F2:
      theApp.UnloadCharacter(&theObject);
      break;
    case VK_F3:
      theApp.LoadCharacter(&theObject, VOK_CHARACTER_FILE, "");
      break;
    default:
      break;
  }
}

}  // namespace

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      // F2 calls this as well, so the call here may follow an earlier unload.
      theApp.UnloadCharacter(&theObject);
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      HandleSize(wParam, lParam);
      return 0;
    case WM_KEYDOWN:
      HandleKey(hwnd, wParam);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kCloseCommand) DestroyWindow(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      // With the mouse captured, the button-up message arrives even when the pointer has left the
      // window.
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP:
      ReleaseCapture();
      return 0;
    case WM_ENTERSIZEMOVE:
      theApp.inSizeMove = 1;
      return 0;
    case WM_EXITSIZEMOVE:
      theApp.inSizeMove = 0;
      // HandleSize kept the dimensions current during the drag, so one reset is enough here.
      if (theApp.device) theApp.ResetDevice();
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}
