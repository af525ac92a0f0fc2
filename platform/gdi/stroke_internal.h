// Pens along paths and around regions. Not part of the interface.
#pragma once

#include <vector>

#include "platform/gdi/raster_internal.h"

namespace gdi {
namespace detail {

// Calls visit(x, y) for each pixel of the line from a towards b, b left out.
// Each step moves one pixel along the longer axis; the other coordinate is
// the nearest to the true line, and a tie takes the smaller coordinate, so a
// line covers the same pixels drawn either way.
template <typename Visit>
void WalkLine(POINT a, POINT b, Visit visit) {
  int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  bool x_major = adx >= ady;
  int64_t n = x_major ? adx : ady;
  int64_t minor_delta = x_major ? dy : dx;
  int step = (x_major ? dx : dy) < 0 ? -1 : 1;
  for (int64_t i = 0; i < n; ++i) {
    // Nearest integer to minor_delta * i / n, ties down: ceil((2t - n) / 2n).
    int64_t num = 2 * minor_delta * i - n, den = 2 * n;
    int64_t q = num >= 0 ? (num + den - 1) / den : -((-num) / den);
    int major = static_cast<int>((x_major ? a.x : a.y) + step * i);
    int minor = static_cast<int>((x_major ? a.y : a.x) + q);
    if (x_major)
      visit(major, minor);
    else
      visit(minor, major);
  }
}

// Strokes a path with the DC's pen and raster mode: each segment leaves out
// its end point; a closed path returns to its first point and paints each
// pixel once. Wide pens cover a disc around every point of the path.
void StrokePath(DcObject& dc, Target& t, const std::vector<POINT>& path, bool closed);

// A set of pixels within a box.
struct Mask {
  RECT box{0, 0, 0, 0};
  std::vector<uint8_t> in;
  Mask() = default;
  explicit Mask(RECT r);
  bool At(int x, int y) const {
    if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) return false;
    return in[static_cast<size_t>(y - box.top) * static_cast<size_t>(box.right - box.left) +
              static_cast<size_t>(x - box.left)] != 0;
  }
  void Set(int x, int y) {
    in[static_cast<size_t>(y - box.top) * static_cast<size_t>(box.right - box.left) +
       static_cast<size_t>(x - box.left)] = 1;
  }
};
// Paints every pixel of the mask with the paint through the raster mode.
void PaintMask(Target& t, const Mask& mask, const Paint& paint, int rop2);
// Paints a filled region: its rim (the pixels with a neighbour outside,
// widened for a wide pen) with the pen, the rest with the brush.
void PaintRegion(DcObject& dc, Target& t, const Mask& region);

}  // namespace detail
}  // namespace gdi
