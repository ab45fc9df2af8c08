// vok_d3d8_trace.h - the call trace of the reference device.
//
// Not part of the platform's interface: a recording layer like the API
// tracers graphics programmers use. When switched on, every call made on
// the Direct3D object, the device and the device's resources is written as
// one line, after the call returns.
//
// Switching it on:
//   - VokD3D8_SetTraceFile(path): lines are appended to that file (NULL or ""
//     stops tracing to a file);
//   - VokD3D8_SetTraceCallback(fn, user): every line is handed to fn as well
//     (NULL removes it); handy for tests;
//   - the environment variable VOK_D3D8_TRACE=path, read by Direct3DCreate8
//     and by CreateDevice when no trace file is open yet.
//
// Line format (stable; tests parse it):
//   line    := [object "."] method "(" [arg {", " arg}] ")" " = " result [" -> " out]
//   object  := absent for calls on the device, else "d3d#N", "texture#N",
//              "surface#N", "vb#N" or "ib#N" (N counts objects of the kind
//              from 1, for the life of the process)
//   arg     := a value; values never contain ", " so arguments split on it
//   result  := HRESULT name (D3D_OK, D3DERR_INVALIDCALL, E_NOTIMPL, ...) or
//              0x%08X for others, a decimal number for methods returning a
//              count (AddRef, Release, GetLevelCount...), "void" otherwise
//   out     := what the call returned through pointers: an object name
//              (the device is "device#N" there, as in CreateDevice's and
//              GetDevice's lines), a value or a record
// Values: states, formats, pools, primitive types and other enumerations by
// their platform names (D3DRS_CULLMODE, D3DCULL_CCW, D3DFMT_A8R8G8B8); an
// unknown value as a decimal number; booleans TRUE/FALSE; colours and masks
// 0x%08X (0xFF404040); floats %.9g; a matrix as "[" 16 numbers, row by row,
// separated by spaces "]"; records as "{Name=value Name=value ...}" with
// colours "(r g b a)" and vectors "(x y z)"; rectangles "{left top right
// bottom}"; null pointers NULL; memory the caller passes as "<data>".
// Examples:
//   SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW) = D3D_OK
//   SetTransform(D3DTS_WORLD, [1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]) = D3D_OK
//   CreateTexture(64, 64, 0, 0x00000000, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED) = D3D_OK -> texture#1
//   texture#1.LockRect(0, NULL, 0x00000000) = D3D_OK -> {Pitch=256}
//   Present(NULL, {0 0 640 480}, NULL, NULL) = D3D_OK
#ifndef VOK_D3D8_TRACE_H
#define VOK_D3D8_TRACE_H

#include <windows.h>

extern "C" {

// Opens (appends to) path as the trace file; NULL or "" closes it. FALSE
// when the file cannot be opened.
BOOL VokD3D8_SetTraceFile(const char* path);

typedef void (*VokD3D8_TraceCallback)(const char* line, void* user);

// Also hands every line (without its newline) to callback; NULL removes it.
void VokD3D8_SetTraceCallback(VokD3D8_TraceCallback callback, void* user);
}

#endif  // VOK_D3D8_TRACE_H
