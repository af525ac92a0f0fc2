// The raster core under every drawing call: a view of a bitmap's pixels as
// 32-bit words, the area a DC may touch, colours in a device's format, the
// binary and ternary raster operations, brushes realised for one device, and
// painting of spans and single pixels. Not part of the interface.
//
// A pixel word is 0x00RRGGBB on a 32-bit bitmap and 0 or 0xFFFFFFFF (white)
// on a monochrome one, so one set of bitwise operations serves both; stores
// keep the fourth byte 0 and a monochrome bit from the word's lowest bit.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/objects_internal.h"

namespace gdi {
namespace detail {

struct Surface {
  int width = 0;
  int height = 0;
  bool mono = false;
  uint8_t* bits = nullptr;
  size_t stride = 0;

  uint32_t Get(int x, int y) const {
    const uint8_t* row = bits + static_cast<size_t>(y) * stride;
    if (mono) return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0xFFFFFFFFu : 0u;
    uint32_t v;
    std::memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
    return v;
  }
  void Set(int x, int y, uint32_t v) {
    uint8_t* row = bits + static_cast<size_t>(y) * stride;
    if (mono) {
      uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
      if (v & 1)
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= static_cast<uint8_t>(~bit);
      return;
    }
    v &= 0x00FFFFFFu;
    std::memcpy(row + static_cast<size_t>(x) * 4, &v, 4);
  }
  uint32_t* Row32(int y) { return reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y) * stride); }
  const uint32_t* Row32(int y) const {
    return reinterpret_cast<const uint32_t*>(bits + static_cast<size_t>(y) * stride);
  }
};

Surface SurfaceOf(BitmapObject& bitmap);

// A surface and the part of it a DC may draw on (empty when none).
struct Target {
  Surface surface;
  RECT clip{0, 0, 0, 0};
  bool Contains(int x, int y) const {
    return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
  }
  bool Empty() const { return clip.left >= clip.right || clip.top >= clip.bottom; }
};
Target TargetOf(DcObject& dc);
RECT Intersect(const RECT& a, const RECT& b);
bool IsEmpty(const RECT& r);

// A COLORREF as a pixel word of the surface: its 0x00RRGGBB form, or on a
// monochrome surface white when it lies nearer white than black (the sum of
// its channels above 382), else black.
uint32_t DeviceColor(bool mono, COLORREF color);
// A pixel word as the COLORREF it shows.
COLORREF WordColor(bool mono, uint32_t word);

// The raster operations, bit by bit through their truth tables.
inline uint32_t Rop2(int mode, uint32_t pen, uint32_t dst) {
  switch (mode) {
    case R2_COPYPEN: return pen;
    case R2_NOTXORPEN: return ~(pen ^ dst);
    case R2_XORPEN: return pen ^ dst;
    case R2_NOP: return dst;
    default: break;
  }
  // Bit (pen * 2 + dst) of mode - 1 is the result for those bits.
  uint32_t table = static_cast<uint32_t>(mode - 1) & 0xF;
  uint32_t r = 0;
  if (table & 1) r |= ~pen & ~dst;
  if (table & 2) r |= ~pen & dst;
  if (table & 4) r |= pen & ~dst;
  if (table & 8) r |= pen & dst;
  return r;
}
inline uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(code & (1u << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}
inline uint8_t RopCode(DWORD rop) { return static_cast<uint8_t>((rop >> 16) & 0xFF); }
inline bool RopUsesSource(uint8_t c) { return ((c >> 2) ^ c) & 0x33; }
inline bool RopUsesPattern(uint8_t c) { return ((c >> 4) ^ c) & 0x0F; }

// A brush made ready for one surface: its pattern in the surface's words,
// laid from the brush origin, with the pixels it leaves alone (the gaps of a
// hatch in TRANSPARENT mode).
struct Paint {
  bool null = true;
  int width = 1;
  int height = 1;
  int org_x = 0;
  int org_y = 0;
  std::vector<uint32_t> words;
  std::vector<uint8_t> opaque;  // empty: every pixel is drawn
  bool Solid() const { return !null && width == 1 && height == 1 && opaque.empty(); }
  int Index(int x, int y) const {
    int px = (x - org_x) % width, py = (y - org_y) % height;
    if (px < 0) px += width;
    if (py < 0) py += height;
    return py * width + px;
  }
  uint32_t At(int x, int y) const { return words[static_cast<size_t>(Index(x, y))]; }
  bool Visible(int x, int y) const { return opaque.empty() || opaque[static_cast<size_t>(Index(x, y))]; }
};
Paint RealizeBrush(const DcObject& dc, const BrushObject* brush, bool mono);
Paint SolidPaint(uint32_t word);

// Paints [x0, x1) of row y, clipped, combining with `rop2`.
void FillSpan(Target& t, int y, int x0, int x1, const Paint& paint, int rop2);
// Paints a rectangle with a ternary raster operation that reads no source.
void PatRect(Target& t, RECT r, const Paint& paint, uint8_t code);
void PutPixel(Target& t, int x, int y, uint32_t word, int rop2);

}  // namespace detail
}  // namespace gdi
