// The static routines of QorDraw: fills, outlines, shaded bars, selection
// frames, colour mixing and width-limited text.
#include "skin/draw/qor_draw.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/colors.h"
#include "platform/gdi/text.h"
#include "skin/draw/memo_dc.h"
#include "skin/draw/style_lookup_internal.h"

namespace qor_skin {

namespace {

// RGB() leaves the top byte zero, so this value cannot collide with a colour built from three
// channels.
constexpr gdi::COLORREF kNoColor = 0xFFFFFFFF;

// Lifts a channel towards 224 by weight w of 10000.
int Lift(int v, int w) { return (v + w * std::max(0, 224 - v) / 10000) & 0xFF; }

// LineTo leaves out its end point and right and bottom are exclusive, so the corners sit at right
// - 1 and bottom - 1 and a 1-pixel outline stays inside the rectangle. The pixel a segment leaves
// out is the start of the next one.
void Outline(mfc::CDC* dc, const win::RECT& r) {
  dc->MoveTo(r.left, r.top);
  dc->LineTo(r.right - 1, r.top);
  dc->LineTo(r.right - 1, r.bottom - 1);
  dc->LineTo(r.left, r.bottom - 1);
  dc->LineTo(r.left, r.top);
}

// Width of the run in the DC's current font; an empty run or a failed measurement counts as 0.
int Extent(gdi::HDC dc, const char16_t* text, int count) {
  win::SIZE size{0, 0};
  if (count <= 0 || !gdi::GetTextExtentPoint32W(dc, text, count, &size)) return 0;
  return size.cx;
}

}  // namespace

// Strip j covers pixels j * n to j * n + n - 1, which is why Draw3DPercentBar finds its filled
// colour at offset 0 and its rest colour at offset n.
void QorDraw::Make3DColor(mfc::CDC* dc, int n, const gdi::COLORREF* colors, int count, int vertical) {
  if (!dc || !colors || n <= 0) return;
  // The weights rise to pixel c and fall back; below 3 pixels there is no
  // rise to make, so the colours go plain.
  std::vector<int> weight(static_cast<size_t>(n), 0);
  // For n = 8 the peak is c = 3 and the weights are 0, 3333, 6666, 10000, 7500, 5000, 2500, 0.
  // From n = 3 on both divisors are at least 1: there c = 1 and n - c - 1 = 1.
  if (n >= 3) {
    const int c = 3 * n / 8;
    for (int i = 0; i < n; ++i)
      weight[static_cast<size_t>(i)] = i <= c ? i * 10000 / c : (n - 1 - i) * 10000 / (n - c - 1);
  }
  for (int j = 0; j < count; ++j) {
    const gdi::COLORREF color = dc->GetNearestColor(colors[j]);
    for (int i = 0; i < n; ++i) {
      const int w = weight[static_cast<size_t>(i)];
      // A channel of 100 becomes 162 at weight 5000 and 224 at weight 10000; a channel already
      // above 224 keeps its value.
      const gdi::COLORREF pixel = gdi::RGB(Lift(gdi::GetRValue(color), w), Lift(gdi::GetGValue(color), w),
                                           Lift(gdi::GetBValue(color), w));
      const int at = j * n + i;
      if (vertical)
        dc->SetPixel(0, at, pixel);
      else
        dc->SetPixel(at, 0, pixel);
    }
  }
}

void QorDraw::FillRect(mfc::CDC* dc, int x, int y, int width, int height, gdi::COLORREF color) {
  if (!dc) return;
  if (color == kNoColor) color = StyleColor("BACKGROUND");
  mfc::CBrush brush;
  if (!brush.CreateSolidBrush(color)) return;
  mfc::CBrush* old = dc->SelectObject(&brush);
  dc->PatBlt(x, y, width, height, gdi::PATCOPY);
  // The DC's brush goes back before the local one is destroyed, since GDI does not delete an
  // object that is still selected. The pens and brushes below follow the same order.
  dc->SelectObject(old);
}

void QorDraw::FillRect(mfc::CDC* dc, const win::RECT* rect, gdi::COLORREF color) {
  if (!rect) return;
  FillRect(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, color);
}

// Unlike Outline this uses right and bottom as they are, so it reaches one column and one row past
// an exclusive rectangle. Draw3DPercentBar subtracts 1 on the bar's cross side for that reason.
void QorDraw::RectangleLine(mfc::CDC* dc, const win::RECT* rect) {
  if (!dc || !rect) return;
  dc->MoveTo(rect->left, rect->top);
  dc->LineTo(rect->right, rect->top);
  dc->LineTo(rect->right, rect->bottom);
  dc->LineTo(rect->left, rect->bottom);
  dc->LineTo(rect->left, rect->top);
}

// pos is a coordinate on the bar's axis in the rectangle's units, not a percentage: a y for a
// vertical bar, an x for a horizontal one.
void QorDraw::Draw3DPercentBar(mfc::CDC* dc, const win::RECT* rect, int pos, gdi::COLORREF bar_color,
                               gdi::COLORREF rest_color, int horizontal) {
  if (!dc || !rect) return;
  const int width = rect->right - rect->left;
  const int height = rect->bottom - rect->top;
  if (width <= 0 || height <= 0) return;
  // This pen serves the outline of the overrun, drawn when pos lies beyond the full end; the bar
  // itself is blitted or filled with a brush.
  mfc::CPen pen;
  pen.CreatePen(gdi::PS_SOLID, 1, bar_color);
  mfc::CPen* old_pen = dc->SelectObject(&pen);

  // Two shaded strips across the bar: the filled one first, the rest after.
  const int n = horizontal ? height : width;
  // One pixel along the bar is enough, as StretchBlt repeats it over the length: a horizontal bar
  // 20 high takes a 1 x 40 surface, a vertical one 20 wide takes 40 x 1.
  CMemoDC strips(dc, horizontal ? 1 : 2 * n, horizontal ? 2 * n : 1, gdi::RGB(255, 255, 255));
  // Bars less than 4 pixels across are filled with the plain colours instead.
  const bool shaded = 2 * n >= 8;
  if (shaded) {
    const gdi::COLORREF colors[2] = {bar_color, rest_color};
    // The shading runs across the bar, so the bar's horizontal flag is passed as the strips'
    // vertical flag.
    Make3DColor(&strips, n, colors, 2, horizontal);
  }

  // With top 10, bottom 110 and pos 40, the rest colour takes 30 rows from 10 and the filled
  // colour 70 rows from 40.
  if (!horizontal) {
    int filled_top = rect->top;
    if (rect->top < pos) {
      if (shaded)
        dc->StretchBlt(rect->left, rect->top, width, pos - rect->top, &strips, n, 0, n, 1, gdi::SRCCOPY);
      else
        FillRect(dc, rect->left, rect->top, width, pos - rect->top, rest_color);
      filled_top = pos;
    } else if (pos < rect->top) {
      // A pos above the top leaves the whole bar filled and marks the excess with an empty outline
      // from pos down to the top.
      win::RECT over{rect->left, pos, rect->right - 1, rect->top};
      RectangleLine(dc, &over);
    }
    // A split below the bottom leaves no filled part to draw.
    const int filled = rect->bottom - filled_top;
    if (filled > 0) {
      if (shaded)
        dc->StretchBlt(rect->left, filled_top, width, filled, &strips, 0, 0, n, 1, gdi::SRCCOPY);
      else
        FillRect(dc, rect->left, filled_top, width - 1, filled, bar_color);
    }
  } else {
    // The same split along x: with left 0, right 100 and pos 30, the rest takes 70 columns from 30
    // and the filled part 30 from 0.
    int filled_right = rect->right;
    if (pos < rect->right) {
      if (shaded)
        dc->StretchBlt(pos, rect->top, rect->right - pos, height, &strips, 0, n, 1, n, gdi::SRCCOPY);
      else
        FillRect(dc, pos, rect->top, rect->right - pos, height, rest_color);
      filled_right = pos;
    } else if (pos > rect->right) {
      win::RECT over{rect->right - 1, rect->top, pos, rect->bottom - 1};
      RectangleLine(dc, &over);
    }
    // A split left of the left edge leaves no filled part to draw.
    const int filled = filled_right - rect->left;
    if (filled > 0) {
      if (shaded)
        dc->StretchBlt(rect->left, rect->top, filled, height, &strips, 0, 0, 1, n, gdi::SRCCOPY);
      else
        FillRect(dc, rect->left, rect->top, filled, height - 1, bar_color);
    }
  }
  dc->SelectObject(old_pen);
}

bool QorDraw::IsDarkBackground(mfc::CDC* dc) {
  gdi::COLORREF color = StyleColor("BACKGROUND");
  if (dc) color = dc->GetNearestColor(color);
  // The division truncates, so channels 60, 64 and 70 sum to 194, average 64 and still count as
  // dark.
  return (gdi::GetRValue(color) + gdi::GetGValue(color) + gdi::GetBValue(color)) / 3 <= 64;
}

void QorDraw::DrawTitleLine(mfc::CDC* dc, const win::RECT* rect, gdi::COLORREF color) {
  if (!dc || !rect) return;
  mfc::CPen dark, light;
  dark.CreatePen(gdi::PS_SOLID, 1, color);
  light.CreatePen(gdi::PS_SOLID, 1, gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT));
  mfc::CPen* old = dc->SelectObject(&dark);
  // Lines repeat every 3 rows: the dark ones at top + 2, + 5, + 8, each right below a light one at
  // + 1, + 4, + 7. The rows between the pairs keep what was there.
  for (int y = rect->top + 2; y < rect->bottom; y += 3) {
    dc->MoveTo(rect->left, y);
    dc->LineTo(rect->right, y);
  }
  dc->SelectObject(&light);
  for (int y = rect->top + 1; y < rect->bottom; y += 3) {
    dc->MoveTo(rect->left, y);
    dc->LineTo(rect->right, y);
  }
  dc->SelectObject(old);
}

