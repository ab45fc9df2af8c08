// Names and printed forms of the values that appear in the call trace.
#ifndef VOK_D3D8_TRACE_NAMES_H
#define VOK_D3D8_TRACE_NAMES_H

#include <d3d8.h>

#include <string>

namespace vokd3d8::names {

// Declares the converters from API values to trace text; each returns a new string, and the ones
// taking a pointer also accept null.
std::string Result(HRESULT hr);
std::string RenderState(DWORD state);
// Needs the state as well as the value, because the same bits may be a float, a name or a mask.
std::string RenderStateValue(DWORD state, DWORD value);
std::string StageState(DWORD type);
std::string StageStateValue(DWORD type, DWORD value);
std::string Transform(DWORD type);
std::string Format(DWORD format);
std::string Pool(DWORD pool);
std::string Primitive(DWORD type);
std::string DeviceType(DWORD type);
// Takes a real float; bits held in a DWORD must be converted first.
std::string Float(float f);
std::string Hex(DWORD value);
std::string Uint(DWORD value);
std::string Bool(BOOL value);
std::string Matrix(const D3DMATRIX* m);
std::string Light(const D3DLIGHT8* l);
std::string Material(const D3DMATERIAL8* m);
std::string Viewport(const D3DVIEWPORT8* v);
std::string Rect(const RECT* r);
std::string PresentParameters(const D3DPRESENT_PARAMETERS* p);
std::string DisplayMode(const D3DDISPLAYMODE* m);
std::string SurfaceDesc(const D3DSURFACE_DESC* d);

}  // namespace vokd3d8::names

#endif  // VOK_D3D8_TRACE_NAMES_H
