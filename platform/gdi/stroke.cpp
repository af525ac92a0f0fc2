#include <algorithm>

#include "platform/gdi/call_log_internal.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/stroke_internal.h"

namespace gdi {
namespace detail {

namespace {

struct Dashes {
  int count;
  int runs[6];
  int length;
};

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
  int64_t at = i % d.length;
  for (int k = 0; k < d.count; ++k) {
    if (at < d.runs[k]) return k % 2 == 0;
    at -= d.runs[k];
  }
  return true;
}

// The pixels a pen of `width` covers around a point: a disc centred on the
// pixel for odd widths, on its top-left corner for even ones.
std::vector<POINT> Disc(int width) {
  std::vector<POINT> out;
  int lo = -(width / 2), hi = (width - 1) / 2;
  int c2 = width % 2 ? 0 : -1;  // twice the centre's offset
  for (int dy = lo; dy <= hi; ++dy)
    for (int dx = lo; dx <= hi; ++dx) {
      int64_t ex = 2 * dx - c2, ey = 2 * dy - c2;
      if (ex * ex + ey * ey <= int64_t{width} * width) out.push_back(POINT{dx, dy});
    }
  return out;
}

// Sorts and merges pixels, then paints them row by row.
void PaintPixels(Target& t, std::vector<POINT>& pixels, uint32_t word, int rop2) {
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

Mask::Mask(RECT r) : box(r) {
  if (IsEmpty(r)) {
    box = RECT{0, 0, 0, 0};
    return;
  }
  in.assign(static_cast<size_t>(r.right - r.left) * static_cast<size_t>(r.bottom - r.top), 0);
}

void StrokePath(DcObject& dc, Target& t, const std::vector<POINT>& path, bool closed) {
  const PenObject* pen = dc.pen.get();
  if (!pen || pen->style == PS_NULL || path.empty() || t.Empty()) return;
  bool mono = t.surface.mono;
  uint32_t word = DeviceColor(mono, pen->color);
  size_t segments = closed ? path.size() : path.size() - 1;
  if (pen->width > 1) {
    std::vector<POINT> disc = Disc(pen->width), covered;
    auto stamp = [&](int x, int y) {
      for (const POINT& d : disc) covered.push_back(POINT{x + d.x, y + d.y});
    };
    stamp(path[0].x, path[0].y);
    for (size_t s = 0; s < segments; ++s) {
      POINT a = path[s], b = path[(s + 1) % path.size()];
      WalkLine(a, b, stamp);
      stamp(b.x, b.y);
    }
    PaintPixels(t, covered, word, dc.rop2);
    return;
  }
  const Dashes* dashes = DashesOf(pen->style);
  uint32_t gap = DeviceColor(mono, dc.bk_color);
  bool opaque_gaps = dc.bk_mode == OPAQUE;
  if (closed) {
    // Each pixel once, even where the path turns back on itself.
    std::vector<POINT> on, off;
    int64_t i = 0;
    for (size_t s = 0; s < segments; ++s)
      WalkLine(path[s], path[(s + 1) % path.size()], [&](int x, int y) {
        (!dashes || DashOn(*dashes, i) ? on : off).push_back(POINT{x, y});
        ++i;
      });
    if (opaque_gaps && !off.empty()) PaintPixels(t, off, gap, dc.rop2);
    PaintPixels(t, on, word, dc.rop2);
    return;
  }
  int64_t i = 0;
  for (size_t s = 0; s < segments; ++s)
    WalkLine(path[s], path[s + 1], [&](int x, int y) {
      if (!dashes || DashOn(*dashes, i))
        PutPixel(t, x, y, word, dc.rop2);
      else if (opaque_gaps)
        PutPixel(t, x, y, gap, dc.rop2);
      ++i;
    });
}

void PaintMask(Target& t, const Mask& mask, const Paint& paint, int rop2) {
  for (int y = mask.box.top; y < mask.box.bottom; ++y) {
    int x = mask.box.left;
    while (x < mask.box.right) {
      if (!mask.At(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < mask.box.right && mask.At(end, y)) ++end;
      FillSpan(t, y, x, end, paint, rop2);
      x = end;
    }
  }
}

void PaintRegion(DcObject& dc, Target& t, const Mask& region) {
  const PenObject* pen = dc.pen.get();
  bool mono = t.surface.mono;
  Paint brush = RealizeBrush(dc, dc.brush.get(), mono);
  if (!pen || pen->style == PS_NULL) {
    PaintMask(t, region, brush, dc.rop2);
    return;
  }
  const RECT& b = region.box;
  Mask rim(b), inside(b);
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x) {
      if (!region.At(x, y)) continue;
      bool edge =
          !region.At(x - 1, y) || !region.At(x + 1, y) || !region.At(x, y - 1) || !region.At(x, y + 1);
      (edge ? rim : inside).Set(x, y);
    }
  std::vector<POINT> outline;
  if (pen->width > 1) {
    std::vector<POINT> disc = Disc(pen->width);
    // An inside frame keeps the widened rim within the region.
    bool inner = pen->style == PS_INSIDEFRAME;
    for (int y = b.top; y < b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x)
        if (rim.At(x, y))
          for (const POINT& d : disc) {
            int px = x + d.x, py = y + d.y;
            if (inner && !region.At(px, py)) continue;
            outline.push_back(POINT{px, py});
            if (inside.At(px, py))
              inside.in[static_cast<size_t>(py - b.top) * (b.right - b.left) + (px - b.left)] = 0;
          }
  } else {
    for (int y = b.top; y < b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x)
        if (rim.At(x, y)) outline.push_back(POINT{x, y});
  }
  PaintMask(t, inside, brush, dc.rop2);
  PaintPixels(t, outline, DeviceColor(mono, pen->color), dc.rop2);
}

}  // namespace detail

using namespace detail;

BOOL LineTo(HDC handle, int x, int y) {
  auto dc = FindDc(handle);
  if (!dc) return FALSE;
  if (dc->log)
    LogLine(*dc, "LineTo " + PointText(dc->position.x, dc->position.y) + "-" + PointText(x, y));
  Target t = TargetOf(*dc);
  StrokePath(*dc, t, {dc->position, POINT{x, y}}, false);
  dc->position = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC handle, const POINT* points, int count) {
  auto dc = FindDc(handle);
  if (!dc || !points || count < 2) return FALSE;
  if (dc->log) LogLine(*dc, "Polyline " + PointsText(points, count));
  Target t = TargetOf(*dc);
  StrokePath(*dc, t, std::vector<POINT>(points, points + count), false);
  return TRUE;
}

}  // namespace gdi
