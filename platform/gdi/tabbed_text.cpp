// TabbedTextOut and GrayString.
#include <algorithm>
#include <cstdlib>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/call_log_internal.h"
#include "platform/gdi/colors.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text.h"
#include "platform/gdi/text_run_internal.h"
#include "platform/win/last_error.h"

namespace gdi {

using namespace detail;

namespace {

// The overloads let the templates below choose the decoding from the character type: GBK bytes for
// char, UTF-16 for char16_t.
CodeText Codes(const char* text, size_t count) { return FromGbk(text, count); }
CodeText Codes(const char16_t* text, size_t count) { return FromUtf16(text, count); }

// The next tab stop after `pos` (both measured from the tab origin).
int NextStop(int pos, int tab_count, const int* tabs, int step) {
  // The + 1 puts the result strictly past pos: with step 64, pos 10 gives 64 and pos 64 gives 128.
  if (tab_count <= 0 || !tabs) return (pos / step + 1) * step;
  if (tab_count == 1) {
    int every = std::abs(tabs[0]);
    // A single stop of 0 would divide by zero below, so it falls back to the default step.
    if (every == 0) every = step;
    return (pos / every + 1) * every;
  }
  int last = 0;
  for (int i = 0; i < tab_count; ++i) {
    int stop = std::abs(tabs[i]);
    // The first entry in array order that lies past pos wins, so a list that is not ascending need
    // not give the nearest stop.
    if (stop > pos) return stop;
    last = std::max(last, stop);
  }
  // Past the listed stops, default steps count on from the largest one: stops 50 and 100, step 64
  // and pos 110 give 164.
  return last + ((pos - last) / step + 1) * step;
}

// Shapes the whole string once, widens the advance of each tab to reach its stop, and draws
// everything with one ExtTextOutCore call. Bad arguments set the last error and return 0.
template <typename Char>
LONG Tabbed(HDC handle, int x, int y, const Char* text, int count, int tab_count, const int* tabs,
            int origin) {
  auto dc = FindDc(handle);
  if (!dc) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return 0;
  }
  if (count < 0 || (count > 0 && !text)) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return 0;
  }
  CodeText codes = Codes(text, static_cast<size_t>(count));
  FontInstance& font = *dc->font->Realized();
  const FontMetrics& m = font.metrics();
  // At least 1, because NextStop divides by it.
  int step = std::max(1, 8 * m.ave_char_width);
  // Laid out from x, with each tab a blank up to its stop.
  std::u32string drawn = codes.codes;
  Run run = Shape(font, drawn, nullptr);
  std::vector<int> advances = run.advances;
  int pen = x;
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i] == U'\t') {
      drawn[i] = U' ';
      // Stops are measured from origin, so the pen is made relative for the lookup and the result
      // is turned back. With origin 0, step 64 and the pen at 30, the tab becomes 34 wide.
      advances[i] = std::max(0, origin + NextStop(pen - origin, tab_count, tabs, step) - pen);
    }
    pen += advances[i];
  }
  int width = pen - x;
  if (dc->log) {
    std::string stops = "tabs=[";
    for (int i = 0; tabs && i < tab_count; ++i) stops += (i ? "," : "") + std::to_string(tabs[i]);
    Log(*dc, "TabbedTextOut " + PointText(x, y), Quoted(codes.codes),
        stops + "] origin=" + std::to_string(origin), TextState(*dc));
    // Each piece between tabs, where it lands.
    Placement p = PlaceText(*dc, m, x, y, width);
    int left = p.left, top = p.top;
    // The pieces are cut from the decoded text, since the tabs in drawn are blanks by now;
    // advances fits both, index for index.
    std::u32string_view all(codes.codes);
    size_t start = 0;
    int start_x = left, px = left;
    // Runs one past the end so that the last piece is logged too; the i > start test drops empty
    // pieces, as between two adjacent tabs.
    for (size_t i = 0; i <= all.size(); ++i) {
      bool tab = i < all.size() && all[i] == U'\t';
      if ((tab || i == all.size()) && i > start) {
        Log(*dc, "  line " + PointText(start_x, top), Quoted(all.substr(start, i - start)));
      }
      if (i == all.size()) break;
      px += advances[i];
      if (tab) {
        start = i + 1;
        start_x = px;
      }
    }
  }
  ExtTextOutCore(*dc, x, y, 0, nullptr, drawn, advances.data());
  // Width goes in the low word and height in the high word, each cut to 16 bits.
  return static_cast<LONG>(win::MAKELONG(static_cast<WORD>(width), static_cast<WORD>(m.height)));
}

