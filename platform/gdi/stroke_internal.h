// Pens along paths. Not part of the interface.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/raster_internal.h"

namespace gdi {
namespace detail {

// The pixels of the line from a towards b, b left out, one a step: each step
// moves one pixel along the longer axis; the other coordinate is the nearest
// to the true line, and a tie takes the smaller coordinate, so a line covers
// the same pixels drawn either way. Any step is found without walking the
// ones before it.
class LineWalk {
 public:
  LineWalk(POINT a, POINT b);
  int64_t Steps() const { return n_; }
  int64_t X(int64_t i) const { return x_major_ ? Major(i) : Minor(i); }
  int64_t Y(int64_t i) const { return x_major_ ? Minor(i) : Major(i); }
  // The steps [*from, *to) whose pixels lie in columns [left, right) and
  // rows [top, bottom): a run, as both coordinates move one way.
  void StepsIn(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t* from,
               int64_t* to) const;

 private:
  int64_t Major(int64_t i) const { return major0_ + step_ * i; }
  int64_t Minor(int64_t i) const;

  bool x_major_;
  int64_t n_;
  int64_t major0_, minor0_;
  int64_t minor_delta_;
  int step_;
};

// Calls visit(x, y) for each pixel of the line from a towards b, b left out.
template <typename Visit>
void WalkLine(POINT a, POINT b, Visit visit) {
  const LineWalk walk(a, b);
  for (int64_t i = 0; i < walk.Steps(); ++i)
    visit(static_cast<int>(walk.X(i)), static_cast<int>(walk.Y(i)));
}

// Strokes a path with the DC's pen and raster mode: each segment leaves out
// its end point; a closed path returns to its first point and paints each
// pixel once. Wide pens cover a disc around every point of the path. Only
// the steps within the clip box, or within a wide pen's reach of it, are
// worked out.
void StrokePath(DcObject& dc, Target& t, const std::vector<POINT>& path, bool closed);

}  // namespace detail
}  // namespace gdi
