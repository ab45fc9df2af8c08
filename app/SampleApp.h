// SampleApp.h - the application object and the program-wide statics.
//
// CSampleApp carries every operation of the viewer; they are defined in the
// subsystem folders:
//   render/    InitD3D, ResetDevice (DeviceSetup.cpp); SetClientRect,
//              SetCamera, SetupSceneState (SceneState.cpp); BeginFrame,
//              EndFrame, TimerProc, RenderFrame (FrameRender.cpp)
//   character/ ResetObject (ObjectReset.cpp); LoadCharacter, UnloadCharacter,
//              FreePartMeshes, LoadPartMeshes, LoadPartMesh, ReleasePartMesh
//              (LoadCycle.cpp, PartMeshLoad.cpp)
//   motion/    SelectMotion, AdvanceFrame (MotionStep.cpp); DrawCharacter,
//              DrawCharacterTinted, DrawPart, SetPartWorld (PoseDraw.cpp)
//   app/       WinMain (WinMain.cpp), WndProc (WndProc.cpp)
#ifndef VOK_APP_SAMPLEAPP_H
#define VOK_APP_SAMPLEAPP_H

#include <windows.h>
#include <d3d8.h>
#include <d3dx8.h>

#include <dazive.h>

#include "../character/PartMesh.h"

// Owns the Direct3D object and the device; releases the device first.
class CD3DBase {
 public:
  CD3DBase() : d3d(nullptr), device(nullptr) {}
  virtual ~CD3DBase();

  IDirect3D8* d3d;
  IDirect3DDevice8* device;
};

class CSampleApp : public CD3DBase {
 public:
  enum { kMessageSize = 1024 };

  CSampleApp();
  ~CSampleApp() override;

  // Device creation and reset.
  int InitD3D(HWND window);
  void ResetDevice();

  // View, projection and scene state.
  void SetClientRect(const RECT* rect);
  bool SetCamera(int elevation, int azimuth, int distance);
  bool SetupSceneState(BYTE cullFlag, BYTE handFlag, BYTE thirdFlag);

  // One frame.
  bool BeginFrame(D3DCOLOR clearColor);
  bool EndFrame();

  // The character record and the load cycle.
  void ResetObject(VokObject* object);
  int LoadCharacter(VokObject* object, const char* path, const char* second);
  void UnloadCharacter(VokObject* object);
  void FreePartMeshes(VokObject* object);
  bool LoadPartMeshes(VokObject* object);
  bool LoadPartMesh(const char* path, PartMesh* entry);
  void ReleasePartMesh(PartMesh* entry);

  // Motion selection and stepping.
  bool SelectMotion(VokObject* object, const char* name);
  void AdvanceFrame(VokObject* object);

  // Pose composition and drawing.
  bool DrawCharacter(VokObject* object);
  bool DrawCharacterTinted(VokObject* object, const double ambientTint[4], const double diffuseTint[4]);
  void DrawPart(PartMesh* entry, double ambientR, double ambientG, double ambientB, double ambientA, double diffuseR,
                double diffuseG, double diffuseB, double diffuseA, double keyScaleX, double keyScaleY, double keyScaleZ,
                double keyTranslationX, double keyTranslationY, double keyTranslationZ, int keyRotationX,
                int keyRotationY, int keyRotationZ, double objectScaleX, double objectScaleY, double objectScaleZ,
                double objectPositionX, double objectPositionY, double objectPositionZ, int objectRotationX,
                int objectRotationY, int objectRotationZ);
  void SetPartWorld(float keyScaleX, float keyScaleY, float keyScaleZ, float keyRotationX, float keyRotationY,
                    float keyRotationZ, float keyTranslationX, float keyTranslationY, float keyTranslationZ,
                    float objectScaleX, float objectScaleY, float objectScaleZ, float objectRotationX,
                    float objectRotationY, float objectRotationZ, float objectPositionX, float objectPositionY,
                    float objectPositionZ);

  D3DPRESENT_PARAMETERS presentParams;
  D3DXMATRIX projection;
  D3DXMATRIX view;
  D3DLIGHT8 light;
  BYTE cullMode;
  BYTE rightHanded;
  BYTE extraFlag;
  D3DXVECTOR3 eye;
  RECT clientRect;
  char message[kMessageSize];
  BOOL inSizeMove;
};

// Program-wide statics of the shell.
extern CSampleApp theApp;
extern VokObject theObject;
extern HWND mainWindow;

// Free functions of the shell and the tick.
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void CALLBACK TimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);
void RenderFrame();

// Constants shared between the entry and the window procedure.
#define VOK_CHARACTER_FILE "VokSmpl.vok"
#define VOK_TIMER_ID 10
#define VOK_TIMER_PERIOD 30

#endif  // VOK_APP_SAMPLEAPP_H
