// The application object's lifetime and the program-wide statics.
#include "SampleApp.h"

CSampleApp theApp;
VokObject theObject;
HWND mainWindow;

CD3DBase::~CD3DBase() {
  if (device) {
    device->Release();
    device = nullptr;
  }
  if (d3d) {
    d3d->Release();
    d3d = nullptr;
  }
}

// Every field starts as zero bytes, as for the static instance.
CSampleApp::CSampleApp()
    : presentParams(),
      projection(),
      view(),
      light(),
      cullMode(0),
      rightHanded(0),
      extraFlag(0),
      eye(0.0f, 0.0f, 0.0f),
      clientRect(),
      message(),
      inSizeMove(0) {}

CSampleApp::~CSampleApp() {}
