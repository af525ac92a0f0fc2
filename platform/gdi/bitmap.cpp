/*
 * Sizes and zero-fills the pixel store, and copies single pixels in and out as 32-bit words.
 */
#include "platform/gdi/bitmap.h"

#include <cstring>

namespace gdi {

// One bad side clears both: 5 by 0 becomes 0 by 0 with no bytes. The stride is computed from the
// corrected width.
Bitmap::Bitmap(int width, int height)
    : width_(width > 0 && height > 0 ? width : 0),
      height_(width > 0 && height > 0 ? height : 0),
      stride_(width_ * kBytesPerPixel),
      bits_(static_cast<size_t>(stride_) * height_) {}

uint32_t Bitmap::GetPixel(int x, int y) const {
  uint32_t v;
  std::memcpy(&v, row(y) + x * kBytesPerPixel, 4);  // little-endian: B, G, R, X
  return v;
}

void Bitmap::SetPixel(int x, int y, uint32_t bgrx) { std::memcpy(row(y) + x * kBytesPerPixel, &bgrx, 4); }

}  // namespace gdi
