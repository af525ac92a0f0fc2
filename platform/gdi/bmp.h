// Reading bitmap files (".bmp") and packed device-independent bitmaps (the
// form bitmap resources take): 1, 4, 8, 16, 24 and 32 bits a pixel,
// palettes, BI_BITFIELDS masks at 16 and 32 bits, rows bottom-up or top-down,
// with the core (12-byte) and the 40- to 124-byte info headers.
//
// The bytes come from outside: every header field, palette, offset and size
// is checked against the bytes given, so a file that lies gives false and a
// reason, never a read past its end, and nothing larger than
// gdi::kMaxBitmapPixels is allocated. Compressed files (RLE, JPEG, PNG
// inside) are refused. A palette index beyond the palette reads as black;
// the fourth byte of 32-bit pixels (alpha) is dropped.
#pragma once

#include <string>
#include <string_view>

#include "platform/gdi/bitmap.h"
#include "qor_platform_export.h"

namespace qor_platform {

struct BmpImage {
  gdi::Bitmap pixels{0, 0};  // 0x00RRGGBB words, top row first
  int bits_per_pixel = 0;    // as stored: 1 means a monochrome file
};

// A whole file ("BM", the file header, then the DIB).
QOR_PLATFORM_API bool DecodeBmp(std::string_view file, BmpImage* out, std::string* error);
// A packed DIB: the info header, masks, palette and rows with nothing between.
QOR_PLATFORM_API bool DecodeDib(std::string_view dib, BmpImage* out, std::string* error);

}  // namespace qor_platform
