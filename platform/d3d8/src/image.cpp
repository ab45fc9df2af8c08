// Allocation and the sampling copy of stored pixels.
#include "image.h"

#include "formats.h"

namespace vokd3d8 {

bool Image::Allocate(D3DFORMAT f, UINT w, UINT h, bool keepSampled) {
  sampled = keepSampled;
  const FormatInfo info = DescribeFormat(f);
  if (!info.supported || w == 0 || h == 0 || w > 16384 || h > 16384) return false;
  format = f;
  width = w;
  height = h;
  pitch = RowPitch(f, w);
  rows = RowCount(f, h);
  // Render targets are stored in whole pages (see ZeroedWords).
  storage.Assign((ByteSize() + 3) / 4, !sampled);
  if (f == D3DFMT_A8R8G8B8 || !sampled) {
    decoded.clear();
    decoded.shrink_to_fit();
  } else {
    // The buffer must have its full size before Refresh, which decodes straight into it.
    decoded.assign(static_cast<size_t>(w) * h, 0);
    Refresh();
  }
  locked = false;
  return true;
}

void Image::Refresh() { Refresh(0, height); }

void Image::Refresh(UINT top, UINT bottom) {
  // A range that is empty or runs past the height is ignored whole, not cut to fit.
  if (format == D3DFMT_A8R8G8B8 || !sampled || top >= bottom || bottom > height) return;
  if (IsDxt(format)) {
    // Blocks decode only from their first row, so top moves up while bottom stays. Rows [6, 10)
    // become top 4, block row 1 and h 6: the decode starts at the second row of blocks and
    // rewrites pixel rows 4 to 9.
    top &= ~3u;  // whole rows of blocks
    const UINT blockRow = top / 4;
    const UINT h = bottom - top;
    DecodeToArgb(format, Bytes() + static_cast<size_t>(blockRow) * pitch, pitch, width, h,
                 decoded.data() + static_cast<size_t>(top) * width);
    return;
  }
  DecodeToArgb(format, Bytes() + static_cast<size_t>(top) * pitch, pitch, width, bottom - top,
               decoded.data() + static_cast<size_t>(top) * width);
}

}  // namespace vokd3d8
