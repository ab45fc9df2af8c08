// Interface identifiers of the D3DX objects and their comparison.
#ifndef VOK_D3DX8_GUIDS_H
#define VOK_D3DX8_GUIDS_H

#include <windows.h>

#include <cstring>

namespace vok::d3dx {

inline bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_GUIDS_H
