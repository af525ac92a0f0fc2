/*
 * Strokes lines and paths with a device context's pen, working out only pixels in or near the clip
 * box. LineTo and Polyline look up the context and hand their points to StrokePath, which chooses
 * a route by pen width. Thin pens ask LineWalk for the steps inside the clip box and colour each
 * by its place in the dash pattern. Wide pens gather, for each clip row, the spans reached by
 * discs along the path, and merge them before painting. Both routes rely on LineWalk computing a
 * step directly from its index.
 */
#include <algorithm>
#include <exception>

#include "platform/gdi/call_log_internal.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/spans_internal.h"
#include "platform/gdi/stroke_internal.h"

namespace gdi {
namespace detail {

namespace {

// Runs alternate drawn and gap, starting with drawn. `length` must equal the sum of the first
// `count` runs, because DashOn reduces a step by it before walking them.
struct Dashes {
  int count;
  int runs[6];
  int length;
};

// Null means an unbroken line, which is what every style without a pattern gets.
const Dashes* DashesOf(int style) {
  static const Dashes kDash{2, {18, 6}, 24};
  static const Dashes kDot{2, {3, 3}, 6};
  static const Dashes kDashDot{4, {9, 6, 3, 6}, 24};
  static const Dashes kDashDotDot{6, {9, 3, 3, 3, 3, 3}, 24};
  switch (style) {
    case PS_DASH: return &kDash;
    case PS_DOT: return &kDot;
    case PS_DASHDOT: return &kDashDot;
    case PS_DASHDOTDOT: return &kDashDotDot;
    default: return nullptr;
  }
}

// Whether step i of the path is drawn (even runs) or a gap.
bool DashOn(const Dashes& d, int64_t i) {
  // With kDashDot, step 40 becomes 16; taking off 9 and then 6 leaves 1, which is inside run 2, so
  // the step is drawn.
  int64_t at = i % d.length;
  for (int k = 0; k < d.count; ++k) {
    if (at < d.runs[k]) return k % 2 == 0;
    at -= d.runs[k];
  }
  return true;
}

// Sorts and merges pixels, then paints them row by row.
void PaintPixels(Target& t, std::vector<POINT>& pixels, uint32_t word, int rop2) {
  // Sorting by row and then column puts duplicates side by side for the merge and neighbours in
  // order for the runs. Without the merge, a repeated pixel would get the raster operation twice,
  // and an XOR would undo itself.
  std::sort(pixels.begin(), pixels.end(),
            [](const POINT& a, const POINT& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  pixels.erase(std::unique(pixels.begin(), pixels.end(),
                           [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }),
               pixels.end());
  Paint p = SolidPaint(word);
  size_t i = 0;
  while (i < pixels.size()) {
    size_t j = i + 1;
    while (j < pixels.size() && pixels[j].y == pixels[i].y && pixels[j].x == pixels[j - 1].x + 1) ++j;
    FillSpan(t, pixels[i].y, pixels[i].x, pixels[j - 1].x + 1, p, rop2);
    i = j;
  }
}

}  // namespace

LineWalk::LineWalk(POINT a, POINT b) {
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  // An exact diagonal counts as x-major. Equal end points give zero steps, and Minor must not be
  // called then, since it divides by the step count.
  x_major_ = adx >= ady;
  n_ = x_major_ ? adx : ady;
  major0_ = x_major_ ? a.x : a.y;
  minor0_ = x_major_ ? a.y : a.x;
  minor_delta_ = x_major_ ? dy : dx;
  step_ = (x_major_ ? dx : dy) < 0 ? -1 : 1;
}

int64_t LineWalk::Minor(int64_t i) const {
  // Nearest integer to minor_delta * i / n, ties down: ceil((2t - n) / 2n).
  const __int128 num = __int128{2} * minor_delta_ * i - n_, den = __int128{2} * n_;
  // Division truncates towards zero, which is already the ceiling for a negative numerator; a
  // positive one needs den - 1 added first. From (0,0) to (4,2), step 1 is at 0.5 and gives (0 +
  // 7) / 8 = 0; with a delta of -2 it is at -0.5 and gives -(8 / 8) = -1. The 128-bit type is
  // needed because delta times step can pass 64 bits.
  const __int128 q = num >= 0 ? (num + den - 1) / den : -((-num) / den);
  return minor0_ + static_cast<int64_t>(q);
}

namespace {

// The first step of [from, to) that passes the test, which fails and then
// holds along the run; `to` when none does.
template <typename Test>
int64_t FirstPassing(int64_t from, int64_t to, Test test) {
  // Halving the range keeps even a line of billions of steps to a few dozen tests.
  while (from < to) {
    const int64_t middle = from + (to - from) / 2;
    if (test(middle))
      to = middle;
    else
      from = middle + 1;
  }
  return from;
}

}  // namespace

void LineWalk::StepsIn(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t* from,
                       int64_t* to) const {
  const int64_t major_lo = x_major_ ? left : top, major_hi = x_major_ ? right : bottom;
  const int64_t minor_lo = x_major_ ? top : left, minor_hi = x_major_ ? bottom : right;
  int64_t lo, hi;
  if (step_ > 0) {
    lo = major_lo - major0_;
    hi = major_hi - major0_;
  } else {
    // Walking backwards, the far edge is met first. From major 10 with bounds [3, 8), the steps
    // are [3, 8), giving pixels 7 down to 3.
    lo = major0_ - major_hi + 1;
    hi = major0_ - major_lo + 1;
  }
  lo = std::max<int64_t>(lo, 0);
  hi = std::min(hi, n_);
  if (lo >= hi) {
    *from = *to = lo;
    return;
  }
  // The minor coordinate never turns back, so each bound is crossed once and can be searched for.
  // A falling line meets the high bound first, so the tests swap.
  if (minor_delta_ >= 0) {
    *from = FirstPassing(lo, hi, [&](int64_t i) { return Minor(i) >= minor_lo; });
    *to = FirstPassing(*from, hi, [&](int64_t i) { return Minor(i) >= minor_hi; });
  } else {
    *from = FirstPassing(lo, hi, [&](int64_t i) { return Minor(i) < minor_hi; });
    *to = FirstPassing(*from, hi, [&](int64_t i) { return Minor(i) < minor_lo; });
  }
}

namespace {

// The pixels a wide pen covers along a path: the disc around each vertex and
// each step, row by row within the clip box.
void StrokeWide(Target& t, const std::vector<POINT>& path, size_t segments, int width, uint32_t word,
                int rop2) {
  const RECT& clip = t.clip;
  const PenDisc disc(width);
  const Paint ink = SolidPaint(word);
  // One disc that holds the whole clip box settles the result, so no segment needs walking.
  for (const POINT& v : path) {
    if (!disc.Covers(v.x, v.y, clip)) continue;
    for (int64_t y = clip.top; y < clip.bottom; ++y)
      PaintSpans(t, y, {{clip.left, clip.right}}, ink, rop2);
    return;
  }
  // Even widths reach further on the low side: width 4 spans offsets -2 to 1, so reach is 2.
  const int64_t reach = std::max(-disc.Low(), disc.High());
  struct Segment {
    LineWalk walk;
    int64_t top, bottom;  // rows [top, bottom] of its steps
  };
  std::vector<Segment> near;
  for (size_t s = 0; s < segments; ++s) {
    const POINT a = path[s], b = path[(s + 1) % path.size()];
    const int64_t x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const int64_t y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    if (x1 + reach < clip.left || x0 - reach >= clip.right || y1 + reach < clip.top ||
        y0 - reach >= clip.bottom)
      continue;
    near.push_back({LineWalk(a, b), y0, y1});
  }
  Spans covered;
  for (int64_t y = clip.top; y < clip.bottom; ++y) {
    covered.clear();
    auto add = [&](int64_t x0, int64_t x1, int64_t row) {
      int64_t dx0, dx1;
      if (!disc.Row(y - row, &dx0, &dx1)) return;
      const Span reached{std::max<int64_t>(x0 + dx0, clip.left),
                         std::min<int64_t>(x1 + dx1 + 1, clip.right)};
      if (reached.x0 < reached.x1) covered.push_back(reached);
    };
    // Segments leave out their end point, and one of zero length has no steps, so the vertices are
    // added separately. This also makes a single-point path paint a dot.
    for (const POINT& v : path) add(v.x, v.x, v.y);
    for (const Segment& segment : near) {
      // Only path rows whose disc touches row y matter: for width 4 and y = 10, rows 9 to 12.
      const int64_t from = std::max(segment.top, y - disc.High()),
                    to = std::min(segment.bottom, y - disc.Low());
      for (int64_t row = from; row <= to; ++row) {
        int64_t first, end;
        // The columns are widened by the reach because a step outside the clip box can still
        // spread into it. The steps found on one row are adjacent pixels, so their first and last
        // describe them all.
        segment.walk.StepsIn(clip.left - reach, row, int64_t{clip.right} + reach, row + 1, &first, &end);
        if (first >= end) continue;
        const int64_t xa = segment.walk.X(first), xb = segment.walk.X(end - 1);
        add(std::min(xa, xb), std::max(xa, xb), row);
      }
    }
    Normalize(covered);
    PaintSpans(t, y, covered, ink, rop2);
  }
}

}  // namespace

void StrokePath(DcObject& dc, Target& t, const std::vector<POINT>& path, bool closed) {
  const PenObject* pen = dc.pen.get();
  if (!pen || pen->style == PS_NULL || path.empty() || t.Empty()) return;
  bool mono = t.surface.mono;
  uint32_t word = DeviceColor(mono, pen->color);
  size_t segments = closed ? path.size() : path.size() - 1;
  // Wide pens leave here, so dash styles affect only pens of width 1 or less.
  if (pen->width > 1) {
    StrokeWide(t, path, segments, pen->width, word, dc.rop2);
    return;
  }
  const Dashes* dashes = DashesOf(pen->style);
  uint32_t gap = DeviceColor(mono, dc.bk_color);
  bool opaque_gaps = dc.bk_mode == OPAQUE;
  const RECT& clip = t.clip;
  // Each segment's steps in the clip box, counted from the path's first step
  // for the dashes.
  auto each = [&](auto visit) {
    int64_t base = 0;
    for (size_t s = 0; s < segments; ++s) {
      const LineWalk walk(path[s], path[(s + 1) % path.size()]);
      int64_t from, to;
      walk.StepsIn(clip.left, clip.top, clip.right, clip.bottom, &from, &to);
      for (int64_t i = from; i < to; ++i)
        visit(static_cast<int>(walk.X(i)), static_cast<int>(walk.Y(i)),
              !dashes || DashOn(*dashes, base + i));
      // Counts the whole segment, clipped or not, so dashes carry on across vertices. After a
      // 20-step PS_DASH segment, the next starts at step 20, with 4 gap pixels left.
      base += walk.Steps();
    }
  };
  if (closed) {
    // Each pixel once, even where the path turns back on itself.
    std::vector<POINT> on, off;
    each([&](int x, int y, bool drawn) { (drawn ? on : off).push_back(POINT{x, y}); });
    if (opaque_gaps && !off.empty()) PaintPixels(t, off, gap, dc.rop2);
    PaintPixels(t, on, word, dc.rop2);
    return;
  }
  // Open paths paint in path order, so a pixel crossed twice gets the raster operation twice. A
  // vertex joining two segments does not, as only the second segment includes it.
  each([&](int x, int y, bool drawn) {
    if (drawn)
      PutPixel(t, x, y, word, dc.rop2);
    else if (opaque_gaps)
      PutPixel(t, x, y, gap, dc.rop2);
  });
}

}  // namespace detail

using namespace detail;

BOOL LineTo(HDC handle, int x, int y) {
  auto dc = FindDc(handle);
  if (!dc) return FALSE;
  if (dc->log)
    LogLine(*dc, "LineTo " + PointText(dc->position.x, dc->position.y) + "-" + PointText(x, y));
  Target t = TargetOf(*dc);
  const POINT from = dc->position;
  // The position moves before the stroke, so it changes even if stroking fails.
  dc->position = POINT{x, y};
  try {
    StrokePath(*dc, t, {from, POINT{x, y}}, false);
  } catch (const std::exception&) {
    return FALSE;  // only what the clip box holds is worked out: not expected
  }
  return TRUE;
}

// Neither reads nor moves the current position. The points are copied inside the try, so a failed
// allocation also returns FALSE.
BOOL Polyline(HDC handle, const POINT* points, int count) {
  auto dc = FindDc(handle);
  if (!dc || !points || count < 2) return FALSE;
  if (dc->log) LogLine(*dc, "Polyline " + PointsText(points, count));
  Target t = TargetOf(*dc);
  try {
    StrokePath(*dc, t, std::vector<POINT>(points, points + count), false);
  } catch (const std::exception&) {
    return FALSE;  // only what the clip box holds is worked out: not expected
  }
  return TRUE;
}

}  // namespace gdi
