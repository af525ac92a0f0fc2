// Bitmaps of 32 bits a pixel to and from WebP (lossy, quality 75). The fourth
// byte of a pixel is never encoded, and decoding writes 0 into it.
#pragma once

#include <memory>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_types.h"
#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API QorWebp {
 public:
  // A buffer of the encoded size plus one byte, given back with Free; null
  // and 0 on failure.
  static bool Encode(const gdi::Bitmap* bitmap, char*& out, int& size);
  // Writes the encoded bytes to a file (system text), created or truncated.
  static bool Encode(const gdi::Bitmap* bitmap, const char* path);
  // The same from a bitmap handle (a monochrome bitmap is encoded as its
  // black and white); false for a stale handle.
  static bool Encode(gdi::HBITMAP bitmap, char*& out, int& size);
  static bool Encode(gdi::HBITMAP bitmap, const char* path);
  // A new 32-bit bitmap (the caller deletes it with DeleteObject); null for
  // data that libwebp does not accept.
  static gdi::HBITMAP Decode(const char* data, int size);
  static gdi::HBITMAP Decode(const char* path);
  // The same as pixels.
  static std::unique_ptr<gdi::Bitmap> DecodePixels(const char* data, int size);
  static std::unique_ptr<gdi::Bitmap> DecodePixels(const char* path);
  static void Free(const char* buffer);
};

}  // namespace qor_base
