#include <algorithm>
#include <cmath>

#include "platform/gdi/call_log_internal.h"
#include "platform/gdi/draw.h"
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
bool InEllipse(const RECT& r, int x, int y) {
  int64_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  int64_t ex = 2 * int64_t{x} - (int64_t{r.left} + r.right - 1);
  int64_t ey = 2 * int64_t{y} - (int64_t{r.top} + r.bottom - 1);
  return ex * ex * h * h + ey * ey * w * w <= w * w * h * h;
}

bool InRoundRect(const RECT& r, int cw, int ch, int x, int y) {
  if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return false;
  bool left = x < r.left + cw / 2, right = x >= r.right - cw / 2;
  bool top = y < r.top + ch / 2, bottom = y >= r.bottom - ch / 2;
  if (left && top) return InEllipse(RECT{r.left, r.top, r.left + cw, r.top + ch}, x, y);
  if (right && top) return InEllipse(RECT{r.right - cw, r.top, r.right, r.top + ch}, x, y);
  if (left && bottom) return InEllipse(RECT{r.left, r.bottom - ch, r.left + cw, r.bottom}, x, y);
  if (right && bottom) return InEllipse(RECT{r.right - cw, r.bottom - ch, r.right, r.bottom}, x, y);
  return true;
}

template <typename In>
Mask MaskOf(const RECT& box, In in) {
  Mask m(box);
  for (int y = m.box.top; y < m.box.bottom; ++y)
    for (int x = m.box.left; x < m.box.right; ++x)
      if (in(x, y)) m.Set(x, y);
  return m;
}

// The box a shape's region fills: one column and row less with the null pen.
RECT ShapeBox(const DcObject& dc, int left, int top, int right, int bottom) {
  RECT r = Ordered(left, top, right, bottom);
  if (NullPen(dc)) {
    r.right -= 1;
    r.bottom -= 1;
  }
  return r;
}

template <typename Draw>
BOOL WithTarget(HDC handle, Draw draw) {
  auto dc = FindDc(handle);
  if (!dc) return FALSE;
  Target t = TargetOf(*dc);
  draw(*dc, t);
  return TRUE;
}

constexpr double kTwoPi = 6.283185307179586;

double AngleOf(double dx, double dy) {
  double a = std::atan2(-dy, dx);  // counter-clockwise on the screen, y growing down
  return a < 0 ? a + kTwoPi : a;
}

}  // namespace

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
  return WithTarget(handle, [&](DcObject& dc, Target& t) {
    if (dc.log) LogShape(dc, "Rectangle " + RectText(RECT{left, top, right, bottom}));
    RECT r = Ordered(left, top, right, bottom);
    Paint brush = RealizeBrush(dc, dc.brush.get(), t.surface.mono);
    if (NullPen(dc)) {
      for (int y = r.top; y < r.bottom - 1; ++y) FillSpan(t, y, r.left, r.right - 1, brush, dc.rop2);
      return;
    }
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
      FillSpan(t, y, r.left + 1, r.right - 1, brush, dc.rop2);
    int w = dc.pen->width;
    RECT p{r.left, r.top, r.right - 1, r.bottom - 1};
    if (dc.pen->style == PS_INSIDEFRAME && w > 1) {
      p = RECT{r.left + w / 2, r.top + w / 2, r.right - 1 - (w - 1) / 2, r.bottom - 1 - (w - 1) / 2};
      if (p.left > p.right) p.left = p.right = (r.left + r.right - 1) / 2;
      if (p.top > p.bottom) p.top = p.bottom = (r.top + r.bottom - 1) / 2;
    }
    StrokePath(dc, t, {{p.left, p.top}, {p.right, p.top}, {p.right, p.bottom}, {p.left, p.bottom}}, true);
    if (p.left == p.right && p.top == p.bottom)
      PutPixel(t, p.left, p.top, DeviceColor(t.surface.mono, dc.pen->color), dc.rop2);
  });
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
  return WithTarget(handle, [&](DcObject& dc, Target& t) {
    if (dc.log) LogShape(dc, "Ellipse " + RectText(RECT{left, top, right, bottom}));
    RECT box = ShapeBox(dc, left, top, right, bottom);
    PaintRegion(dc, t, MaskOf(box, [&](int x, int y) { return InEllipse(box, x, y); }));
  });
}

BOOL RoundRect(HDC handle, int left, int top, int right, int bottom, int cw, int ch) {
  return WithTarget(handle, [&](DcObject& dc, Target& t) {
    if (dc.log)
      LogShape(dc, "RoundRect " + RectText(RECT{left, top, right, bottom}) +
                       " corner=" + std::to_string(cw) + "x" + std::to_string(ch));
    RECT box = ShapeBox(dc, left, top, right, bottom);
    int w = std::min(std::abs(cw), static_cast<int>(box.right - box.left));
    int h = std::min(std::abs(ch), static_cast<int>(box.bottom - box.top));
    PaintRegion(dc, t, MaskOf(box, [&](int x, int y) { return InRoundRect(box, w, h, x, y); }));
  });
}

BOOL Pie(HDC handle, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return WithTarget(handle, [&](DcObject& dc, Target& t) {
    if (dc.log)
      LogShape(dc, "Pie " + RectText(RECT{left, top, right, bottom}) + " " + PointText(x1, y1) + "-" +
                       PointText(x2, y2));
    RECT box = ShapeBox(dc, left, top, right, bottom);
    double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
    double start = AngleOf(x1 - cx, y1 - cy);
    double sweep = AngleOf(x2 - cx, y2 - cy) - start;
    if (sweep <= 0) sweep += kTwoPi;
    PaintRegion(dc, t, MaskOf(box, [&](int x, int y) {
                  if (!InEllipse(box, x, y)) return false;
                  if (x == cx && y == cy) return true;
                  double a = AngleOf(x - cx, y - cy) - start;
                  if (a < 0) a += kTwoPi;
                  return a <= sweep + 1e-12;
                }));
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
          if (y < lo || y >= hi) continue;
          double x = a.x + static_cast<double>(y - a.y) * (b.x - a.x) / (b.y - a.y);
          xs.push_back(Crossing{x, b.y > a.y ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
        int winding = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
          winding += xs[i].dir;
          bool inside = dc.fill_mode == WINDING ? winding != 0 : (i % 2 == 0);
          if (!inside) continue;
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
    PatRect(t, *rect, Paint{}, 0x55);
  });
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
  auto dc = FindDc(handle);
  if (!dc) return CLR_INVALID;
  if (dc->log) Log(*dc, "SetPixel " + PointText(x, y), Hex(color), ClipState(*dc));
  Target t = TargetOf(*dc);
  if (!t.Contains(x, y)) return CLR_INVALID;
  uint32_t word = DeviceColor(t.surface.mono, color);
  t.surface.Set(x, y, word);
  return WordColor(t.surface.mono, word);
}

BOOL SetPixelV(HDC handle, int x, int y, COLORREF color) {
  return SetPixel(handle, x, y, color) == CLR_INVALID ? FALSE : TRUE;
}

COLORREF GetPixel(HDC handle, int x, int y) {
  auto dc = FindDc(handle);
  if (!dc) return CLR_INVALID;
  Target t = TargetOf(*dc);
  if (!t.Contains(x, y)) return CLR_INVALID;
  return WordColor(t.surface.mono, t.surface.Get(x, y));
}

}  // namespace gdi
