// Placeholder until the reference device is in place: no Direct3D object.
#include <d3d8.h>

extern "C" IDirect3D8* WINAPI Direct3DCreate8(UINT) { return nullptr; }
