// QorDraw: the drawing routines every control and view paints with. The
// static ones read the current style (QorStyleMgr) at each call; the members
// draw with the dot and frame pattern brushes the object took from the style
// current when it was made (a brush the style lacks stays empty and draws
// nothing). Measuring and colour mapping use the DC's attribute handle,
// drawing its output handle. Style entries that are missing never fail a
// call: what needs them is not drawn. Colours are COLORREF; 0xFFFFFFFF is
// no colour. UI thread only.
//
// DrawRichText draws one line of GBK text with inline "<*name=value*>" tags
// (colours, fonts, style icons); see rich_text_internal.h for the markup.
#pragma once

#include <string>

#include "platform/gdi/gdi_types.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/gdi_object.h"
#include "platform/mfc/geometry.h"
#include "qor_skin_export.h"

namespace qor_skin {

class QOR_SKIN_API QorDraw {
 public:
  QorDraw();
  ~QorDraw();
  QorDraw(const QorDraw&) = delete;
  QorDraw& operator=(const QorDraw&) = delete;

  // count strips of n shaded pixels each (one per colour) along row 0, or
  // down column 0 when vertical; an n below 3 paints the plain colours.
  static void Make3DColor(mfc::CDC* dc, int n, const gdi::COLORREF* colors, int count, int vertical);
  // 0xFFFFFFFF fills with the style's "BACKGROUND".
  static void FillRect(mfc::CDC* dc, int x, int y, int width, int height, gdi::COLORREF color);
  static void FillRect(mfc::CDC* dc, const win::RECT* rect, gdi::COLORREF color);
  // An outline with the current pen, right and bottom edges included.
  static void RectangleLine(mfc::CDC* dc, const win::RECT* rect);
  // A cylinder-shaded bar filled up to pos (from the bottom, or from the
  // left when horizontal), the rest in rest_color.
  static void Draw3DPercentBar(mfc::CDC* dc, const win::RECT* rect, int pos, gdi::COLORREF bar_color,
                               gdi::COLORREF rest_color, int horizontal);
  // Whether the style's "BACKGROUND" averages 64 or less.
  static bool IsDarkBackground(mfc::CDC* dc);
  static void DrawTitleLine(mfc::CDC* dc, const win::RECT* rect, gdi::COLORREF color);
  static void FillRoundRect(mfc::CDC* dc, const win::RECT* rect, win::POINT corner, gdi::COLORREF color);
  // The width used, -1 for a null DC. Colour 0 is "PLUG_SELCOLOR".
  static int DrawPluginSelect(mfc::CDC* dc, const win::RECT* rect, int width, int pen_style,
                              gdi::COLORREF color);
  // Fills with "PLUG_BGCOLOR" and outlines with "PLUG_FRAME": 1, -1 for a null DC.
  static int DrawPluginFrame(mfc::CDC* dc, const win::RECT* rect);
  static gdi::COLORREF MakeMixColor(mfc::CDC* dc, gdi::COLORREF color1, gdi::COLORREF color2,
                                    int percent);
  // Draws (unless measure_only) as much of the text as fits on one line of
  // the rectangle less the margins; count gets the characters drawn, the
  // result is their width.
  static int TextOutLimitWidth(mfc::CDC* dc, const win::RECT* rect, const std::u16string& text,
                               int& count, mfc::CRect margins, bool measure_only);

  // A 12 x 12 mark of "QOR_MARK" (kind 2 down, 3 up) centred near (x, y).
  void DrawArrow(mfc::CDC* dc, int x, int y, int kind, gdi::COLORREF color, bool framed, int scale,
                 bool black_when_printing);
  void DrawXorArrow(mfc::CDC* dc, int, int, int, int);
  // Direction 0 left, 1 right, 2 down, 3 up; fill 0xFFFFFFFF draws no box.
  void DrawArrowButton(mfc::CDC* dc, const win::RECT* rect, gdi::COLORREF line_color,
                       gdi::COLORREF fill_color, int direction, bool keep_shape);
  // Toolbar icon 0..27 of "IDB_ICONS" through its mask strip, from the
  // 23-pixel cells at every scale (scale s > 1 stretches it to 19s x 19s).
  static void DrawKwbIcons(mfc::CDC* dc, int icon, int x, int y, int scale, int dark_aware);
  void DrawKwbImage(mfc::CDC* dc, int, int, int);
  // A number with its point left out and its fraction underlined; with
  // sign_arrow a leading sign becomes an arrow mark. length and widths are
  // not used.
  void DrawUL(mfc::CDC* dc, int x, int y, win::UINT options, const win::RECT* clip, const char* text,
              int length, int* widths, bool sign_arrow);
  void DrawUL(mfc::CDC* dc, int x, int y, const char* text, bool sign_arrow);
  void VertDotLine(mfc::CDC* dc, int x, int top, int bottom);
  void HoriDotLine(mfc::CDC* dc, int left, int right, int y);
  void VertFrameLine(mfc::CDC* dc, int x, int top, int bottom);
  void HoriFrameLine(mfc::CDC* dc, int left, int right, int y);
  // An axis from `from` to `to` with count labelled ticks from low to high.
  static void DrawAxis(mfc::CDC* dc, bool horizontal, win::POINT from, win::POINT to, float low,
                       float high, int count, const char* title, gdi::COLORREF color,
                       const win::RECT* clip, bool whole_numbers, int text_height);

  // Draws the markup text in the rectangle less the margins, split into
  // `lines` lines of equal height (1 for lines below 1); percent (0..100)
  // mixes the colours the tags set with the starting background. Returns 0.
  static win::DWORD DrawRichText(mfc::CDC* dc, const win::RECT* rect, int lines, const char* text,
                                 mfc::CRect margins, win::UINT reserved, int percent);
  static win::DWORD DrawRichText(mfc::CDC* dc, const win::RECT* rect, const char* text,
                                 mfc::CRect margins, win::UINT reserved, int percent);

 private:
  mfc::CBrush dot_brush_;
  mfc::CBrush frame_brush_;
};

}  // namespace qor_skin
