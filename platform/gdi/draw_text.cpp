/*
 * Lays out text in a rectangle and paints or measures it. The entry points meet in DrawAny, which
 * settles the length and decodes GBK or UTF-16 into code points for Draw. Draw strips the &
 * prefixes, lets Layout split the result into lines, gives each line its characters, advances and
 * underline marks, and then either writes the size back to the rectangle or paints line by line.
 * Wrapping, measuring, glyphs and underlines all use the same advances, which keeps them in step.
 * Layout refers to the prepared text, so that text must outlive it.
 */
#include "platform/gdi/draw_text.h"

#include <algorithm>

#include "platform/gdi/call_log_internal.h"
#include "platform/gdi/text_run_internal.h"
#include "platform/win/last_error.h"

namespace gdi {

using namespace detail;

namespace {

// East Asian characters and full-width forms, next to which CanBreakBefore allows a line break
// without a blank.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The text after its "&" prefixes, with the characters to underline.
struct Prepared {
  std::u32string codes;
  std::vector<bool> underlined;
};

// Both members grow together, so an index means the same character in each. "a&bc" gives abc with
// b marked, "&&" gives one unmarked &, and a single & at the very end vanishes.
Prepared Prefixes(const std::u32string& in, bool prefixes) {
  Prepared p;
  bool mark = false;
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (prefixes && c == U'&') {
      if (i + 1 < in.size() && in[i + 1] == U'&') {
        ++i;
      } else {
        mark = true;
        continue;
      }
    }
    p.codes += c;
    p.underlined.push_back(mark);
    mark = false;
  }
  return p;
}

struct Line {
  size_t begin;
  size_t end;
  bool hard;  // ends its paragraph
};

class Layout {
 public:
  // The tab width must be at least 1, as Advance divides by it; Draw sees to that. Glyphs are
  // looked up once here because wrapping and drawing both ask for the advances.
  Layout(FontInstance& font, const Prepared& text, UINT format, int width, int tab_width)
      : text_(text), format_(format), width_(width), tab_width_(tab_width) {
    glyphs_.resize(text.codes.size());
    font.Lookup(text.codes.data(), text.codes.size(), glyphs_.data());
  }

  std::vector<Line> Lines() const {
    std::vector<Line> lines;
    const std::u32string& c = text_.codes;
    size_t n = c.size(), p = 0;
    bool single = format_ & DT_SINGLELINE;
    while (true) {
      size_t end = p;
      if (single) {
        // On a single line CR and LF do not break; they stay in it as characters.
        end = n;
      } else {
        while (end < n && c[end] != U'\r' && c[end] != U'\n') ++end;
      }
      if ((format_ & DT_WORDBREAK) && !single) {
        Wrap(p, end, &lines);
      } else {
        lines.push_back(Line{p, end, true});
      }
      if (end >= n) break;
      size_t next = end + 1;
      // CR LF counts as one break, while a lone CR or LF is a break too, so two LFs between words
      // leave an empty line.
      if (c[end] == U'\r' && next < n && c[next] == U'\n') ++next;
      if (next >= n) break;  // a break at the very end starts no line
      p = next;
    }
    return lines;
  }

  // The advance of character i at x from the line's start.
  int Advance(size_t i, int x) const {
    // A tab reaches to the next stop, counted from the line's start: with stops every 48 it
    // advances 46 at x = 50, and a full 48 at x = 48.
    if (text_.codes[i] == U'\t' && (format_ & DT_EXPANDTABS))
      return (x / tab_width_ + 1) * tab_width_ - x;
    return glyphs_[i]->advance;
  }
  int Width(size_t begin, size_t end) const {
    int x = 0;
    for (size_t i = begin; i < end; ++i) x += Advance(i, x);
    return x;
  }
  const Glyph* glyph(size_t i) const { return glyphs_[i]; }

 private:
  // Reads the character before i, so i must be at least 1. After a run of blanks the break comes
  // before the first non-blank; elsewhere it takes a wide character on either side, unless the
  // format forbids that.
  bool CanBreakBefore(size_t i) const {
    char32_t a = text_.codes[i - 1], b = text_.codes[i];
    if (a == U' ') return b != U' ';
    if (format_ & DT_NOFULLWIDTHCHARBREAK) return false;
    return IsWide(a) || IsWide(b);
  }

