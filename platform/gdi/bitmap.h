// A device-dependent bitmap of 32 bits a pixel: rows top to bottom, each pixel
// blue, green, red and a fourth byte, rows `stride` bytes apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qor_platform_export.h"

namespace gdi {

class QOR_PLATFORM_API Bitmap {
 public:
  static constexpr int kBytesPerPixel = 4;

  // A black bitmap; a width or height below 1 gives an empty one.
  Bitmap(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  uint8_t* bits() { return bits_.data(); }
  const uint8_t* bits() const { return bits_.data(); }
  size_t size() const { return bits_.size(); }
  uint8_t* row(int y) { return bits_.data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* row(int y) const { return bits_.data() + static_cast<size_t>(y) * stride_; }

  // Pixels as 0x00RRGGBB words (the fourth byte is kept in the top byte).
  uint32_t GetPixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t bgrx);

 private:
  int width_;
  int height_;
  int stride_;
  std::vector<uint8_t> bits_;
};

}  // namespace gdi
