// Program entry: the window, the device, the character, the tick and the
// message loop.
#include "SampleApp.h"
#include "Texts.h"

namespace {

constexpr char kClassName[] = "DX8 Main Window";
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;
constexpr int kCameraElevation = 25;
constexpr int kCameraAzimuth = 200;
constexpr int kCameraDistance = 380;

MSG loopMessage;

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
  WNDCLASSEXA wc;
  wc.cbSize = sizeof(WNDCLASSEXA);
  wc.style = CS_CLASSDC;
  wc.lpfnWndProc = WndProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = hInstance;
  wc.hIcon = nullptr;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = kClassName;
  wc.hIconSm = nullptr;
  if (!RegisterClassExA(&wc)) return 0;

  // The outer size for a 640 x 480 client area with a menu bar; the window
  // has no menu, so its client area comes out one menu bar taller.
  RECT rect = {0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, TRUE, 0);

  mainWindow = CreateWindowExA(0, kClassName, kWindowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, hInstance, nullptr);
  // No window, nothing to show or to run in: end as for a failed class.
  if (!mainWindow) return 0;

  if (theApp.InitD3D(mainWindow) == -1) {
    MessageBoxA(mainWindow, kDeviceFailedText, kWindowTitle, MB_ICONHAND | MB_OK);
    PostMessageA(mainWindow, WM_DESTROY, 0, 0);
  } else {
    // The outer rectangle for now; the first size message brings the real one.
    theApp.SetClientRect(&rect);
    theApp.ResetObject(&theObject);
    if (theApp.LoadCharacter(&theObject, VOK_CHARACTER_FILE, "") != 0) {
      MessageBoxA(mainWindow, kLoadFailedText, kWindowTitle, MB_OK);
      PostMessageA(mainWindow, WM_DESTROY, 0, 0);
    }
    theApp.SetupSceneState(theObject.cullMode, theObject.rightHanded, theObject.extraFlag);
    theApp.SetCamera(kCameraElevation, kCameraAzimuth, kCameraDistance);
    theApp.SelectMotion(&theObject, kWalkMotionName);
  }

  SetTimer(mainWindow, VOK_TIMER_ID, VOK_TIMER_PERIOD, TimerProc);
  ShowWindow(mainWindow, nCmdShow);
  UpdateWindow(mainWindow);

  for (;;) {
    if (!PeekMessageA(&loopMessage, nullptr, 0, 0, PM_NOREMOVE)) {
      WaitMessage();
      continue;
    }
    if (!GetMessageA(&loopMessage, nullptr, 0, 0)) return static_cast<int>(loopMessage.wParam);
    TranslateMessage(&loopMessage);
    DispatchMessageA(&loopMessage);
  }
}
