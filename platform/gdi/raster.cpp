/*
 * Turns bitmaps, colours and brushes into one surface's pixel words and combines those words with
 * what is already there. A drawing call takes a Target from its DC, realises a brush into a Paint
 * for that surface and passes both to the span or rectangle painter. TargetOf keeps the clip
 * inside the bitmap and the painters cut their work to that clip, which is why the pixel accessors
 * need no bounds checks. Target and Surface own no pixels, so the bitmap must outlive them.
 */
#include <algorithm>

#include "platform/gdi/raster_internal.h"

namespace gdi {
namespace detail {

// A side of zero or less makes both sides 0. The colour bitmap is built from the width and height
// members, which works because they are declared, and so initialised, before it.
BitmapObject::BitmapObject(int w, int h, bool is_mono)
    : width(w > 0 && h > 0 ? w : 0),
      height(w > 0 && h > 0 ? h : 0),
      mono(is_mono),
      color(is_mono ? 0 : width, is_mono ? 0 : height) {
  if (mono) {
    // Rows are rounded up to whole 16-bit words: 17 pixels give 32 / 16 * 2 = 4 bytes. The zero
    // bits make a new bitmap black.
    mono_stride = (width + 15) / 16 * 2;
    mono_bits.assign(static_cast<size_t>(mono_stride) * static_cast<size_t>(height), 0);
  }
}

Surface SurfaceOf(BitmapObject& b) {
  Surface s;
  s.width = b.width;
  s.height = b.height;
  s.mono = b.mono;
  if (b.mono) {
    s.bits = b.mono_bits.data();
    s.stride = static_cast<size_t>(b.mono_stride);
  } else {
    s.bits = b.color.bits();
    s.stride = static_cast<size_t>(b.color.stride());
  }
  return s;
}

RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

Target TargetOf(DcObject& dc) {
  Target t;
  // A DC with no bitmap keeps the default empty clip, so painting on it does nothing.
  if (!dc.bitmap) return t;
  t.surface = SurfaceOf(*dc.bitmap);
  t.clip = RECT{0, 0, t.surface.width, t.surface.height};
  if (dc.has_paint_clip) t.clip = Intersect(t.clip, dc.paint_clip);
  if (dc.has_clip) t.clip = Intersect(t.clip, dc.clip);
  if (IsEmpty(t.clip)) t.clip = RECT{0, 0, 0, 0};
  return t;
}

uint32_t DeviceColor(bool mono, COLORREF color) {
  if (!mono) return ColorRefToPixel(color & 0x00FFFFFF);
  // RGB(127, 127, 127) sums to 381 and becomes black; RGB(128, 128, 128) sums to 384 and becomes
  // white.
  return GetRValue(color) + GetGValue(color) + GetBValue(color) > 382 ? 0xFFFFFFFFu : 0u;
}

COLORREF WordColor(bool mono, uint32_t word) {
  if (mono) return (word & 1) ? RGB(255, 255, 255) : RGB(0, 0, 0);
  return PixelToColorRef(word & 0x00FFFFFF);
}

Paint SolidPaint(uint32_t word) {
  Paint p;
  p.null = false;
  p.words.assign(1, word);
  return p;
}

namespace {

// The 8 x 8 hatches, a row a byte, the leftmost pixel in the top bit.
// clang-format off
constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};
// clang-format on

}  // namespace

Paint RealizeBrush(const DcObject& dc, const BrushObject* brush, bool mono) {
  Paint p;
  if (!brush || brush->style == BS_NULL) return p;
  p.null = false;
  p.org_x = dc.brush_org.x;
  p.org_y = dc.brush_org.y;
  switch (brush->style) {
    case BS_SOLID: p.words.assign(1, DeviceColor(mono, brush->color)); break;
    case BS_HATCHED: {
      p.width = p.height = 8;
      uint32_t fg = DeviceColor(mono, brush->color), bg = DeviceColor(mono, dc.bk_color);
      bool transparent = dc.bk_mode == TRANSPARENT;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          // The hatch number indexes the table directly, so it must be 0 to 5. In a row byte of
          // 0x08 only x = 4 is on the line: 0x08 >> 3 is 1.
          bool line = (kHatches[brush->hatch][y] >> (7 - x)) & 1;
          p.words.push_back(line ? fg : bg);
          if (transparent) p.opaque.push_back(line ? 1 : 0);
        }
      }
      break;
    }
    case BS_PATTERN: {
      BitmapObject& b = const_cast<BitmapObject&>(*brush->pattern);
      Surface s = SurfaceOf(b);
      // An empty pattern becomes a null paint, because Paint::Index would divide by its width of
      // 0.
      if (s.width == 0) return Paint{};
      p.width = s.width;
      p.height = s.height;
      // A monochrome pattern takes the DC's text colour for 0 and its
      // background colour for 1; a colour one is converted to the device.
      uint32_t fg = DeviceColor(mono, dc.text_color), bg = DeviceColor(mono, dc.bk_color);
      p.words.reserve(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
      for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
          uint32_t w = s.Get(x, y);
          if (s.mono)
            p.words.push_back((w & 1) ? bg : fg);
          else
            p.words.push_back(mono ? DeviceColor(true, WordColor(false, w)) : w);
        }
      }
      break;
    }
    default: return Paint{};
  }
  return p;
}

void FillSpan(Target& t, int y, int x0, int x1, const Paint& paint, int rop2) {
  if (paint.null || y < t.clip.top || y >= t.clip.bottom) return;
  x0 = std::max(x0, static_cast<int>(t.clip.left));
  x1 = std::min(x1, static_cast<int>(t.clip.right));
  if (x0 >= x1) return;
  Surface& s = t.surface;
  // Copying one colour needs no read of the destination, so the row is filled directly. This goes
  // round Surface::Set, hence the mask that keeps the fourth byte 0.
  if (!s.mono && paint.Solid() && rop2 == R2_COPYPEN) {
    uint32_t* row = s.Row32(y);
    std::fill(row + x0, row + x1, paint.words[0] & 0x00FFFFFFu);
    return;
  }
  for (int x = x0; x < x1; ++x) {
    if (!paint.Visible(x, y)) continue;
    s.Set(x, y, Rop2(rop2, paint.At(x, y), s.Get(x, y)));
  }
}

void PatRect(Target& t, RECT r, const Paint& paint, uint8_t code) {
  r = Intersect(r, t.clip);
  if (IsEmpty(r)) return;
  Surface& s = t.surface;
  // A code that ignores the pattern, such as 0x55, works with a null paint; a code that reads it
  // then draws nothing.
  bool pattern = RopUsesPattern(code);
  if (pattern && paint.null) return;
  // 0xF0 is a plain copy of the pattern: its set bits, 4 to 7, are the cases in which the pattern
  // bit is 1.
  if (!s.mono && code == 0xF0 && paint.Solid()) {
    uint32_t w = paint.words[0] & 0x00FFFFFFu;
    for (int y = r.top; y < r.bottom; ++y) std::fill(s.Row32(y) + r.left, s.Row32(y) + r.right, w);
    return;
  }
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      if (pattern && !paint.Visible(x, y)) continue;
      uint32_t p = pattern ? paint.At(x, y) : 0;
      s.Set(x, y, Rop3(code, p, 0, s.Get(x, y)));
    }
  }
}

void PutPixel(Target& t, int x, int y, uint32_t word, int rop2) {
  if (!t.Contains(x, y)) return;
  t.surface.Set(x, y, Rop2(rop2, word, t.surface.Get(x, y)));
}

}  // namespace detail
}  // namespace gdi
