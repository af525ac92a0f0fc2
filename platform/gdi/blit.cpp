#include "platform/gdi/blit.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/call_log_internal.h"
#include "platform/gdi/raster_internal.h"
#include "platform/win/last_error.h"

namespace gdi {

using namespace detail;

namespace {

// The source of a blit as words of the destination's format.
struct Source {
  Surface surface;
  std::vector<uint8_t> copy;  // the pixels, when source and destination are one bitmap
  bool mono_to_color = false;
  bool color_to_mono = false;
  uint32_t fg = 0, bg = 0;  // what a monochrome source's 0 and 1 become
  uint32_t src_bk = 0;      // the colour that becomes 1 on a monochrome destination

  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < surface.width && y < surface.height; }
  uint32_t Raw(int x, int y) const { return surface.Get(x, y); }
  uint32_t Convert(uint32_t raw) const {
    if (mono_to_color) return (raw & 1) ? bg : fg;
    if (color_to_mono) return (raw & 0x00FFFFFFu) == src_bk ? 0xFFFFFFFFu : 0u;
    return raw;
  }
  bool Plain() const { return !mono_to_color && !color_to_mono && !surface.mono; }
};

bool MakeSource(DcObject& dst, DcObject& src, Source* out) {
  if (!src.bitmap) return false;
  out->surface = SurfaceOf(*src.bitmap);
  if (src.bitmap == dst.bitmap) {
    out->copy.assign(out->surface.bits, out->surface.bits + out->surface.stride * out->surface.height);
    out->surface.bits = out->copy.data();
  }
  bool dst_mono = dst.mono();
  if (out->surface.mono && !dst_mono) {
    out->mono_to_color = true;
    out->fg = DeviceColor(false, dst.text_color);
    out->bg = DeviceColor(false, dst.bk_color);
  } else if (!out->surface.mono && dst_mono) {
    out->color_to_mono = true;
    out->src_bk = DeviceColor(false, src.bk_color);
  }
  return true;
}

std::string Area(int x, int y, int w, int h) {
  return "(" + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
         std::to_string(h) + ")";
}

BOOL Fail(DWORD error) {
  win::SetLastError(error);
  return FALSE;
}

// Sizes that extend left or up, made to extend right and down.
void Normalize(int* pos, int* size, bool* flip) {
  if (*size < 0) {
    *pos += *size;
    *size = -*size;
    *flip = !*flip;
  }
}

// Runs the per-pixel raster operation over row y from left to right; when
// the operation reads a source, source(x, &word) gives the source word in the
// destination's format, or false to leave the pixel alone.
template <typename SourceAt>
void RopRow(Target& t, int y, int left, int right, bool has_source, const Paint& paint, uint8_t code,
            SourceAt source) {
  bool pattern = RopUsesPattern(code), dest = ((code >> 1) ^ code) & 0x55;
  for (int x = left; x < right; ++x) {
    uint32_t s = 0;
    if (has_source && !source(x, &s)) continue;
    if (pattern && !paint.Visible(x, y)) continue;
    uint32_t p = pattern ? paint.At(x, y) : 0;
    uint32_t d = dest ? t.surface.Get(x, y) : 0;
    t.surface.Set(x, y, Rop3(code, p, s, d));
  }
}

// Runs the generic per-pixel raster operation over r, with source
// coordinates from sx_of and sy_of (-1: no source pixel).
template <typename SX, typename SY>
void Generic(Target& t, const RECT& r, const Source* src, const Paint& paint, uint8_t code, SX sx_of,
             SY sy_of) {
  for (int y = r.top; y < r.bottom; ++y) {
    int sy = src ? sy_of(y) : 0;
    if (src && sy < 0) continue;
    RopRow(t, y, r.left, r.right, src != nullptr, paint, code, [&](int x, uint32_t* s) {
      int sx = sx_of(x);
      if (sx < 0) return false;
      *s = src->Convert(src->Raw(sx, sy));
      return true;
    });
  }
}

BOOL PatBltImpl(HDC handle, int x, int y, int width, int height, DWORD rop) {
  auto dc = FindDc(handle);
  if (!dc) return Fail(win::ERROR_INVALID_HANDLE);
  uint8_t code = RopCode(rop);
  if (RopUsesSource(code)) return Fail(win::ERROR_INVALID_PARAMETER);
  bool flip = false;
  Normalize(&x, &width, &flip);
  Normalize(&y, &height, &flip);
  Target t = TargetOf(*dc);
  Paint paint = RopUsesPattern(code) ? RealizeBrush(*dc, dc->brush.get(), t.surface.mono) : Paint{};
  PatRect(t, RECT{x, y, x + width, y + height}, paint, code);
  return TRUE;
}

BOOL BitBltImpl(HDC dst_handle, int x, int y, int width, int height, HDC src_handle, int sx, int sy,
                DWORD rop) {
  auto dst = FindDc(dst_handle);
  if (!dst) return Fail(win::ERROR_INVALID_HANDLE);
  uint8_t code = RopCode(rop);
  if (!RopUsesSource(code)) return PatBltImpl(dst_handle, x, y, width, height, rop);
  auto src_dc = FindDc(src_handle);
  if (!src_dc) return Fail(win::ERROR_INVALID_HANDLE);
  if (width <= 0 || height <= 0) return TRUE;
  Target t = TargetOf(*dst);
  Source src;
  if (!MakeSource(*dst, *src_dc, &src)) return TRUE;  // the screen has no pixels to give
  // The destination area, then the part whose source lies in the source bitmap.
  int ox = sx - x, oy = sy - y;
  RECT r = Intersect(t.clip, RECT{x, y, x + width, y + height});
  r = Intersect(r, RECT{-ox, -oy, src.surface.width - ox, src.surface.height - oy});
  if (IsEmpty(r)) return TRUE;
  Paint paint = RopUsesPattern(code) ? RealizeBrush(*dst, dst->brush.get(), t.surface.mono) : Paint{};
  if (RopUsesPattern(code) && paint.null) return TRUE;
  if (src.Plain() && !t.surface.mono && (code == 0xCC || code == 0x88 || code == 0xEE || code == 0x66)) {
    size_t n = static_cast<size_t>(r.right - r.left);
    for (int row = r.top; row < r.bottom; ++row) {
      uint32_t* d = t.surface.Row32(row) + r.left;
      const uint32_t* s = src.surface.Row32(row + oy) + (r.left + ox);
      switch (code) {
        case 0xCC: std::memmove(d, s, n * 4); break;
        case 0x88:
          for (size_t i = 0; i < n; ++i) d[i] &= s[i];
          break;
        case 0xEE:
          for (size_t i = 0; i < n; ++i) d[i] |= s[i];
          break;
        default:
          for (size_t i = 0; i < n; ++i) d[i] ^= s[i];
          break;
      }
    }
    return TRUE;
  }
  Generic(
      t, r, &src, paint, code, [&](int px) { return px + ox; }, [&](int py) { return py + oy; });
  return TRUE;
}

// Source coordinates of the destination offsets [begin, end) of size (the
// visible ones, so that the cost follows the pixels drawn): nearest, the
// first source pixel of a group when shrinking, mirrored on request; -1
// outside. Element k is offset begin + k.
std::vector<int> Map(int size, int src_pos, int src_size, bool flip, int limit, int begin, int end) {
  std::vector<int> m(static_cast<size_t>(end - begin));
  for (int i = begin; i < end; ++i) {
    int64_t j = int64_t{i} * src_size / size;
    if (flip) j = src_size - 1 - j;
    int64_t s = src_pos + j;
    m[static_cast<size_t>(i - begin)] = s >= 0 && s < limit ? static_cast<int>(s) : -1;
  }
  return m;
}

// The source pixels each destination offset merges when shrinking: from the
// one it samples up to the one the next offset samples (at least its own),
// mirrored on request, cut to [0, limit). Shrunk, every source pixel belongs
// to one offset. Offsets [begin, end) as Map gives them.
struct Span {
  int first, end;  // empty when first >= end
};
std::vector<Span> Groups(int size, int src_pos, int src_size, bool flip, int limit, int begin, int end) {
  std::vector<Span> g(static_cast<size_t>(end - begin));
  for (int i = begin; i < end; ++i) {
    int64_t lo = int64_t{i} * src_size / size, hi = int64_t{i + 1} * src_size / size;
    if (hi <= lo) hi = lo + 1;
    if (flip) std::swap(lo, hi), lo = src_size - lo, hi = src_size - hi;
    lo = std::max<int64_t>(src_pos + lo, 0);
    hi = std::min<int64_t>(src_pos + hi, limit);
    g[static_cast<size_t>(i - begin)] = Span{static_cast<int>(lo), static_cast<int>(std::max(lo, hi))};
  }
  return g;
}

// A shrinking stretch in BLACKONWHITE (kAnd) or WHITEONBLACK mode: each
// destination pixel takes the AND or the OR of the source words it merges, so
// thin lines of the kept colour survive. A pixel whose sampled source pixel
// lies outside the source is left alone, as in the nearest stretch. The cost
// is the source pixels under the visible destination, each read once.
template <bool kAnd>
void MergeStretch(Target& t, const RECT& r, const Source& src, const Paint& paint, uint8_t code,
                  const std::vector<int>& mx, const std::vector<int>& my, const std::vector<Span>& gx,
                  const std::vector<Span>& gy) {
  constexpr uint32_t kNone = kAnd ? 0xFFFFFFFFu : 0u;
  auto merge = [](uint32_t a, uint32_t b) { return kAnd ? a & b : a | b; };
  // The source columns the visible destination columns merge.
  int first = src.surface.width, end = 0;
  for (int px = r.left; px < r.right; ++px) {
    const Span& s = gx[static_cast<size_t>(px - r.left)];
    if (s.first < s.end) first = std::min(first, s.first), end = std::max(end, s.end);
  }
  if (first >= end) return;
  const size_t n = static_cast<size_t>(end - first);
  std::vector<uint32_t> line(n);
  const bool copy = code == 0xCC && src.Plain() && !t.surface.mono;
  for (int row = r.top; row < r.bottom; ++row) {
    if (my[static_cast<size_t>(row - r.top)] < 0) continue;
    const Span& rows = gy[static_cast<size_t>(row - r.top)];
    std::fill(line.begin(), line.end(), kNone);
    for (int sy = rows.first; sy < rows.end; ++sy) {
      if (src.surface.mono) {
        for (int sx = first; sx < end; ++sx)
          line[static_cast<size_t>(sx - first)] =
              merge(line[static_cast<size_t>(sx - first)], src.Raw(sx, sy));
      } else {
        const uint32_t* s = src.surface.Row32(sy) + first;
        for (size_t i = 0; i < n; ++i) line[i] = merge(line[i], s[i]);
      }
    }
    // Columns through plain pointers: the destination never aliases the line.
    const uint32_t* __restrict merged_line = line.data();
    const Span* groups = gx.data();
    auto merged = [&](int px) {
      const Span& cols = groups[px - r.left];
      uint32_t word = kNone;
      for (int i = cols.first - first; i < cols.end - first; ++i) word = merge(word, merged_line[i]);
      return word;
    };
    if (copy) {
      uint32_t* __restrict d = t.surface.Row32(row);
      const int* sampled = mx.data();
      for (int px = r.left; px < r.right; ++px)
        if (sampled[px - r.left] >= 0) d[px] = merged(px);
      continue;
    }
    RopRow(t, row, r.left, r.right, true, paint, code, [&](int px, uint32_t* out) {
      if (mx[static_cast<size_t>(px - r.left)] < 0) return false;
      *out = src.Convert(merged(px));
      return true;
    });
  }
}

BOOL StretchBltImpl(HDC dst_handle, int x, int y, int width, int height, HDC src_handle, int sx, int sy,
                    int sw, int sh, DWORD rop) {
  auto dst = FindDc(dst_handle);
  if (!dst) return Fail(win::ERROR_INVALID_HANDLE);
  uint8_t code = RopCode(rop);
  if (!RopUsesSource(code)) return PatBltImpl(dst_handle, x, y, width, height, rop);
  auto src_dc = FindDc(src_handle);
  if (!src_dc) return Fail(win::ERROR_INVALID_HANDLE);
  bool flip_x = false, flip_y = false;
  Normalize(&x, &width, &flip_x);
  Normalize(&sx, &sw, &flip_x);
  Normalize(&y, &height, &flip_y);
  Normalize(&sy, &sh, &flip_y);
  if (width == 0 || height == 0 || sw == 0 || sh == 0) return TRUE;
  if (width == sw && height == sh && !flip_x && !flip_y)
    return BitBltImpl(dst_handle, x, y, width, height, src_handle, sx, sy, rop);
  Target t = TargetOf(*dst);
  Source src;
  if (!MakeSource(*dst, *src_dc, &src)) return TRUE;
  RECT r = Intersect(t.clip, RECT{x, y, x + width, y + height});
  if (IsEmpty(r)) return TRUE;
  const int x0 = r.left - x, x1 = r.right - x, y0 = r.top - y, y1 = r.bottom - y;
  std::vector<int> mx = Map(width, sx, sw, flip_x, src.surface.width, x0, x1);
  std::vector<int> my = Map(height, sy, sh, flip_y, src.surface.height, y0, y1);
  auto sx_of = [&](int px) { return mx[static_cast<size_t>(px - r.left)]; };
  auto sy_of = [&](int py) { return my[static_cast<size_t>(py - r.top)]; };
  Paint paint = RopUsesPattern(code) ? RealizeBrush(*dst, dst->brush.get(), t.surface.mono) : Paint{};
  if (RopUsesPattern(code) && paint.null) return TRUE;
  // Shrinking merges the eliminated pixels in the two Boolean modes;
  // COLORONCOLOR and HALFTONE sample the nearest pixel.
  const int mode = dst->stretch_mode;
  if ((mode == BLACKONWHITE || mode == WHITEONBLACK) && (sw > width || sh > height)) {
    const std::vector<Span> gx = Groups(width, sx, sw, flip_x, src.surface.width, x0, x1);
    const std::vector<Span> gy = Groups(height, sy, sh, flip_y, src.surface.height, y0, y1);
    if (mode == BLACKONWHITE)
      MergeStretch<true>(t, r, src, paint, code, mx, my, gx, gy);
    else
      MergeStretch<false>(t, r, src, paint, code, mx, my, gx, gy);
    return TRUE;
  }
  if (code == 0xCC && src.Plain() && !t.surface.mono) {
    for (int row = r.top; row < r.bottom; ++row) {
      int srow = sy_of(row);
      if (srow < 0) continue;
      uint32_t* d = t.surface.Row32(row);
      const uint32_t* s = src.surface.Row32(srow);
      for (int px = r.left; px < r.right; ++px) {
        int c = mx[static_cast<size_t>(px - r.left)];
        if (c >= 0) d[px] = s[c];
      }
    }
    return TRUE;
  }
  Generic(t, r, &src, paint, code, sx_of, sy_of);
  return TRUE;
}
}  // namespace

