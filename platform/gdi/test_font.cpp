/*
 * Computes a font from the request alone, without reading any font data. The constructor fixes the
 * metrics and two advances, half and full width, and Render draws each glyph from them as a hollow
 * box, so text widths and pixels can be worked out by hand. MakeTestFont hands it out as a plain
 * FontInstance.
 */
#include <algorithm>

#include "platform/gdi/font_instance_internal.h"

namespace gdi {
namespace detail {

namespace {

// Every character a box of its advance (font_table.h).
class TestFont : public FontInstance {
 public:
  // An em of 12 without a width gives descent 3, ascent 9, half width 6 and full width 12.
  explicit TestFont(const FontRequest& request) {
    FontMetrics& m = metrics_;
    m.em = request.em > 0 ? request.em : request.cell;
    m.descent = m.em / 4;
    m.ascent = m.em - m.descent;
    m.height = m.em;
    half_ = request.width > 0 ? request.width : std::max(1, m.em / 2);
    full_ = request.width > 0 ? 2 * request.width : m.em;
    bold_ = request.weight >= FW_SEMIBOLD;
    // Includes the extra pixel that Render adds to each bold advance, so metrics and glyphs agree.
    m.ave_char_width = half_ + (bold_ ? 1 : 0);
    m.max_char_width = full_ + (bold_ ? 1 : 0);
    m.weight = request.weight;
    m.italic = request.italic;
    m.underline = request.underline;
    m.strike_out = request.strike_out;
    m.char_set = request.char_set;
    m.pitch_and_family = static_cast<BYTE>(0x07 | (request.pitch_and_family & 0xF0));
    m.underline_offset = m.descent >= 2 ? 1 : 0;
    m.strike_offset = -(m.ascent / 2);
  }

 protected:
  bool Render(char32_t code, Glyph* out) override {
    Glyph g;
    g.advance = code <= 0xFF ? half_ : full_;
    bool blank =
        code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x20 || code == 0xA0 || code == 0x3000;
    // Blanks keep their advance but get no bitmap; an advance of 1 would leave a box of width 0.
    if (!blank && g.advance > 1) {
      // One pixel narrower than the advance, which keeps neighbouring boxes apart.
      g.width = g.advance - 1;
      g.rows = metrics_.height;
      g.top = metrics_.ascent;
      g.bits.assign(static_cast<size_t>(g.width) * g.rows, 0);
      for (int y = 0; y < g.rows; ++y) {
        for (int x = 0; x < g.width; ++x) {
          bool edge = y == 0 || y == g.rows - 1 || x == 0 || x == g.width - 1;
          g.bits[static_cast<size_t>(y) * g.width + x] = edge ? 1 : 0;
        }
      }
    }
    if (bold_) {
      // As the installed faces are made bold: drawn twice, one pixel apart.
      Glyph b = g;
      b.advance = g.advance + 1;
      if (g.width > 0) {
        b.width = g.width + 1;
        b.bits.assign(static_cast<size_t>(b.width) * g.rows, 0);
        for (int y = 0; y < g.rows; ++y) {
          for (int x = 0; x < b.width; ++x) {
            // The bounds tests come before Covered, as b is one column wider than g. A box 5 wide
            // becomes 6, and its advance goes from 6 to 7.
            bool on = (x < g.width && g.Covered(x, y)) || (x > 0 && g.Covered(x - 1, y));
            b.bits[static_cast<size_t>(y) * b.width + x] = on ? 1 : 0;
          }
        }
      }
      g = std::move(b);
    }
    *out = std::move(g);
    return true;
  }
  Glyph Missing(char32_t code) override {
    Glyph g;
    Render(code, &g);
    return g;
  }

 private:
  int half_ = 1;
  int full_ = 1;
  bool bold_ = false;
};

}  // namespace

std::shared_ptr<FontInstance> MakeTestFont(const FontRequest& request) {
  return std::make_shared<TestFont>(request);
}

}  // namespace detail
}  // namespace gdi
