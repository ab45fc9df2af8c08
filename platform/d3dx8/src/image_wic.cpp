// PNG and JPEG through the platform's imaging component (WIC): each frame is
// converted to 8-bit BGRA, as the Linux build's libpng and libjpeg decoders
// deliver it. Whether a PNG carries transparency is read from its own
// chunks (an alpha colour type or a tRNS chunk), as libpng reports it.
#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <cstring>

#include "image.h"

namespace vok::d3dx {
namespace {

constexpr uint64_t kMaxDeflateRatio = 1032;

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct PngHeader {
  uint32_t width = 0, height = 0;
  int bitDepth = 0, colorType = 0;
  bool transparency = false;  // a tRNS chunk before the image data
};

// The IHDR fields and whether tRNS comes before IDAT; false when the file
// does not start as a PNG.
bool ReadPngHeader(const uint8_t* data, size_t size, PngHeader* header) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 33 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
  header->width = BigEndian32(data + 16);
  header->height = BigEndian32(data + 20);
  header->bitDepth = data[24];
  header->colorType = data[25];
  for (size_t pos = 8; pos + 12 <= size;) {
    const uint32_t length = BigEndian32(data + pos);
    const uint8_t* type = data + pos + 4;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "tRNS", 4) == 0) header->transparency = true;
    if (length > size - pos - 12) break;
    pos += 12 + static_cast<size_t>(length);
  }
  return true;
}

int PngChannels(int colorType) {
  switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

// Keeps COM initialised on this thread for one decode.
class ComScope {
 public:
  ComScope() : hr_(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // Usable when initialised here or already initialised in another mode.
  bool Ready() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT hr_;
};

template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T** Out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// Decodes the first frame of an image in the given container to BGRA.
HRESULT DecodeWithWic(const GUID& container, const uint8_t* data, size_t size, Image* out) {
  if (size == 0 || size > 0xFFFFFFFFu) return D3DXERR_INVALIDDATA;
  ComScope com;
  if (!com.Ready()) return E_FAIL;
  Com<IWICImagingFactory> factory;
  if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.Out()))))
    return E_FAIL;
  Com<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.Out())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))))
    return E_OUTOFMEMORY;
  Com<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoder(container, nullptr, decoder.Out())) ||
      FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)))
    return D3DXERR_INVALIDDATA;
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.Out()))) return D3DXERR_INVALIDDATA;
  UINT width = 0, height = 0;
  if (FAILED(frame->GetSize(&width, &height)) || !ImageSizeAllowed(width, height)) return D3DXERR_INVALIDDATA;
  Com<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.Out())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return D3DXERR_INVALIDDATA;
  if (!AllocateImage(out, width, height)) return E_OUTOFMEMORY;
  const UINT stride = width * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, reinterpret_cast<BYTE*>(out->pixels.data())))) {
    out->pixels.clear();
    return D3DXERR_INVALIDDATA;
  }
  return S_OK;
}

}  // namespace

HRESULT DecodePng(const uint8_t* data, size_t size, Image* out) {
  PngHeader header;
  if (!ReadPngHeader(data, size, &header) || !ImageSizeAllowed(header.width, header.height))
    return D3DXERR_INVALIDDATA;
  // Deflate expands at most about 1032 to 1: a file too small to hold its
  // rows is cut short or lies about its size.
  const uint64_t rowBits = uint64_t(header.width) * PngChannels(header.colorType) * header.bitDepth;
  const uint64_t rawBytes = uint64_t(header.height) * (1 + (rowBits + 7) / 8);
  if (rawBytes > uint64_t(size) * kMaxDeflateRatio) return D3DXERR_INVALIDDATA;
  const HRESULT hr = DecodeWithWic(GUID_ContainerFormatPng, data, size, out);
  if (FAILED(hr)) return hr;
  const bool alpha = (header.colorType & 4) != 0 || header.transparency;
  out->kind = D3DXIFF_PNG;
  out->alpha = alpha;
  out->format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  return S_OK;
}

HRESULT DecodeJpeg(const uint8_t* data, size_t size, Image* out) {
  const HRESULT hr = DecodeWithWic(GUID_ContainerFormatJpeg, data, size, out);
  if (FAILED(hr)) return hr;
  out->kind = D3DXIFF_JPG;
  out->alpha = false;
  out->format = D3DFMT_X8R8G8B8;
  return S_OK;
}

}  // namespace vok::d3dx
