// JPEG through libjpeg-turbo, decoded straight to BGRA. The library's fatal
// errors come back here by longjmp instead of ending the process, and its
// warnings (a truncated or corrupt stream) fail the decode too.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>

#include "image.h"

namespace vok::d3dx {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool warned;
};

[[noreturn]] void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
void OnMessage(j_common_ptr info, int level) {
  // Stray bytes before a marker are common in real files and harmless;
  // every other warning means the data is damaged or cut short.
  if (level < 0 && info->err->msg_code != JWRN_EXTRANEOUS_DATA)
    reinterpret_cast<ErrorManager*>(info->err)->warned = true;
}
void OnOutput(j_common_ptr) {}

}  // namespace

HRESULT DecodeJpeg(const uint8_t* data, size_t size, Image* out) {
  if (size == 0 || size > 0xFFFFFFFFu) return D3DXERR_INVALIDDATA;
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = OnMessage;
  errors.base.output_message = OnOutput;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return D3DXERR_INVALIDDATA;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = 512L << 20;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) std::longjmp(errors.jump, 1);
  if (!ImageSizeAllowed(info.image_width, info.image_height)) std::longjmp(errors.jump, 1);
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  if (info.output_components != 4 || info.output_width != info.image_width ||
      info.output_height != info.image_height)
    std::longjmp(errors.jump, 1);
  if (!AllocateImage(out, info.output_width, info.output_height)) std::longjmp(errors.jump, 1);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&out->pixels[static_cast<size_t>(info.output_scanline) * out->width]);
    if (jpeg_read_scanlines(&info, &row, 1) != 1) std::longjmp(errors.jump, 1);
  }
  jpeg_finish_decompress(&info);
  const bool warned = errors.warned;
  jpeg_destroy_decompress(&info);
  if (warned) return D3DXERR_INVALIDDATA;
  out->kind = D3DXIFF_JPG;
  out->alpha = false;
  out->format = D3DFMT_X8R8G8B8;
  return S_OK;
}

}  // namespace vok::d3dx
