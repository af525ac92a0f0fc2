// Bitmap files and packed DIBs of arbitrary bytes: a clear failure or an
// image of the size the header gave, never a read past the bytes or an
// allocation beyond the pixel limit; PNG of the same bytes likewise.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/bmp.h"
#include "platform/gdi/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qor_platform::BmpImage image;
  std::string error;
  for (bool file : {true, false}) {
    bool ok = file ? qor_platform::DecodeBmp(bytes, &image, &error)
                   : qor_platform::DecodeDib(bytes, &image, &error);
    if (ok) {
      int64_t pixels = int64_t{image.pixels.width()} * image.pixels.height();
      if (pixels < 1 || pixels > gdi::kMaxBitmapPixels) abort();
      // Every pixel was read from the bytes given: at least one bit each.
      if (static_cast<uint64_t>(pixels) > uint64_t{size} * 8) abort();
    } else if (error.empty()) {
      abort();
    }
    error.clear();
  }
  gdi::Bitmap png(0, 0);
  if (!qor_platform::DecodePng(bytes, &png, &error) && error.empty()) abort();
  return 0;
}
