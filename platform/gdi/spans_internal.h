// Rows of pixels as runs, so that a shape is worked out only on the rows and
// columns of the clip box however large its coordinates: filled regions row
// by row, and the disc a wide pen covers around each point. Not part of the
// interface.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/raster_internal.h"

namespace gdi {
namespace detail {

// Pixels [x0, x1) of one row.
struct Span {
  int64_t x0;
  int64_t x1;
};
using Spans = std::vector<Span>;

// Sorted, with overlapping and touching runs merged.
void Normalize(Spans& spans);
// Of normalized runs.
Spans IntersectSpans(const Spans& a, const Spans& b);
Spans SubtractSpans(const Spans& a, const Spans& b);
// Each run less its first and last pixel.
Spans ErodeSpans(const Spans& a);
void ClipSpans(Spans& spans, int64_t left, int64_t right);
// Paints normalized runs of row y (clipped by FillSpan).
void PaintSpans(Target& t, int64_t y, const Spans& spans, const Paint& paint, int rop2);

// The disc a pen of `width` covers around a point: a disc centred on the
// pixel for odd widths, on its top-left corner for even ones. Offsets run
// over [Low(), High()] on both axes.
class PenDisc {
 public:
  explicit PenDisc(int width) : width_(width), c2_(width % 2 ? 0 : -1) {}
  int64_t Low() const { return -(int64_t{width_} / 2); }
  int64_t High() const { return (int64_t{width_} - 1) / 2; }
  // The offsets [*from, *to] of row dy of the disc; false when it has none.
  bool Row(int64_t dy, int64_t* from, int64_t* to) const;
  // Whether offset (dx, dy) lies in the disc.
  bool Holds(int64_t dx, int64_t dy) const;
  // Whether a pen point at (x, y) covers every pixel of the box.
  bool Covers(int64_t x, int64_t y, const RECT& box) const;

 private:
  int width_;
  int c2_;  // twice the centre's offset
};

// A filled shape given row by row: the runs of each row within its box.
class RegionRows {
 public:
  explicit RegionRows(RECT box) : box_(box) {}
  virtual ~RegionRows() = default;
  const RECT& Box() const { return box_; }
  // The normalized runs of row y (none outside the box).
  Spans Row(int64_t y) const {
    Spans out;
    if (y >= box_.top && y < box_.bottom && box_.left < box_.right) RowInside(y, &out);
    return out;
  }

 protected:
  virtual void RowInside(int64_t y, Spans* out) const = 0;
  RECT box_;
};

// Paints a filled region: its rim (the pixels with a neighbour outside,
// widened for a wide pen) with the pen, the rest with the brush. Only the
// rows and columns the clip box allows are worked out.
void PaintRegion(DcObject& dc, Target& t, const RegionRows& region);

}  // namespace detail
}  // namespace gdi
