/*
 * Turns encoded text into positioned glyphs and paints them on a DC's target. FromGbk and
 * FromUtf16 produce characters with their source unit counts, which SumAdvances uses to fold
 * per-unit widths into per-character ones. ExtTextOutCore then drives the rest: Shape picks glyphs
 * and totals the width, PlaceText turns that width and the alignment into a position, and PaintRun
 * draws. The clip rectangle is handed down to each fill and glyph, so nothing lands outside it.
 */
#include "platform/gdi/text_run_internal.h"

#include <algorithm>

#include "platform/gdi/text.h"
#include "platform/text/dbcs.h"
#include "platform/text/gbk_table_internal.h"

namespace gdi {
namespace detail {

CodeText FromGbk(const char* text, size_t count) {
  CodeText out;
  out.codes.reserve(count);
  out.sizes.reserve(count);
  const char16_t* table = qor_platform::gbk::DecodeTable();
  std::string_view s(text, count);
  for (size_t i = 0; i < count;) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t n = qor_platform::GbkCharSize(s, i);
    char32_t c;
    if (n == 2) {
      c = qor_platform::gbk::DecodePair(table, b, static_cast<unsigned char>(s[i + 1]));
      // An undecodable pair becomes one '?' that still counts two bytes, so `sizes` keeps adding
      // up to `count` and per-byte advances stay in step.
      if (c == 0) c = U'?';
    } else {
      c = b < 0x80 ? b : b == 0x80 ? U'\u20AC' : U'?';
    }
    out.codes += c;
    out.sizes.push_back(static_cast<uint8_t>(n));
    i += n;
  }
  return out;
}

CodeText FromUtf16(const char16_t* text, size_t count) {
  CodeText out;
  out.codes.reserve(count);
  out.sizes.reserve(count);
  for (size_t i = 0; i < count;) {
    char32_t c = text[i];
    // The bound is tested before text[i + 1] is read, so a high surrogate in last place is kept as
    // a single unit.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      out.codes += 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      out.sizes.push_back(2);
      i += 2;
    } else {
      out.codes += c;
      out.sizes.push_back(1);
      ++i;
    }
  }
  return out;
}

size_t TextLength(const char* text) { return std::char_traits<char>::length(text); }
size_t TextLength(const char16_t* text) { return std::char_traits<char16_t>::length(text); }

// `dx` must hold one entry for each source unit, not for each character. Sizes {1, 2} with dx {7,
// 6, 6} give advances {7, 12}.
std::vector<int> SumAdvances(const CodeText& text, const int* dx) {
  std::vector<int> advances(text.codes.size());
  size_t unit = 0;
  for (size_t i = 0; i < advances.size(); ++i) {
    int sum = 0;
    for (int k = 0; k < text.sizes[i]; ++k) sum += dx[unit++];
    advances[i] = sum;
  }
  return advances;
}

// The run only points at the font's glyphs, so it must not outlive them. `advances`, when given,
// is indexed by character; per-unit widths go through SumAdvances first.
Run Shape(FontInstance& font, std::u32string_view codes, const int* advances) {
  Run run;
  run.glyphs.resize(codes.size());
  font.Lookup(codes.data(), codes.size(), run.glyphs.data());
  run.advances.resize(codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    run.advances[i] = advances ? advances[i] : run.glyphs[i]->advance;
    run.width += run.advances[i];
  }
  return run;
}

