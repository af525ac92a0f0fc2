/*
 * Draws filled and outlined shapes, rectangle fills and single pixels into a device context. Most
 * calls go through WithTarget, which finds the DC, works out its clipped target and runs the
 * drawing step. Ellipses, round rectangles and pies are described as classes that give the inside
 * spans of one row at a time, and PaintRegion draws from that description. Rectangles and polygons
 * fill their own rows first and then stroke a closed path, so the outline lands on top of the
 * fill. Calls are logged with the caller's coordinates, before these are ordered or clipped.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include "platform/gdi/call_log_internal.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/spans_internal.h"
#include "platform/gdi/stroke_internal.h"

namespace gdi {

using namespace detail;

namespace {

RECT Ordered(int left, int top, int right, int bottom) {
  return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

bool NullPen(const DcObject& dc) { return !dc.pen || dc.pen->style == PS_NULL; }

// Whether pixel (x, y) lies in the ellipse that fills box r: its centre,
// measured in half pixels from the box's centre, inside the ellipse through
// the box's outer edges.
bool InEllipse(const RECT& r, int64_t x, int64_t y) {
  // The test multiplies four lengths together. With both sides 60000, w * w * h * h is about
  // 1.3e19, more than a signed 64-bit number holds, hence the 128-bit type.
  const __int128 w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
  if (w <= 0 || h <= 0) return false;
  // Doubling keeps a centre that falls between two pixels whole. In a box from 0 to 4 the offsets
  // are -3, -1, 1 and 3. Pixel (0, 0) gives 144 + 144 = 288, above 256, and is outside; pixel (1,
  // 0) gives 16 + 144 = 160 and is inside.
  const __int128 ex = 2 * x - (int64_t{r.left} + r.right - 1);
  const __int128 ey = 2 * y - (int64_t{r.top} + r.bottom - 1);
  return ex * ex * h * h + ey * ey * w * w <= w * w * h * h;
}

// The pixels of row y inside the ellipse of box r: one run about the centre,
// [*from, *to); false when the row has none.
bool EllipseRow(const RECT& r, int64_t y, int64_t* from, int64_t* to) {
  const int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
  if (w <= 0 || h <= 0 || y < r.top || y >= r.bottom) return false;
  const int64_t sum = int64_t{r.left} + r.right - 1;  // twice the centre column
  const int64_t ey = 2 * y - (int64_t{r.top} + r.bottom - 1);
  // |2x - sum| <= w * sqrt(1 - ey^2 / h^2): a first guess, then settled by
  // the exact test at the run's ends.
  const long double room = 1.0L - static_cast<long double>(ey) * ey / (static_cast<long double>(h) * h);
  // Rounding can make the guess a pixel or so wrong, so it only chooses where the exact search
  // starts. For row 0 of a 4 x 4 box half is about 2.65 and left starts at 0; the exact test moves
  // it to 1, and mirroring gives the run [1, 3).
  const long double half = room > 0 ? static_cast<long double>(w) * std::sqrt(room) : 0;
  int64_t left = static_cast<int64_t>(std::floor((sum - half) / 2));
  // Halves rounding down for negative sums too: -3 gives -2, where plain division would give -1.
  int64_t centre = sum >= 0 ? sum / 2 : -((-sum + 1) / 2);
  // The columns next to the centre are the last to leave the ellipse, so if both fail the whole
  // row is empty.
  if (!InEllipse(r, centre, y) && !InEllipse(r, centre + 1, y)) return false;
  if (!InEllipse(r, centre, y)) ++centre;
  // The clamp keeps both loops below within the box and stops the second at a column known to be
  // inside.
  left = std::clamp<int64_t>(left, r.left, centre);
  while (left > r.left && InEllipse(r, left - 1, y)) --left;
  while (left < centre && !InEllipse(r, left, y)) ++left;
  // The run is symmetric about the centre column.
  *from = left;
  *to = sum - left + 1;
  return true;
}

class EllipseRows : public RegionRows {
 public:
  explicit EllipseRows(RECT box) : RegionRows(box) {}

 protected:
  void RowInside(int64_t y, Spans* out) const override {
    int64_t from, to;
    if (EllipseRow(box_, y, &from, &to)) out->push_back({from, to});
  }
};

// A rectangle with its corners cut by quarter ellipses cw by ch.
class RoundRectRows : public RegionRows {
 public:
  // cw and ch must not be negative or exceed the box's sides; RoundRect limits them before it
  // builds this.
  RoundRectRows(RECT box, int cw, int ch) : RegionRows(box), cw_(cw), ch_(ch) {}

 protected:
  void RowInside(int64_t y, Spans* out) const override {
    const RECT& r = box_;
    // Only the first and last ch / 2 rows are cut by corners; the rest span the full width. A ch
    // of 0 therefore gives a plain rectangle.
    const bool top = y < int64_t{r.top} + ch_ / 2, bottom = y >= int64_t{r.bottom} - ch_ / 2;
    if (!top && !bottom) {
      out->push_back({r.left, r.right});
      return;
    }
    const int64_t left_end = int64_t{r.left} + cw_ / 2, right_start = int64_t{r.right} - cw_ / 2;
    // The row is tested against a whole cw by ch ellipse set into each corner, of which only the
    // outer half is kept. In a 10 x 10 box with 4 x 4 corners, row 0 gives [1, 2), [2, 8) and [8,
    // 9), together [1, 9).
    const LONG corner_top = top ? r.top : r.bottom - ch_, corner_bottom = top ? r.top + ch_ : r.bottom;
    int64_t from, to;
    if (EllipseRow(RECT{r.left, corner_top, r.left + cw_, corner_bottom}, y, &from, &to))
      out->push_back({std::max<int64_t>(from, r.left), std::min(to, left_end)});
    out->push_back({left_end, right_start});
    if (EllipseRow(RECT{r.right - cw_, corner_top, r.right, corner_bottom}, y, &from, &to))
      out->push_back({std::max(from, right_start), std::min<int64_t>(to, r.right)});
    Normalize(*out);
  }

 private:
  int cw_, ch_;
};

// The box a shape's region fills: one column and row less with the null pen.
RECT ShapeBox(const DcObject& dc, int left, int top, int right, int bottom) {
  // The corners are put in order first, so that the column and row taken off are the right and
  // bottom ones even when the caller passed them swapped.
  RECT r = Ordered(left, top, right, bottom);
  if (NullPen(dc)) {
    r.right -= 1;
    r.bottom -= 1;
  }
  return r;
}

// Drawing works out only what the clip box holds, so its memory is bounded;
// should it still run out, the call fails rather than throwing.
template <typename Draw>
BOOL WithTarget(HDC handle, Draw draw) {
  // Holding the shared pointer keeps the DC's record, and through it the bitmap the target points
  // into, alive while drawing.
  auto dc = FindDc(handle);
  if (!dc) return FALSE;
  Target t = TargetOf(*dc);
  try {
    draw(*dc, t);
  } catch (const std::exception&) {
    return FALSE;
  }
  // TRUE means that the handle was live and nothing was thrown. A shape wholly outside the clip,
  // or a DC with no bitmap, also succeeds.
  return TRUE;
}

constexpr double kTwoPi = 6.283185307179586;

double AngleOf(double dx, double dy) {
  double a = std::atan2(-dy, dx);  // counter-clockwise on the screen, y growing down
  return a < 0 ? a + kTwoPi : a;
}

// The part of an ellipse between two rays from its centre, counter-clockwise
// from the start angle through the sweep.
class PieRows : public RegionRows {
 public:
  PieRows(RECT box, double start, double sweep)
      : RegionRows(box),
        cx_((box.left + box.right - 1) / 2.0),
        cy_((box.top + box.bottom - 1) / 2.0),
        start_(start),
        sweep_(sweep) {}

 protected:
  // Looks at the angle only; the caller stays inside the ellipse. Angles are taken relative to the
  // start, so a pie may cross angle 0: with a start of 350 degrees and a sweep of 20, a pixel at 5
  // gives -345, then 15, and is inside. The centre has no direction and always belongs. The small
  // tolerance keeps pixels on the end ray despite rounding.
  bool Holds(int64_t x, int64_t y) const {
    if (x == cx_ && y == cy_) return true;
    double a = AngleOf(x - cx_, y - cy_) - start_;
    if (a < 0) a += kTwoPi;
    return a <= sweep_ + 1e-12;
  }

  // Along a row the angle moves one way, so the test changes at most where
  // it passes the start angle and once on each side of it: those places are
  // found by halving, and checked pixel by pixel around them.
  void RowInside(int64_t y, Spans* out) const override {
    int64_t from, to;
    if (!EllipseRow(box_, y, &from, &to)) return;
    std::vector<int64_t> cuts{from, to};
    // Finds the first x in [lo, hi) that passes, or hi when none does. The test must change only
    // once, from false to true, or halving can miss the place.
    auto firstPassing = [](int64_t lo, int64_t hi, auto test) {
      while (lo < hi) {
        const int64_t middle = lo + (hi - lo) / 2;
        if (test(middle))
          hi = middle;
        else
          lo = middle + 1;
      }
      return lo;
    };
    // On the centre's own row the angle does not vary smoothly but jumps from a half turn to 0 at
    // the centre, so the cuts go there.
    if (y == cy_) {
      const int64_t centre = static_cast<int64_t>(cx_);
      cuts.push_back(centre);
      cuts.push_back(centre + 1);
    } else {
      // The angle grows with x below the centre and falls above it.
      const bool rising = y > cy_;
      // The comparison is reversed above the centre so that the test still goes from false to true
      // as x grows, as firstPassing needs.
      auto past = [&](int64_t x, double angle) {
        const double a = AngleOf(x - cx_, y - cy_);
        return rising ? a >= angle : a < angle;
      };
      // At the start ray the relative angle wraps between 0 and a full turn. Splitting the row
      // there leaves two parts in which Holds changes at most once, and each is searched for a
      // change from its first pixel's answer.
      const int64_t turn = firstPassing(from, to, [&](int64_t x) { return past(x, start_); });
      cuts.push_back(turn);
      const bool first = Holds(from, y);
      cuts.push_back(firstPassing(from, turn, [&](int64_t x) { return Holds(x, y) != first; }));
      if (turn < to) {
        const bool second = Holds(turn, y);
        cuts.push_back(firstPassing(turn, to, [&](int64_t x) { return Holds(x, y) != second; }));
      }
    }
    // The walk below only moves right, so the cuts must be in ascending order.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // Pixel by pixel within two of each cut, one test for the run between.
    constexpr int64_t kCheck = 2;
    int64_t x = from;
    for (size_t k = 0; k < cuts.size() && x < to; ++k) {
      const int64_t near_from = std::max(x, cuts[k] - kCheck), near_to = std::min(to, cuts[k] + kCheck);
      // No cut lies in this stretch, so its middle pixel answers for all of it.
      if (x < near_from) {
        if (Holds(x + (near_from - x) / 2, y)) out->push_back({x, near_from});
        x = near_from;
      }
      for (; x < near_to; ++x)
        if (Holds(x, y)) out->push_back({x, x + 1});
    }
    if (x < to && Holds(x + (to - x) / 2, y)) out->push_back({x, to});
    Normalize(*out);
  }

 private:
  double cx_, cy_, start_, sweep_;
};

}  // namespace

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
  return WithTarget(handle, [&](DcObject& dc, Target& t) {
    if (dc.log) LogShape(dc, "Rectangle " + RectText(RECT{left, top, right, bottom}));
    RECT r = Ordered(left, top, right, bottom);
    Paint brush = RealizeBrush(dc, dc.brush.get(), t.surface.mono);
    // Rows [top, bottom) of columns [left, right), those in the clip box.
    auto fill = [&](int64_t top, int64_t bottom, int64_t left, int64_t right) {
      for (int64_t y = std::max<int64_t>(top, t.clip.top); y < std::min<int64_t>(bottom, t.clip.bottom);
           ++y)
        PaintSpans(t, y, {{left, right}}, brush, dc.rop2);
    };
    // With no outline the fill takes all but the last column and row: a rectangle from 0 to 10
    // fills 0 to 8 each way.
    if (NullPen(dc)) {
      fill(r.top, int64_t{r.bottom} - 1, r.left, int64_t{r.right} - 1);
      return;
    }
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
    // The fill stays inside the one-pixel border, so at pen width 1 a mode such as R2_XORPEN does
    // not combine brush and pen on the same pixel.
    fill(int64_t{r.top} + 1, int64_t{r.bottom} - 1, int64_t{r.left} + 1, int64_t{r.right} - 1);
    int w = dc.pen->width;
    RECT p{r.left, r.top, r.right - 1, r.bottom - 1};
    // Moves the path inward to keep a wide pen within the rectangle: for width 4 and sides at 0
    // and 10 it runs from 2 to 8. When the pen is wider than the rectangle the sides would cross,
    // so they collapse onto the middle.
    if (dc.pen->style == PS_INSIDEFRAME && w > 1) {
      p = RECT{r.left + w / 2, r.top + w / 2, r.right - 1 - (w - 1) / 2, r.bottom - 1 - (w - 1) / 2};
      if (p.left > p.right) p.left = p.right = (r.left + r.right - 1) / 2;
      if (p.top > p.bottom) p.top = p.bottom = (r.top + r.bottom - 1) / 2;
    }
    StrokePath(dc, t, {{p.left, p.top}, {p.right, p.top}, {p.right, p.bottom}, {p.left, p.bottom}}, true);
    // A 1 x 1 rectangle gives a path with no length, so its pixel is put directly.
    if (p.left == p.right && p.top == p.bottom)
      PutPixel(t, p.left, p.top, DeviceColor(t.surface.mono, dc.pen->color), dc.rop2);
  });
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
  return WithTarget(handle, [&](DcObject& dc, Target& t) {
    if (dc.log) LogShape(dc, "Ellipse " + RectText(RECT{left, top, right, bottom}));
    PaintRegion(dc, t, EllipseRows(ShapeBox(dc, left, top, right, bottom)));
  });
}

BOOL RoundRect(HDC handle, int left, int top, int right, int bottom, int cw, int ch) {
  return WithTarget(handle, [&](DcObject& dc, Target& t) {
    if (dc.log)
      LogShape(dc, "RoundRect " + RectText(RECT{left, top, right, bottom}) +
                       " corner=" + std::to_string(cw) + "x" + std::to_string(ch));
    RECT box = ShapeBox(dc, left, top, right, bottom);
    // Widening before abs matters because the lowest int has no positive counterpart. The limit
    // stops opposite corners from overlapping: a corner width of 50 in a box 20 wide becomes 20,
    // and the two halves meet in the middle.
    const int w = static_cast<int>(std::min(std::abs(int64_t{cw}), int64_t{box.right} - box.left));
    const int h = static_cast<int>(std::min(std::abs(int64_t{ch}), int64_t{box.bottom} - box.top));
    PaintRegion(dc, t, RoundRectRows(box, w, h));
  });
}

BOOL Pie(HDC handle, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return WithTarget(handle, [&](DcObject& dc, Target& t) {
    if (dc.log)
      LogShape(dc, "Pie " + RectText(RECT{left, top, right, bottom}) + " " + PointText(x1, y1) + "-" +
                       PointText(x2, y2));
    RECT box = ShapeBox(dc, left, top, right, bottom);
    // This has to be the same centre PieRows computes from the box, or the angles would not match
    // its pixels. Only the direction of the two points counts, not their distance.
    double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
    double start = AngleOf(x1 - cx, y1 - cy);
    double sweep = AngleOf(x2 - cx, y2 - cy) - start;
    // From 350 to 10 degrees the difference is -340, which becomes 20. Two points on the same ray
    // give a full turn and so the whole ellipse.
    if (sweep <= 0) sweep += kTwoPi;
    PaintRegion(dc, t, PieRows(box, start, sweep));
  });
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  return WithTarget(handle, [&](DcObject& dc, Target& t) {
    if (dc.log)
      LogShape(dc, "Polygon " + PointsText(points, count) +
                       (dc.fill_mode == WINDING ? " WINDING" : " ALTERNATE"));
    std::vector<POINT> path(points, points + count);
    Paint brush = RealizeBrush(dc, dc.brush.get(), t.surface.mono);
    if (!brush.null) {
      int y0 = path[0].y, y1 = path[0].y;
      for (const POINT& p : path) {
        y0 = std::min(y0, static_cast<int>(p.y));
        y1 = std::max(y1, static_cast<int>(p.y));
      }
      // Rows are limited to the clip before any crossings are computed, so a huge polygon costs no
      // more rows than the clip has.
      y0 = std::max(y0, static_cast<int>(t.clip.top));
      y1 = std::min(y1, static_cast<int>(t.clip.bottom));
      struct Crossing {
        double x;
        int dir;
      };
      std::vector<Crossing> xs;
      for (int y = y0; y < y1; ++y) {
        xs.clear();
        for (size_t i = 0; i < path.size(); ++i) {
          POINT a = path[i], b = path[(i + 1) % path.size()];
          if (a.y == b.y) continue;
          int lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
          // An edge owns its upper end but not its lower one. Where edges from 0 to 5 and from 5
          // to 10 meet, row 5 is crossed once, not twice, which keeps the inside test in step.
          if (y < lo || y >= hi) continue;
          double x = a.x + static_cast<double>(y - a.y) * (b.x - a.x) / (b.y - a.y);
          xs.push_back(Crossing{x, b.y > a.y ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
        int winding = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
          winding += xs[i].dir;
          // WINDING fills while the downward and upward edges passed so far do not cancel out;
          // ALTERNATE fills every other gap between crossings.
          bool inside = dc.fill_mode == WINDING ? winding != 0 : (i % 2 == 0);
          if (!inside) continue;
          // Rounding both ends up makes neighbouring spans meet without overlap: one ending at 5.5
          // stops after pixel 5 and the next starts at 6.
          int from = static_cast<int>(std::ceil(xs[i].x)), to = static_cast<int>(std::ceil(xs[i + 1].x));
          FillSpan(t, y, from, to, brush, dc.rop2);
        }
      }
    }
    StrokePath(dc, t, path, true);
  });
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush_handle) {
  auto brush = ResolveBrush(brush_handle);
  if (!rect || !brush) return FALSE;
  return WithTarget(handle, [&](DcObject& dc, Target& t) {
    if (dc.log) LogFill(dc, "FillRect " + RectText(*rect), brush.get());
    // Code 0xF0 copies the brush whatever the DC's rop2 is. Unlike Rectangle, this does not order
    // the corners, so a reversed rectangle paints nothing and still succeeds.
    PatRect(t, *rect, RealizeBrush(dc, brush.get(), t.surface.mono), 0xF0);
  });
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush_handle) {
  auto brush = ResolveBrush(brush_handle);
  if (!rect || !brush) return FALSE;
  return WithTarget(handle, [&](DcObject& dc, Target& t) {
    if (dc.log) LogFill(dc, "FrameRect " + RectText(*rect), brush.get());
    const RECT& r = *rect;
    if (IsEmpty(r)) return;
    Paint p = RealizeBrush(dc, brush.get(), t.surface.mono);
    // The sides leave out the top and bottom rows, which already hold the corners. In a rectangle
    // one pixel high those two rows coincide and the sides are empty.
    PatRect(t, RECT{r.left, r.top, r.right, r.top + 1}, p, 0xF0);
    PatRect(t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, p, 0xF0);
    PatRect(t, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, p, 0xF0);
    PatRect(t, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, p, 0xF0);
  });
}

BOOL InvertRect(HDC handle, const RECT* rect) {
  if (!rect) return FALSE;
  return WithTarget(handle, [&](DcObject& dc, Target& t) {
    if (dc.log) Log(dc, "InvertRect " + RectText(*rect), ClipState(dc));
    // 0x55 inverts the destination and reads no pattern, so the null paint is enough: 0x00FF0000
    // becomes 0x0000FFFF, and a second call restores it.
    PatRect(t, *rect, Paint{}, 0x55);
  });
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
  auto dc = FindDc(handle);
  if (!dc) return CLR_INVALID;
  if (dc->log) Log(*dc, "SetPixel " + PointText(x, y), Hex(color), ClipState(*dc));
  Target t = TargetOf(*dc);
  // Covers a DC without a bitmap as well, since its clip is empty.
  if (!t.Contains(x, y)) return CLR_INVALID;
  uint32_t word = DeviceColor(t.surface.mono, color);
  t.surface.Set(x, y, word);
  // Returns the colour as stored, which can differ from the one asked for: on a monochrome bitmap
  // RGB(200, 100, 100) sums to 400 and comes back white.
  return WordColor(t.surface.mono, word);
}

BOOL SetPixelV(HDC handle, int x, int y, COLORREF color) {
  return SetPixel(handle, x, y, color) == CLR_INVALID ? FALSE : TRUE;
}

COLORREF GetPixel(HDC handle, int x, int y) {
  auto dc = FindDc(handle);
  if (!dc) return CLR_INVALID;
  Target t = TargetOf(*dc);
  // Reading obeys the clip too: a pixel that is in the bitmap but outside the clip gives
  // CLR_INVALID.
  if (!t.Contains(x, y)) return CLR_INVALID;
  return WordColor(t.surface.mono, t.surface.Get(x, y));
}

}  // namespace gdi