void QorDraw::FillRoundRect(mfc::CDC* dc, const win::RECT* rect, win::POINT corner, gdi::COLORREF color) {
  if (!dc || !rect) return;
  mfc::CPen pen;
  mfc::CBrush brush;
  // The pen has the fill's colour, so the border RoundRect draws does not show as a separate edge.
  pen.CreatePen(gdi::PS_SOLID, 1, color);
  brush.CreateSolidBrush(color);
  mfc::CPen* old_pen = dc->SelectObject(&pen);
  mfc::CBrush* old_brush = dc->SelectObject(&brush);
  dc->RoundRect(rect, corner);
  dc->SelectObject(old_brush);
  dc->SelectObject(old_pen);
}

int QorDraw::DrawPluginSelect(mfc::CDC* dc, const win::RECT* rect, int width, int pen_style,
                              gdi::COLORREF color) {
  if (!dc) return -1;
  if (color == 0) color = StyleColor("PLUG_SELCOLOR");
  if (width == 0) width = 1;
  // CreatePen's dashed and dotted styles work for pens up to 1 wide, so a wider frame is solid.
  if (pen_style == -1 || width > 1) pen_style = gdi::PS_SOLID;
  // A null rectangle makes this a query for the width that would be used: 0 comes back as 1.
  if (!rect) return width;
  mfc::CPen pen;
  pen.CreatePen(pen_style, width, color);
  mfc::CPen* old = dc->SelectObject(&pen);
  Outline(dc, *rect);
  dc->SelectObject(old);
  return width;
}