BOOL TransparentBlt(HDC dst_handle, int x, int y, int width, int height, HDC src_handle, int sx, int sy,
                    int sw, int sh, UINT transparent) {
  auto dst = FindDc(dst_handle);
  auto src_dc = FindDc(src_handle);
  if (!dst || !src_dc) return Fail(win::ERROR_INVALID_HANDLE);
  if (dst->log) {
    Log(*dst, "TransparentBlt " + Area(x, y, width, height), "src=" + Area(sx, sy, sw, sh),
        "key=" + Hex(transparent), ClipState(*dst));
  }
  if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return Fail(win::ERROR_INVALID_PARAMETER);
  Target t = TargetOf(*dst);
  Source src;
  if (!MakeSource(*dst, *src_dc, &src)) return TRUE;
  RECT r = Intersect(t.clip, RECT{x, y, x + width, y + height});
  if (IsEmpty(r)) return TRUE;
  std::vector<int> mx = Map(width, sx, sw, false, src.surface.width, r.left - x, r.right - x);
  std::vector<int> my = Map(height, sy, sh, false, src.surface.height, r.top - y, r.bottom - y);
  // The key as a raw source word; a monochrome source matches only black or white.
  bool keyed = true;
  uint32_t key = DeviceColor(src.surface.mono, transparent);
  if (src.surface.mono && transparent != RGB(0, 0, 0) && transparent != RGB(255, 255, 255)) keyed = false;
  for (int row = r.top; row < r.bottom; ++row) {
    int srow = my[static_cast<size_t>(row - r.top)];
    if (srow < 0) continue;
    for (int px = r.left; px < r.right; ++px) {
      int c = mx[static_cast<size_t>(px - r.left)];
      if (c < 0) continue;
      uint32_t raw = src.Raw(c, srow);
      if (keyed && (raw & 0x00FFFFFFu) == (key & 0x00FFFFFFu)) continue;
      t.surface.Set(px, row, src.Convert(raw));
    }
  }
  return TRUE;
}

BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop) {
  auto dc = FindDc(handle);
  if (dc && dc->log) {
    Log(*dc, "PatBlt " + Area(x, y, width, height), RopState(rop), BrushState(dc->brush.get()),
        ColorState(*dc), ClipState(*dc));
  }
  return PatBltImpl(handle, x, y, width, height, rop);
}

BOOL BitBlt(HDC dst_handle, int x, int y, int width, int height, HDC src_handle, int sx, int sy,
            DWORD rop) {
  auto dc = FindDc(dst_handle);
  if (dc && dc->log) {
    Log(*dc, "BitBlt " + Area(x, y, width, height), "src=" + PointText(sx, sy), RopState(rop),
        ColorState(*dc), ClipState(*dc));
  }
  return BitBltImpl(dst_handle, x, y, width, height, src_handle, sx, sy, rop);
}

BOOL StretchBlt(HDC dst_handle, int x, int y, int width, int height, HDC src_handle, int sx, int sy,
                int sw, int sh, DWORD rop) {
  auto dc = FindDc(dst_handle);
  if (dc && dc->log) {
    Log(*dc, "StretchBlt " + Area(x, y, width, height), "src=" + Area(sx, sy, sw, sh), RopState(rop),
        "mode=" + std::to_string(dc->stretch_mode), ColorState(*dc), ClipState(*dc));
  }
  return StretchBltImpl(dst_handle, x, y, width, height, src_handle, sx, sy, sw, sh, rop);
}

}  // namespace gdi
