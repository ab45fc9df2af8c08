// The file layer's error codes, as the platform's DirectX file reader
// reports them (facility 0x876, codes from 850).
#ifndef VOK_D3DX8_X_ERRORS_H
#define VOK_D3DX8_X_ERRORS_H

#include <d3dx8mesh.h>

#define DXFILEERR_BADALLOC MAKE_DDHRESULT(854)
#define DXFILEERR_FILENOTFOUND MAKE_DDHRESULT(857)
#define DXFILEERR_BADFILETYPE MAKE_DDHRESULT(861)
#define DXFILEERR_BADFILEVERSION MAKE_DDHRESULT(862)
#define DXFILEERR_BADFILEFLOATSIZE MAKE_DDHRESULT(863)
#define DXFILEERR_BADFILECOMPRESSIONTYPE MAKE_DDHRESULT(864)
#define DXFILEERR_BADFILE MAKE_DDHRESULT(865)
#define DXFILEERR_PARSEERROR MAKE_DDHRESULT(866)
#define DXFILEERR_BADARRAYSIZE MAKE_DDHRESULT(868)
#define DXFILEERR_BADDATAREFERENCE MAKE_DDHRESULT(869)

namespace vok::d3dx {

// A short English name for a status the loaders return, for tools.
const char* DescribeStatus(HRESULT hr);

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_X_ERRORS_H