  // Fills a line, then steps back to a break. With characters 10 wide and a width of 50, "ab cdef"
  // stops before e, returns to the break at index 3 and gives "ab", then "cdef". An empty
  // paragraph still gives one empty line.
  void Wrap(size_t begin, size_t end, std::vector<Line>* lines) const {
    const std::u32string& c = text_.codes;
    size_t s = begin;
    do {
      int x = 0;
      size_t i = s, last_break = 0;
      while (i < end) {
        int adv = Advance(i, x);
        // The first character is taken even when it is too wide, so each pass moves forward and
        // the loop ends.
        if (x + adv > width_ && i > s) break;
        x += adv;
        ++i;
        if (i < end && CanBreakBefore(i)) last_break = i;
      }
      size_t e;
      if (i >= end) {
        e = end;
      } else if (c[i] == U' ') {
        e = i;
      } else if (last_break > s) {
        // A break found on this line lies after s, and 0 means none was found; a word that
        // overruns from the line's start goes on to the cases below.
        e = last_break;
      } else if (format_ & DT_END_ELLIPSIS) {
        // The word stays whole, to be cut or clipped.
        e = i;
        while (e < end && !CanBreakBefore(e)) ++e;
      } else {
        e = i;
      }
      // Blanks around a wrap belong to neither line, so they do not shift centred or right-aligned
      // text.
      size_t trimmed = e;
      while (trimmed > s && c[trimmed - 1] == U' ') --trimmed;
      lines->push_back(Line{s, trimmed, e >= end});
      s = e;
      while (s < end && c[s] == U' ') ++s;
    } while (s < end);
  }