int QorDraw::DrawPluginFrame(mfc::CDC* dc, const win::RECT* rect) {
  if (!dc) return -1;
  if (!rect) return 1;
  // The fill goes first because it covers the edge pixels the outline is then drawn on.
  dc->FillSolidRect(rect, StyleColor("PLUG_BGCOLOR"));
  mfc::CPen pen;
  pen.CreatePen(gdi::PS_SOLID, 1, StyleColor("PLUG_FRAME"));
  mfc::CPen* old = dc->SelectObject(&pen);
  Outline(dc, *rect);
  dc->SelectObject(old);
  return 1;
}

gdi::COLORREF QorDraw::MakeMixColor(mfc::CDC* dc, gdi::COLORREF color1, gdi::COLORREF color2,
                                    int percent) {
  if (dc) {
    color1 = dc->GetNearestColor(color1);
    color2 = dc->GetNearestColor(color2);
  }
  // percent is the share of color1: 25 with channels 200 and 100 gives 125. It is not clamped, so
  // callers keep it within 0..100.
  auto mix = [percent](int a, int b) { return (percent * a + (100 - percent) * b) / 100; };
  return gdi::RGB(mix(gdi::GetRValue(color1), gdi::GetRValue(color2)),
                  mix(gdi::GetGValue(color1), gdi::GetGValue(color2)),
                  mix(gdi::GetBValue(color1), gdi::GetBValue(color2)));
}

int QorDraw::TextOutLimitWidth(mfc::CDC* dc, const win::RECT* rect, const std::u16string& text,
                               int& count, mfc::CRect margins, bool measure_only) {
  count = 0;
  if (!dc || !rect) return 0;
  mfc::CRect area(*rect);
  area.DeflateRect(margins.left, margins.top, margins.right, margins.bottom);
  const int available = area.Width();
  const int length = static_cast<int>(text.size());
  // x is the reference point for the DC's alignment, so right-aligned text hangs from the right
  // edge.
  const int x = dc->GetTextAlign() == gdi::TA_RIGHT ? area.right : area.left;
  auto draw = [&](int n) {
    if (!measure_only && dc->m_hDC && n > 0)
      gdi::ExtTextOutW(dc->m_hDC, x, area.top, gdi::ETO_CLIPPED, &area, text.c_str(),
                       static_cast<win::UINT>(n), nullptr);
  };

  const int whole = Extent(dc->m_hAttribDC, text.c_str(), length);
  if (whole < available) {
    draw(length);
    count = length;
    return whole;
  }
  // One table of ASCII widths and one wide character's width replace a measuring call per
  // character; any character from 128 up counts as wide.
  int ascii[128] = {};
  dc->GetCharWidth(0, 127, ascii);
  const int wide = Extent(dc->m_hAttribDC, u"中", 1);
  int running = 0, n = 0;
  // The test comes before the addition, so the character that crosses the limit is counted too and
  // ETO_CLIPPED cuts it: with 25 available and widths of 10, n ends at 3. A line break ends the
  // run and is not counted.
  while (running < available && n < length) {
    const char16_t c = text[static_cast<size_t>(n)];
    if (c == u'\n') break;
    running += c < 128 ? ascii[c] : wide;
    ++n;
  }
  draw(n);
  count = n;
  // The running sum is an estimate, so the run is measured again for the result.
  return Extent(dc->m_hAttribDC, text.c_str(), n);
}

}  // namespace qor_skin
