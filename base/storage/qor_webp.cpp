/*
 * Converts bitmaps to WebP and back through libwebp. The Encode overloads all end in the one that
 * packs pixels into a memory buffer: the path forms write that buffer to a file, and the handle
 * forms first copy the pixels out of the HBITMAP. Decoding runs the other way, through the
 * DecodePixels overload for memory, and the Decode forms turn its pixels into a new HBITMAP. No
 * state is kept between calls.
 */
#include "base/storage/qor_webp.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/file/file.h"
#include "platform/file/read_whole_file.h"
#include "platform/gdi/bitmaps.h"

namespace qor_base {

bool QorWebp::Encode(const gdi::Bitmap* bitmap, char*& out, int& size) {
  out = nullptr;
  size = 0;
  if (!bitmap || bitmap->empty()) return false;
  const int w = bitmap->width(), h = bitmap->height();
  // Rows are packed without padding, which is why the import below is given a stride of w * 3. The
  // cast makes the whole product size_t, so it cannot overflow int.
  std::vector<uint8_t> bgr(static_cast<size_t>(w) * h * 3);
  uint8_t* d = bgr.data();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = bitmap->row(y);
    for (int x = 0; x < w; ++x, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  WebPConfig config;
  if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, 75.0f) || !WebPValidateConfig(&config)) return false;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return false;
  picture.width = w;
  picture.height = h;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  bool ok = false;
  if (WebPPictureImportBGR(&picture, bgr.data(), w * 3)) {
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    // The size is handed out as an int, so larger results are refused; the limit also leaves room
    // for the extra byte.
    if (WebPEncode(&config, &picture) && writer.size > 0 && writer.size < 0x7fffffff) {
      // The zero byte after the data is not counted in `size`. The array form of new matters,
      // because Free uses delete[].
      out = new char[writer.size + 1];
      std::memcpy(out, writer.mem, writer.size);
      out[writer.size] = 0;
      size = static_cast<int>(writer.size);
      ok = true;
    }
  }
  // Reached after a failed import or encode as well, since both objects may hold memory by then.
  WebPMemoryWriterClear(&writer);
  WebPPictureFree(&picture);
  return ok;
}

bool QorWebp::Encode(const gdi::Bitmap* bitmap, const char* path) {
  if (!path || !*path) return false;
  char* data = nullptr;
  int size = 0;
  // Encoding comes before the file is opened, so a bitmap that cannot be encoded leaves an
  // existing file untouched.
  if (!Encode(bitmap, data, size)) return false;
  win::File file;
  win::DWORD written = 0;
  bool ok = file.Open(path, win::GENERIC_WRITE, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                      win::CREATE_ALWAYS) &&
            file.Write(data, static_cast<win::DWORD>(size), &written);
  file.Close();
  Free(data);
  return ok;
}

std::unique_ptr<gdi::Bitmap> QorWebp::DecodePixels(const char* data, int size) {
  if (!data || size <= 0) return nullptr;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return nullptr;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
  // The header is read first because the output layout, 4 or 3 bytes a pixel, must be chosen
  // before decoding.
  if (WebPGetFeatures(bytes, size, &config.input) != VP8_STATUS_OK) return nullptr;
  const bool alpha = config.input.has_alpha != 0;
  config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
  if (WebPDecode(bytes, size, &config) != VP8_STATUS_OK) {
    WebPFreeDecBuffer(&config.output);
    return nullptr;
  }
  const WebPRGBABuffer& rgba = config.output.u.RGBA;
  const int w = config.output.width, h = config.output.height;
  const int step = alpha ? 4 : 3;
  auto bitmap = std::make_unique<gdi::Bitmap>(w, h);
  for (int y = 0; y < h && !bitmap->empty(); ++y) {
    // Rows are found by the decoder's stride, which need not equal w * step.
    const uint8_t* s = rgba.rgba + static_cast<size_t>(y) * rgba.stride;
    uint8_t* d = bitmap->row(y);
    for (int x = 0; x < w; ++x, s += step, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = 0;
    }
  }
  // The decoder's buffer is released before the test for an empty bitmap, so that path does not
  // leak it.
  WebPFreeDecBuffer(&config.output);
  if (bitmap->empty()) return nullptr;
  return bitmap;
}

std::unique_ptr<gdi::Bitmap> QorWebp::DecodePixels(const char* path) {
  if (!path || !*path) return nullptr;
  // The decoder takes at most INT_MAX bytes.
  std::string data;
  if (!qor_platform::ReadWholeFile(path, &data, 0x7fffffff) || data.empty()) return nullptr;
  return DecodePixels(data.data(), static_cast<int>(data.size()));
}

void QorWebp::Free(const char* buffer) { delete[] buffer; }

bool QorWebp::Encode(gdi::HBITMAP bitmap, char*& out, int& size) {
  // Cleared here too, because a failed pixel copy returns before the inner Encode can do it.
  out = nullptr;
  size = 0;
  gdi::Bitmap pixels(0, 0);
  if (!qor_platform::CopyBitmapPixels(bitmap, &pixels)) return false;
  return Encode(&pixels, out, size);
}

bool QorWebp::Encode(gdi::HBITMAP bitmap, const char* path) {
  gdi::Bitmap pixels(0, 0);
  if (!qor_platform::CopyBitmapPixels(bitmap, &pixels)) return false;
  return Encode(&pixels, path);
}

gdi::HBITMAP QorWebp::Decode(const char* data, int size) {
  std::unique_ptr<gdi::Bitmap> pixels = DecodePixels(data, size);
  return pixels ? qor_platform::CreateBitmapFromPixels(*pixels) : nullptr;
}

gdi::HBITMAP QorWebp::Decode(const char* path) {
  std::unique_ptr<gdi::Bitmap> pixels = DecodePixels(path);
  return pixels ? qor_platform::CreateBitmapFromPixels(*pixels) : nullptr;
}

}  // namespace qor_base