  const Prepared& text_;
  UINT format_;
  int width_;
  int tab_width_;
  std::vector<const Glyph*> glyphs_;
};

std::string FormatText(UINT f) {
  static const struct {
    UINT bit;
    const char* name;
  } kNames[] = {{DT_CENTER, "CENTER"},
                {DT_RIGHT, "RIGHT"},
                {DT_VCENTER, "VCENTER"},
                {DT_BOTTOM, "BOTTOM"},
                {DT_WORDBREAK, "WORDBREAK"},
                {DT_SINGLELINE, "SINGLELINE"},
                {DT_EXPANDTABS, "EXPANDTABS"},
                {DT_TABSTOP, "TABSTOP"},
                {DT_NOCLIP, "NOCLIP"},
                {DT_EXTERNALLEADING, "EXTERNALLEADING"},
                {DT_CALCRECT, "CALCRECT"},
                {DT_NOPREFIX, "NOPREFIX"},
                {DT_END_ELLIPSIS, "END_ELLIPSIS"},
                {DT_NOFULLWIDTHCHARBREAK, "NOFULLWIDTHCHARBREAK"},
                {DT_HIDEPREFIX, "HIDEPREFIX"},
                {DT_PREFIXONLY, "PREFIXONLY"}};
  std::string text;
  for (const auto& n : kNames) {
    if (!(f & n.bit)) continue;
    if (!text.empty()) text += '|';
    text += n.name;
  }
  return text.empty() ? "0" : text;
}

int Draw(HDC handle, const CodeText& source, size_t source_units, RECT* rect, UINT format,
         DRAWTEXTPARAMS* params) {
  auto dc = FindDc(handle);
  if (!dc) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!rect) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return 0;
  }
  FontInstance& font = *dc->font->Realized();
  const FontMetrics& m = font.metrics();
  int tab_chars = 8;
  if (format & DT_TABSTOP) {
    tab_chars = static_cast<int>((format >> 8) & 0xFF);
    // With DT_TABSTOP the second byte is the tab size, not flags. Left in, a size of 4 would be
    // 0x400, which is DT_CALCRECT, and the text would be measured instead of drawn.
    format &= ~(0xFF00u);
  }
  int left_margin = 0, right_margin = 0;
  if (params) {
    if (params->iTabLength > 0) tab_chars = params->iTabLength;
    left_margin = params->iLeftMargin;
    right_margin = params->iRightMargin;
    // Counted in source units, bytes or UTF-16 units, and always the whole text, even where lines
    // are cut or clipped.
    params->uiLengthDrawn = static_cast<UINT>(source_units);
  }
  int tab_width = std::max(1, tab_chars * m.ave_char_width);
  int line_height = m.height + ((format & DT_EXTERNALLEADING) ? m.external_leading : 0);
  bool single = format & DT_SINGLELINE;
  // Logged before DT_CALCRECT can change the rectangle, so the line shows it as it was passed in.
  if (dc->log) {
    Log(*dc, "DrawText rect=" + RectText(*rect), "fmt=" + FormatText(format), Quoted(source.codes),
        TextState(*dc));
  }
  if (source.codes.empty()) {
    if (format & DT_CALCRECT) {
      rect->right = rect->left;
      rect->bottom = rect->top + (single ? line_height : 0);
    }
    return 0;
  }

  Prepared text = Prefixes(source.codes, !(format & DT_NOPREFIX));
  int width = rect->right - rect->left - left_margin - right_margin;
  Layout layout(font, text, format, width, tab_width);
  std::vector<Line> lines = layout.Lines();

  // Each line as drawn: its characters (tabs as blanks), advances and the
  // characters to underline.
  struct Drawn {
    std::u32string codes;
    std::vector<int> advances;
    std::vector<bool> underlined;
    int width = 0;
  };
  std::vector<Drawn> drawn(lines.size());
  int widest = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    const Line& line = lines[k];
    Drawn& d = drawn[k];
    int x = 0;
    for (size_t i = line.begin; i < line.end; ++i) {
      int adv = layout.Advance(i, x);
      char32_t c = text.codes[i];
      d.codes += (c == U'\t' && (format & DT_EXPANDTABS)) ? U' ' : c;
      d.advances.push_back(adv);
      d.underlined.push_back(text.underlined[i]);
      x += adv;
    }
    d.width = x;
    // Only a line that ends its paragraph is cut. In a width of 50, with characters 10 and dots 5
    // wide, three characters fit beside the dots (30 + 15) and a fourth does not. If even the dots
    // are too wide, they alone remain.
    if ((format & DT_END_ELLIPSIS) && line.hard && d.width > width) {
      const Glyph* dot = font.Lookup(U'.');
      int dots = 3 * dot->advance;
      size_t keep = 0;
      int kept = 0;
      while (keep < d.codes.size() && kept + d.advances[keep] + dots <= width) kept += d.advances[keep++];
      d.codes.resize(keep);
      d.advances.resize(keep);
      d.underlined.resize(keep);
      for (int i = 0; i < 3; ++i) {
        d.codes += U'.';
        d.advances.push_back(dot->advance);
        d.underlined.push_back(false);
      }
      d.width = kept + dots;
    }
    widest = std::max(widest, d.width);
  }
  int height = static_cast<int>(lines.size()) * line_height;
  if (format & DT_CALCRECT) {
    rect->right = rect->left + left_margin + widest + right_margin;
    rect->bottom = rect->top + height;
    return height;
  }

  int top = rect->top;
  if (single && (format & DT_VCENTER)) {
    top = rect->top + (rect->bottom - rect->top - line_height) / 2;
  } else if (single && (format & DT_BOTTOM)) {
    top = rect->bottom - line_height;
  }
  Target t = TargetOf(*dc);
  RECT clip = (format & DT_NOCLIP) ? t.clip : Intersect(t.clip, *rect);
  // DT_PREFIXONLY leaves just the underlines and DT_HIDEPREFIX just the text; with both, nothing
  // is painted.
  bool glyphs = !(format & DT_PREFIXONLY), underlines = !(format & DT_HIDEPREFIX);
  for (size_t k = 0; k < drawn.size(); ++k) {
    const Drawn& d = drawn[k];
    int y = top + static_cast<int>(k) * line_height;
    int x = rect->left + left_margin;
    if (format & DT_CENTER) {
      x += (width - d.width) / 2;
    } else if (format & DT_RIGHT) {
      x = rect->right - right_margin - d.width;
    }
    if (dc->log && !d.codes.empty()) Log(*dc, "  line " + PointText(x, y), Quoted(d.codes));
    if (glyphs) {
      Run run = Shape(font, d.codes, d.advances.data());
      PaintRun(*dc, t, clip, font, run, x, y, dc->bk_mode == OPAQUE);
    }
    if (!underlines) continue;
    int px = x;
    for (size_t i = 0; i < d.codes.size(); ++i) {
      if (d.underlined[i]) PaintUnderline(*dc, t, clip, m, px, px + d.advances[i], y);
      px += d.advances[i];
    }
  }
  if (single && (format & (DT_VCENTER | DT_BOTTOM))) return top + line_height - rect->top;
  return height;
}

template <typename Char>
int DrawAny(HDC dc, const Char* text, int count, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
  // A count of -1 means up to the terminator and so needs a text; null passes only with a count of
  // 0.
  if (count < -1 || (count != 0 && !text)) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = count == -1 ? TextLength(text) : static_cast<size_t>(count);
  CodeText codes;
  if constexpr (sizeof(Char) == 1) {
    codes = FromGbk(text, n);
  } else {
    codes = FromUtf16(text, n);
  }
  return Draw(dc, codes, n, rect, format, params);
}

}  // namespace

int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format) {
  return DrawAny(dc, text, count, rect, format, nullptr);
}
int DrawTextW(HDC dc, const char16_t* text, int count, RECT* rect, UINT format) {
  return DrawAny(dc, text, count, rect, format, nullptr);
}
int DrawTextEx(HDC dc, const char* text, int count, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
  return DrawAny(dc, text, count, rect, format, params);
}
int DrawTextExW(HDC dc, const char16_t* text, int count, RECT* rect, UINT format,
                DRAWTEXTPARAMS* params) {
  return DrawAny(dc, text, count, rect, format, params);
}

}  // namespace gdi