namespace {

void FillBox(Target& t, const RECT& clip, RECT box, uint32_t word) {
  box = Intersect(box, clip);
  if (IsEmpty(box)) return;
  PatRect(t, box, SolidPaint(word), 0xF0);
}

// Mixes the three low bytes separately and leaves the top byte 0. Adding 127 rounds to nearest: f
// 100, b 200, a 64 gives 44727 / 255 = 175, where plain division would give 174.
inline uint32_t Blend(uint32_t fg, uint32_t bg, unsigned a) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    unsigned f = (fg >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
    out |= ((f * a + b * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

void PaintGlyph(Target& t, const RECT& clip, const Glyph& g, int pen_x, int baseline, uint32_t word) {
  // `left` counts right from the pen and `top` counts up from the baseline: with baseline 20 and
  // top 12 the first row is at y 8.
  int gx = pen_x + g.left, gy = baseline - g.top;
  // Clipping the ranges up front keeps both loops inside the clip and the glyph's bits; a glyph
  // wholly outside gives an empty range.
  int x0 = std::max(gx, static_cast<int>(clip.left)),
      x1 = std::min(gx + g.width, static_cast<int>(clip.right));
  int y0 = std::max(gy, static_cast<int>(clip.top)),
      y1 = std::min(gy + g.rows, static_cast<int>(clip.bottom));
  Surface& s = t.surface;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* row = g.bits.data() + static_cast<size_t>(y - gy) * g.width;
    for (int x = x0; x < x1; ++x) {
      unsigned a = row[x - gx];
      if (a == 0) continue;
      if (!g.gray || s.mono) {
        // A mono surface cannot blend, so gray coverage counts as ink from 128 up. A glyph that is
        // not gray inks every nonzero pixel.
        if (!g.gray || a >= 128) s.Set(x, y, word);
      } else {
        s.Set(x, y, a == 255 ? word : Blend(word, s.Get(x, y), a));
      }
    }
  }
}

}  // namespace

void PaintUnderline(DcObject& dc, Target& t, const RECT& clip, const FontMetrics& m, int x0, int x1,
                    int top) {
  int y = top + m.ascent + m.underline_offset;
  FillBox(t, clip, RECT{x0, y, x1, y + m.underline_size}, DeviceColor(t.surface.mono, dc.text_color));
}

void PaintRun(DcObject& dc, Target& t, const RECT& clip, FontInstance& font, const Run& run, int x,
              int top, bool fill_cell) {
  if (t.Empty() || IsEmpty(clip)) return;
  const FontMetrics& m = font.metrics();
  bool mono = t.surface.mono;
  if (fill_cell)
    FillBox(t, clip, RECT{x, top, x + run.width, top + m.height}, DeviceColor(mono, dc.bk_color));
  uint32_t word = DeviceColor(mono, dc.text_color);
  int baseline = top + m.ascent, pen = x;
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    const Glyph& g = *run.glyphs[i];
    // A glyph without bits paints nothing but still moves the pen.
    if (!g.bits.empty()) PaintGlyph(t, clip, g, pen, baseline, word);
    pen += run.advances[i];
  }
  if (m.underline) PaintUnderline(dc, t, clip, m, x, x + run.width, top);
  if (m.strike_out) {
    int y = baseline + m.strike_offset;
    FillBox(t, clip, RECT{x, y, x + run.width, y + m.strike_size}, word);
  }
}

Placement PlaceText(const DcObject& dc, const FontMetrics& m, int x, int y, int width) {
  UINT align = dc.text_align;
  Placement p{0, 0, dc.position};
  if (align & TA_UPDATECP) {
    x = dc.position.x;
    y = dc.position.y;
  }
  // TA_CENTER contains the TA_RIGHT bit, so it is compared as a whole and first; TA_BASELINE and
  // TA_BOTTOM below overlap the same way.
  bool center = (align & TA_CENTER) == TA_CENTER, right = !center && (align & TA_RIGHT);
  p.left = center ? x - width / 2 : right ? x - width : x;
  if ((align & TA_BASELINE) == TA_BASELINE) {
    p.top = y - m.ascent;
  } else if (align & TA_BOTTOM) {
    p.top = y - m.height;
  } else {
    p.top = y;
  }
  // With width 30 and a start at x 100, left alignment moves the position to 130 and right
  // alignment to 70; centred text leaves it alone.
  if ((align & TA_UPDATECP) && !center) p.position.x = right ? x - width : x + width;
  return p;
}

void ExtTextOutCore(DcObject& dc, int x, int y, UINT options, const RECT* given,
                    std::u32string_view codes, const int* advances, Placement* placed) {
  Target t = TargetOf(dc);
  // The rectangle is taken with its corners in order.
  RECT ordered{};
  const RECT* rect = nullptr;
  if (given) {
    ordered = RECT{std::min(given->left, given->right), std::min(given->top, given->bottom),
                   std::max(given->left, given->right), std::max(given->top, given->bottom)};
    rect = &ordered;
  }
  // This fill comes before the text and does not depend on it, so an empty text with ETO_OPAQUE
  // still fills the rectangle.
  if ((options & ETO_OPAQUE) && rect) {
    RECT r = Intersect(*rect, t.clip);
    if (!IsEmpty(r)) PatRect(t, r, SolidPaint(DeviceColor(t.surface.mono, dc.bk_color)), 0xF0);
  }
  FontInstance& font = *dc.font->Realized();
  Run run = Shape(font, codes, advances);
  Placement p = PlaceText(dc, font.metrics(), x, y, run.width);
  // Position and `placed` are set before the empty-text return, so callers get a placement for an
  // empty text too.
  dc.position = p.position;
  if (placed) *placed = p;
  if (codes.empty()) return;
  RECT clip = t.clip;
  if ((options & ETO_CLIPPED) && rect) clip = Intersect(clip, *rect);
  PaintRun(dc, t, clip, font, run, p.left, p.top, dc.bk_mode == OPAQUE);
}

}  // namespace detail
}  // namespace gdi
