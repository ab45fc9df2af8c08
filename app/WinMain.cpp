// Program entry, for now: the start-up sequence lands with the viewer.
#include "SampleApp.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
