#include <algorithm>
#include <cmath>

#include "platform/gdi/spans_internal.h"

namespace gdi {
namespace detail {

void Normalize(Spans& spans) {
  spans.erase(std::remove_if(spans.begin(), spans.end(), [](const Span& s) { return s.x0 >= s.x1; }),
              spans.end());
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
  size_t kept = 0;
  for (const Span& s : spans) {
    if (kept > 0 && s.x0 <= spans[kept - 1].x1)
      spans[kept - 1].x1 = std::max(spans[kept - 1].x1, s.x1);
    else
      spans[kept++] = s;
  }
  spans.resize(kept);
}

Spans IntersectSpans(const Spans& a, const Spans& b) {
  Spans out;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const int64_t from = std::max(a[i].x0, b[j].x0), to = std::min(a[i].x1, b[j].x1);
    if (from < to) out.push_back({from, to});
    (a[i].x1 < b[j].x1 ? i : j)++;
  }
  return out;
}

Spans SubtractSpans(const Spans& a, const Spans& b) {
  Spans out;
  size_t j = 0;
  for (Span s : a) {
    while (j < b.size() && b[j].x1 <= s.x0) ++j;
    for (size_t k = j; k < b.size() && b[k].x0 < s.x1; ++k) {
      if (b[k].x0 > s.x0) out.push_back({s.x0, b[k].x0});
      s.x0 = std::max(s.x0, b[k].x1);
    }
    if (s.x0 < s.x1) out.push_back(s);
  }
  return out;
}

Spans ErodeSpans(const Spans& a) {
  Spans out;
  for (const Span& s : a)
    if (s.x1 - s.x0 > 2) out.push_back({s.x0 + 1, s.x1 - 1});
  return out;
}

void ClipSpans(Spans& spans, int64_t left, int64_t right) {
  size_t kept = 0;
  for (const Span& s : spans) {
    const Span c{std::max(s.x0, left), std::min(s.x1, right)};
    if (c.x0 < c.x1) spans[kept++] = c;
  }
  spans.resize(kept);
}

void PaintSpans(Target& t, int64_t y, const Spans& spans, const Paint& paint, int rop2) {
  if (y < t.clip.top || y >= t.clip.bottom) return;
  for (const Span& s : spans) {
    const int64_t from = std::max<int64_t>(s.x0, t.clip.left), to = std::min<int64_t>(s.x1, t.clip.right);
    if (from < to)
      FillSpan(t, static_cast<int>(y), static_cast<int>(from), static_cast<int>(to), paint, rop2);
  }
}

bool PenDisc::Holds(int64_t dx, int64_t dy) const {
  if (dx < Low() || dx > High() || dy < Low() || dy > High()) return false;
  const int64_t ex = 2 * dx - c2_, ey = 2 * dy - c2_, w = width_;
  return ex * ex + ey * ey <= w * w;
}

bool PenDisc::Row(int64_t dy, int64_t* from, int64_t* to) const {
  if (dy < Low() || dy > High()) return false;
  const int64_t ey = 2 * dy - c2_, w = width_;
  const int64_t room = w * w - ey * ey;
  if (room < 0) return false;
  // The largest |ex| with ex * ex <= room, then the offsets whose ex lies
  // within it; the square root is only a first guess.
  int64_t m = static_cast<int64_t>(std::sqrt(static_cast<long double>(room)));
  while (m > 0 && m * m > room) --m;
  while ((m + 1) * (m + 1) <= room) ++m;
  // 2 * dx - c2 in [-m, m].
  int64_t lo = c2_ - m, hi = c2_ + m;
  lo = lo >= 0 ? (lo + 1) / 2 : -((-lo) / 2);  // ceil(lo / 2)
  hi = hi >= 0 ? hi / 2 : -((-hi + 1) / 2);    // floor(hi / 2)
  *from = std::max(lo, Low());
  *to = std::min(hi, High());
  return *from <= *to;
}

bool PenDisc::Covers(int64_t x, int64_t y, const RECT& box) const {
  // The disc's pixels are those of a convex figure: holding the box's four
  // corners, it holds the box.
  return Holds(box.left - x, box.top - y) && Holds(box.right - 1 - x, box.top - y) &&
         Holds(box.left - x, box.bottom - 1 - y) && Holds(box.right - 1 - x, box.bottom - 1 - y);
}

namespace {

// The rows of a region around one row, each clipped to the columns that
// matter, with the parts a pen or a brush paints.
struct RegionRow {
  Spans region;  // the region's runs
  Spans inside;  // those with every neighbour in the region
  Spans rim;     // the rest
};

RegionRow RowAround(const RegionRows& region, int64_t y, int64_t left, int64_t right) {
  auto clipped = [&](int64_t row) {
    Spans s = region.Row(row);
    ClipSpans(s, left - 1, right + 1);
    return s;
  };
  RegionRow out;
  out.region = clipped(y);
  if (out.region.empty()) return out;
  out.inside = IntersectSpans(IntersectSpans(ErodeSpans(out.region), clipped(y - 1)), clipped(y + 1));
  out.rim = SubtractSpans(out.region, out.inside);
  ClipSpans(out.region, left, right);
  ClipSpans(out.inside, left, right);
  ClipSpans(out.rim, left, right);
  return out;
}

// A rim pixel of the region near the clip box's centre, if any.
bool RimPixelNear(const RegionRows& region, const RECT& clip, int64_t* x, int64_t* y) {
  const RECT& b = region.Box();
  const int64_t row =
      std::clamp<int64_t>((int64_t{clip.top} + clip.bottom) / 2, b.top, int64_t{b.bottom} - 1);
  const Spans s = region.Row(row);
  if (s.empty()) return false;
  // The first pixel of a run has its left neighbour outside.
  const int64_t centre = (int64_t{clip.left} + clip.right) / 2;
  int64_t best = s[0].x0;
  for (const Span& span : s)
    if (std::abs(span.x0 - centre) < std::abs(best - centre)) best = span.x0;
  *x = best;
  *y = row;
  return true;
}

}  // namespace

void PaintRegion(DcObject& dc, Target& t, const RegionRows& region) {
  const RECT& b = region.Box();
  const RECT& clip = t.clip;
  if (t.Empty() || IsEmpty(b)) return;
  const PenObject* pen = dc.pen.get();
  const bool mono = t.surface.mono;
  const Paint brush = RealizeBrush(dc, dc.brush.get(), mono);
  const int64_t top = std::max(b.top, clip.top), bottom = std::min(b.bottom, clip.bottom);
  if (!pen || pen->style == PS_NULL) {
    for (int64_t y = top; y < bottom; ++y) {
      Spans s = region.Row(y);
      PaintSpans(t, y, s, brush, dc.rop2);
    }
    return;
  }
  const Paint ink = SolidPaint(DeviceColor(mono, pen->color));
  if (pen->width <= 1) {
    for (int64_t y = top; y < bottom; ++y) {
      const RegionRow row = RowAround(region, y, clip.left, clip.right);
      PaintSpans(t, y, row.inside, brush, dc.rop2);
      PaintSpans(t, y, row.rim, ink, dc.rop2);
    }
    return;
  }
  // A wide pen covers the disc around every rim pixel; an inside frame only
  // what lies in the region.
  const PenDisc disc(pen->width);
  const bool inner = pen->style == PS_INSIDEFRAME;
  int64_t qx, qy;
  if (RimPixelNear(region, clip, &qx, &qy) && disc.Covers(qx, qy, clip)) {
    for (int64_t y = clip.top; y < clip.bottom; ++y) {
      Spans covered{{clip.left, clip.right}};
      if (inner) covered = IntersectSpans(covered, region.Row(y));
      PaintSpans(t, y, covered, ink, dc.rop2);
    }
    return;
  }
  // Rim rows within the disc's reach of a clip row, clipped to the columns
  // within its reach of the clip box.
  const int64_t reach = std::max(-disc.Low(), disc.High());
  const int64_t first = std::max<int64_t>(b.top, clip.top - disc.High());
  const int64_t last = std::min<int64_t>(int64_t{b.bottom} - 1, int64_t{clip.bottom} - 1 - disc.Low());
  if (int64_t{clip.top} >= b.bottom + reach || int64_t{clip.bottom} + reach <= b.top ||
      int64_t{clip.left} >= b.right + reach || int64_t{clip.right} + reach <= b.left)
    return;
  const int64_t left = int64_t{clip.left} - reach, right = int64_t{clip.right} + reach;
  constexpr int64_t kKeptRows = 1 << 16;
  std::vector<Spans> kept;
  if (last >= first && last - first < kKeptRows)
    for (int64_t y = first; y <= last; ++y) kept.push_back(RowAround(region, y, left, right).rim);
  Spans scratch;
  auto rimRow = [&](int64_t y) -> const Spans& {
    if (!kept.empty()) return kept[static_cast<size_t>(y - first)];
    scratch = RowAround(region, y, left, right).rim;
    return scratch;
  };
  Spans covered;
  for (int64_t y = clip.top; y < clip.bottom; ++y) {
    covered.clear();
    const int64_t from = std::max(first, y - disc.High()), to = std::min(last, y - disc.Low());
    for (int64_t rim_y = from; rim_y <= to; ++rim_y) {
      int64_t dx0, dx1;
      if (!disc.Row(y - rim_y, &dx0, &dx1)) continue;
      for (const Span& s : rimRow(rim_y)) {
        const Span reached{std::max<int64_t>(s.x0 + dx0, clip.left),
                           std::min<int64_t>(s.x1 + dx1, clip.right)};
        if (reached.x0 < reached.x1) covered.push_back(reached);
      }
    }
    Normalize(covered);
    if (y < b.top || y >= b.bottom) {
      if (!inner) PaintSpans(t, y, covered, ink, dc.rop2);
      continue;
    }
    const RegionRow row = RowAround(region, y, clip.left, clip.right);
    if (inner) covered = IntersectSpans(covered, row.region);
    PaintSpans(t, y, SubtractSpans(row.inside, covered), brush, dc.rop2);
    PaintSpans(t, y, covered, ink, dc.rop2);
  }
}

}  // namespace detail
}  // namespace gdi
