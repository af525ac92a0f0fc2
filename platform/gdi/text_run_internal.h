// The core under every text call: texts as characters, lines of glyphs with
// their advances, and painting them with a DC's colours and mode. Not part
// of the interface.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/raster_internal.h"

namespace gdi {
namespace detail {

// A text as characters, with the number of source units (GBK bytes or
// UTF-16 units) each was made of.
struct CodeText {
  std::u32string codes;
  std::vector<uint8_t> sizes;
};
// Lead-byte aware: a lead byte and its trail byte are one character; a byte
// that is no character becomes '?' (0x80 is the euro sign).
CodeText FromGbk(const char* text, size_t count);
// A surrogate pair is one character; an unpaired surrogate stands as it is.
CodeText FromUtf16(const char16_t* text, size_t count);
// The number of units of a zero-terminated text.
size_t TextLength(const char* text);
size_t TextLength(const char16_t* text);

// Advances from per-unit entries: each character takes the sum of its units'.
std::vector<int> SumAdvances(const CodeText& text, const int* dx);

// A line of glyphs of one font.
struct Run {
  std::vector<const Glyph*> glyphs;
  std::vector<int> advances;
  int width = 0;
};
// The glyphs of the text, advancing by `advances` where given, else by
// their own.
Run Shape(FontInstance& font, std::u32string_view codes, const int* advances);

// Paints a run with its left end at x and its cell's top at `top`: the cell
// with the background colour first when `fill_cell`, then the glyphs in the
// text colour, then underline and strike-out as the font asks, all within
// `clip`.
void PaintRun(DcObject& dc, Target& t, const RECT& clip, FontInstance& font, const Run& run, int x,
              int top, bool fill_cell);
// Underlines the span [x0, x1) of a line whose cell's top is `top`.
void PaintUnderline(DcObject& dc, Target& t, const RECT& clip, const FontMetrics& m, int x0, int x1,
                    int top);

// Where a text of that width goes by the DC's alignment (text.h): the left
// end, the cell's top, and where the current position moves (with
// TA_UPDATECP the text starts at the current position and x and y are not
// used).
struct Placement {
  int left;
  int top;
  POINT position;
};
Placement PlaceText(const DcObject& dc, const FontMetrics& m, int x, int y, int width);

// ExtTextOut on characters: options, rectangle and advances as there. With
// `placed` it also tells where the text went.
void ExtTextOutCore(DcObject& dc, int x, int y, UINT options, const RECT* rect, std::u32string_view codes,
                    const int* advances, Placement* placed = nullptr);

}  // namespace detail
}  // namespace gdi
