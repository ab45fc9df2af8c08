// Names of the statuses the mesh and texture loaders return.
#include "x_errors.h"

namespace vok::d3dx {

// Maps each status to a fixed English text through one switch. The texts are string literals, so
// the returned pointer stays valid for the whole run and the caller frees nothing.
const char* DescribeStatus(HRESULT hr) {
  switch (hr) {
    case S_OK: return "ok";
    case E_FAIL: return "the file holds no usable mesh or inconsistent mesh data";
    case E_OUTOFMEMORY: return "out of memory";
    case D3DERR_INVALIDCALL: return "invalid call";
    case D3DERR_NOTAVAILABLE: return "format not available on the device";
    case D3DXERR_INVALIDDATA: return "invalid data";
    case DXFILEERR_BADALLOC: return "allocation failed";
    case DXFILEERR_FILENOTFOUND: return "file not found";
    case DXFILEERR_BADFILETYPE: return "not a DirectX .x file (bad magic or format)";
    case DXFILEERR_BADFILEVERSION: return "unsupported .x file version";
    case DXFILEERR_BADFILEFLOATSIZE: return "unsupported float size";
    case DXFILEERR_BADFILECOMPRESSIONTYPE: return "bad compressed data";
    case DXFILEERR_BADFILE: return "bad or truncated file";
    case DXFILEERR_PARSEERROR: return "parse error";
    case DXFILEERR_BADARRAYSIZE: return "array size exceeds the file";
    case DXFILEERR_BADDATAREFERENCE: return "reference to an unknown object";
    // Every status not listed above ends here, successes other than S_OK included: S_FALSE gives
    // "error". The result is therefore never null.
    default: return "error";
  }
}

}  // namespace vok::d3dx
