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

// Runs the generic per-pixel raster operation over r, with source
// coordinates from sx_of and sy_of (-1: no source pixel).
template <typename SX, typename SY>
void Generic(Target& t, const RECT& r, const Source* src, const Paint& paint, uint8_t code, SX sx_of,
             SY sy_of) {
  bool pattern = RopUsesPattern(code), dest = ((code >> 1) ^ code) & 0x55;
  for (int y = r.top; y < r.bottom; ++y) {
    int sy = src ? sy_of(y) : 0;
    if (src && sy < 0) continue;
    for (int x = r.left; x < r.right; ++x) {
      uint32_t s = 0;
      if (src) {
        int sx = sx_of(x);
        if (sx < 0) continue;
        s = src->Convert(src->Raw(sx, sy));
      }
      if (pattern && !paint.Visible(x, y)) continue;
      uint32_t p = pattern ? paint.At(x, y) : 0;
      uint32_t d = dest ? t.surface.Get(x, y) : 0;
      t.surface.Set(x, y, Rop3(code, p, s, d));
    }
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

// Source coordinates of each destination offset: nearest, the first source
// pixel of a group when shrinking, mirrored on request; -1 outside.
std::vector<int> Map(int size, int src_pos, int src_size, bool flip, int limit) {
  std::vector<int> m(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) {
    int64_t j = int64_t{i} * src_size / size;
    if (flip) j = src_size - 1 - j;
    int64_t s = src_pos + j;
    m[static_cast<size_t>(i)] = s >= 0 && s < limit ? static_cast<int>(s) : -1;
  }
  return m;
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
  std::vector<int> mx = Map(width, sx, sw, flip_x, src.surface.width);
  std::vector<int> my = Map(height, sy, sh, flip_y, src.surface.height);
  auto sx_of = [&](int px) { return mx[static_cast<size_t>(px - x)]; };
  auto sy_of = [&](int py) { return my[static_cast<size_t>(py - y)]; };
  Paint paint = RopUsesPattern(code) ? RealizeBrush(*dst, dst->brush.get(), t.surface.mono) : Paint{};
  if (RopUsesPattern(code) && paint.null) return TRUE;
  if (code == 0xCC && src.Plain() && !t.surface.mono) {
    for (int row = r.top; row < r.bottom; ++row) {
      int srow = sy_of(row);
      if (srow < 0) continue;
      uint32_t* d = t.surface.Row32(row);
      const uint32_t* s = src.surface.Row32(srow);
      for (int px = r.left; px < r.right; ++px) {
        int c = mx[static_cast<size_t>(px - x)];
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
  std::vector<int> mx = Map(width, sx, sw, false, src.surface.width);
  std::vector<int> my = Map(height, sy, sh, false, src.surface.height);
  // The key as a raw source word; a monochrome source matches only black or white.
  bool keyed = true;
  uint32_t key = DeviceColor(src.surface.mono, transparent);
  if (src.surface.mono && transparent != RGB(0, 0, 0) && transparent != RGB(255, 255, 255)) keyed = false;
  for (int row = r.top; row < r.bottom; ++row) {
    int srow = my[static_cast<size_t>(row - y)];
    if (srow < 0) continue;
    for (int px = r.left; px < r.right; ++px) {
      int c = mx[static_cast<size_t>(px - x)];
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