// Draws the text, or lets the callback draw, into a monochrome bitmap that then serves as a mask:
// the brush is painted on the destination wherever the mask is black.
template <typename Char>
BOOL Gray(HDC handle, HBRUSH brush_handle, GRAYSTRINGPROC output, LPARAM data, int count, int x, int y,
          int width, int height) {
  auto dc = FindDc(handle);
  if (!dc) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const Char* text = output ? nullptr : reinterpret_cast<const Char*>(data);
  // A callback's output cannot be measured here, so it needs an explicit width and height; for
  // text, 0 means measure it with the DC's font.
  if ((!output && !text) || count < 0 || ((width == 0 || height == 0) && output)) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CodeText codes;
  if (text) {
    // For text, a count of 0 means measure the string's length; a callback receives its count
    // unchanged.
    if (count == 0) count = static_cast<int>(TextLength(text));
    codes = Codes(text, static_cast<size_t>(count));
    if (width == 0 || height == 0) {
      FontInstance& font = *dc->font->Realized();
      if (width == 0) width = Shape(font, codes.codes, nullptr).width;
      if (height == 0) height = font.metrics().height;
    }
  }
  auto brush = brush_handle ? ResolveBrush(brush_handle) : ResolveBrush(GetSysColorBrush(COLOR_GRAYTEXT));
  if (!brush) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (dc->log) {
    Log(*dc, "GrayString " + PointText(x, y), std::to_string(width) + "x" + std::to_string(height),
        text ? Quoted(codes.codes) : std::string("output"), BrushState(brush.get()), TextState(*dc));
  }
  // Comes after the logging, so a call with nothing to paint is still recorded and succeeds.
  if (width <= 0 || height <= 0) return TRUE;
  // The text in black on white, one bit a pixel.
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bits = CreateBitmap(width, height, 1, 1, nullptr);
  if (!memory || !bits) {
    if (memory) DeleteDC(memory);
    win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  HGDIOBJ old_bitmap = SelectObject(memory, bits);
  // The same font as the destination, so the drawn text matches the size measured above.
  HGDIOBJ old_font = SelectObject(memory, dc->font_handle);
  RECT all{0, 0, width, height};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(memory, RGB(0, 0, 0));
  SetBkMode(memory, TRANSPARENT);
  BOOL drawn = TRUE;
  if (output) {
    // A callback returning FALSE leaves the destination untouched, yet the cleanup below still
    // runs.
    drawn = output(memory, data, count);
  } else {
    ExtTextOutCore(*FindDc(memory), 0, 0, 0, nullptr, codes.codes, nullptr);
  }
  if (drawn) {
    auto mem = FindDc(memory);
    Target src = TargetOf(*mem);
    Target t = TargetOf(*dc);
    Paint paint = RealizeBrush(*dc, brush.get(), t.surface.mono);
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i) {
        if (src.surface.Get(i, j) & 1) continue;  // white: not covered
        int px = x + i, py = y + j;
        // Contains is tested before Set, so pixels outside the target are never written.
        if (t.Contains(px, py) && paint.Visible(px, py)) t.surface.Set(px, py, paint.At(px, py));
      }
    }
  }
  // The old objects go back first, because GDI does not delete a bitmap that is still selected
  // into a DC.
  SelectObject(memory, old_font);
  SelectObject(memory, old_bitmap);
  DeleteDC(memory);
  DeleteObject(bits);
  return drawn ? TRUE : FALSE;
}

}  // namespace

LONG TabbedTextOut(HDC dc, int x, int y, const char* text, int count, int tab_count, const int* tabs,
                   int tab_origin) {
  return Tabbed(dc, x, y, text, count, tab_count, tabs, tab_origin);
}
LONG TabbedTextOutW(HDC dc, int x, int y, const char16_t* text, int count, int tab_count, const int* tabs,
                    int tab_origin) {
  return Tabbed(dc, x, y, text, count, tab_count, tabs, tab_origin);
}

BOOL GrayString(HDC dc, HBRUSH brush, GRAYSTRINGPROC output, LPARAM data, int count, int x, int y,
                int width, int height) {
  // Char is spelled out because no parameter has the text's type to deduce it from.
  return Gray<char>(dc, brush, output, data, count, x, y, width, height);
}
BOOL GrayStringW(HDC dc, HBRUSH brush, GRAYSTRINGPROC output, LPARAM data, int count, int x, int y,
                 int width, int height) {
  return Gray<char16_t>(dc, brush, output, data, count, x, y, width, height);
}

}  // namespace gdi
