/*
 * Paints and hit-tests scroll bars for any caller that supplies a geometry callback, so thumb size
 * and placement stay with the caller. DrawScrollBar draws the frame, asks the callback for the
 * four track points of the inset rectangle, then draws both arrow boxes and the thumb through
 * DrawScrollButton. ScrollHitTest puts the same kind of points in order to name the part under the
 * pointer. Colours and button images come from the style manager.
 */
#include <algorithm>
#include <memory>

#include "platform/gdi/image_list.h"
#include "platform/mfc/image_list.h"

#include "skin/draw/memo_dc.h"
#include "skin/draw/qor_draw.h"
#include "skin/scroll/scroll_draw_internal.h"
#include "skin/style/qor_style_mgr.h"

namespace qor_skin {

namespace {

constexpr int kCell = 21;  // one square cell of "QOR_BTN"

gdi::COLORREF Style(const char* name) { return QorStyleMgr::GetInstance()->GetColor(name); }

// Uses the pen currently selected in dc, so callers select theirs first. LineTo leaves out the end
// point.
void Line(mfc::CDC* dc, int x0, int y0, int x1, int y1) {
  dc->MoveTo(x0, y0);
  dc->LineTo(x1, y1);
}

}  // namespace

ScrollColors ScrollColors::FromStyle() {
  // The order must match the field order of ScrollColors, since the values are assigned by
  // position.
  return {Style("PLUG_BGCOLOR"), Style("AXIS"), Style("SCROLLBARTEXT"), Style("SCROLLBARLINE"),
          Style("SCROLLBARBACK")};
}

int ScrollArrowLength(const mfc::CRect& rect, bool vertical) {
  // Arrow boxes are square until the bar gets short; half the length is the limit, so the two
  // cannot overlap. A vertical bar of 17 by 20 gets 10.
  return vertical ? std::min(rect.Width(), rect.Height() / 2) : std::min(rect.Height(), rect.Width() / 2);
}

int ScrollHitTest(const mfc::CRect& rect, mfc::CPoint p, bool vertical, const ScrollGeometry& geometry) {
  if (!rect.PtInRect(p)) return 0;
  int g[4];
  geometry(rect, g);
  const int c = vertical ? p.y : p.x;
  if (c < g[0]) return 2;
  if (c < g[1]) return 4;
  // Must come before the thumb-end test, because a point past the track end is past the thumb end
  // too. The thumb end itself still counts as thumb: with points 17, 117, 137 and 217, 137 gives
  // 5, 138 gives 3 and 218 gives 1.
  if (c > g[3]) return 1;
  if (c > g[2]) return 3;
  return 5;
}

void DrawScrollButton(mfc::CDC* dc, const mfc::CRect& r, int type, bool dark,
                      const ScrollColors& colors) {
  if (type == 4) {
    mfc::CBrush brush;
    brush.CreateSolidBrush(colors.back);
    mfc::CPen pen(gdi::PS_SOLID, 1, colors.line);
    mfc::CBrush* old_brush = dc->SelectObject(&brush);
    mfc::CPen* old_pen = dc->SelectObject(&pen);
    dc->Rectangle(&r);
    // The old pen and brush go back before the local ones are destroyed, as GDI objects must not
    // be deleted while selected.
    dc->SelectObject(old_pen);
    dc->SelectObject(old_brush);
    return;
  }
  if (r.IsRectEmpty()) return;
  // "QOR_BTN" is a strip of 21-pixel cells: a bitmap, or an image list of them.
  const int index = dark ? 1 : 5;
  QorStyleMgr* style = QorStyleMgr::GetInstance();
  const mfc::CBitmap* strip = style->GetBitmap("QOR_BTN");
  const mfc::CImageList* list = strip ? nullptr : style->GetImageList("QOR_BTN");
  // Without a usable image the face is simply not drawn.
  if (!strip && (!list || index >= list->GetImageCount())) return;
  std::unique_ptr<CMemoDC> cells;
  int x0 = 0;
  if (strip) {
    cells = std::make_unique<CMemoDC>(dc, const_cast<mfc::CBitmap*>(strip));
    x0 = kCell * index;
  } else {
    cells = std::make_unique<CMemoDC>(dc, kCell, kCell, colors.back);
    const_cast<mfc::CImageList*>(list)->Draw(cells.get(), index, win::POINT{0, 0}, gdi::ILD_NORMAL);
  }
  // Up to 21 pixels each way are copied unscaled; anything beyond repeats the cell's last column,
  // last row or corner pixel. A face of 50 by 17 gets a 21 by 17 copy, then column 20 stretched
  // over the other 29 pixels.
  const int w = r.Width(), h = r.Height();
  const int bw = std::min(kCell, w), bh = std::min(kCell, h);
  dc->BitBlt(r.left, r.top, bw, bh, cells.get(), x0, 0, gdi::SRCCOPY);
  if (w > kCell)
    dc->StretchBlt(r.left + kCell, r.top, w - kCell, bh, cells.get(), x0 + 20, 0, 1, bh, gdi::SRCCOPY);
  if (h > kCell)
    dc->StretchBlt(r.left, r.top + kCell, bw, h - kCell, cells.get(), x0, 20, bw, 1, gdi::SRCCOPY);
  if (w > kCell && h > kCell)
    dc->StretchBlt(r.left + kCell, r.top + kCell, w - kCell, h - kCell, cells.get(), x0 + 20, 20, 1, 1,
                   gdi::SRCCOPY);
  // Redraws the bottom and right edges in the colour of the cell's top-left pixel, since a face
  // smaller than the cell has lost the cell's own edges.
  mfc::CPen pen(gdi::PS_SOLID, 1, cells->GetPixel(x0, 0));
  mfc::CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(r.left, r.bottom - 1);
  dc->LineTo(r.right - 1, r.bottom - 1);
  dc->LineTo(r.right - 1, r.top + 1);
  dc->SelectObject(old);
}

void DrawScrollBar(mfc::CDC* dc, const mfc::CRect& rect, int pos, int page, int max, bool vertical,
                   const ScrollColors& colors, const ScrollGeometry& geometry) {
  if (rect.IsRectEmpty()) return;
  const gdi::COLORREF near = dc->GetNearestColor(colors.back);
  // Dark means an average channel value of at most 64 in the colour the device can really show:
  // 30, 30, 30 is dark and 80, 80, 80 is not.
  const bool dark = (gdi::GetRValue(near) + gdi::GetGValue(near) + gdi::GetBValue(near)) / 3 <= 64;
  mfc::CPen axis(gdi::PS_SOLID, 1, colors.axis);
  mfc::CPen* old_pen = dc->SelectObject(&axis);
  DrawScrollButton(dc, rect, 4, dark, colors);

  mfc::CRect r = rect;
  r.DeflateRect(2, 2);
  int g[4];
  geometry(r, g);
  // Arrows take the inverse of a dark background, for example 0xE1E1E1 on 0x1E1E1E, and black
  // otherwise.
  const gdi::COLORREF enabled = dark ? 0xFFFFFF - colors.back : 0;
  QorDraw draw;

  mfc::CRect start = r;
  (vertical ? start.bottom : start.right) = g[0];
  DrawScrollButton(dc, start, 0, dark, colors);
  draw.DrawArrowButton(dc, &start, pos < 1 ? colors.disabled : enabled, 0xFFFFFFFF, vertical ? 3 : 0,
                       false);
  dc->SelectObject(&axis);
  if (vertical)
    Line(dc, start.left, start.bottom, start.right, start.bottom);
  else
    Line(dc, start.right, start.top, start.right, start.bottom);

  mfc::CRect end = r;
  (vertical ? end.top : end.left) = g[3];
  DrawScrollButton(dc, end, 0, dark, colors);
  // Greyed once the last page is in view, as with pos 90, page 10 and max 100.
  draw.DrawArrowButton(dc, &end, pos + page >= max ? colors.disabled : enabled, 0xFFFFFFFF,
                       vertical ? 2 : 1, false);
  dc->SelectObject(&axis);
  if (vertical)
    Line(dc, end.left, end.top, end.right, end.top);
  else
    Line(dc, end.left, end.top, end.left, end.bottom);

  // Leaves a pixel free at each end of the thumb, but gives that gap up when fewer than 3 pixels
  // would remain: 17 to 20 would shrink to 18 to 19, so it stays 17 to 20.
  int a = g[1] + 1, b = g[2] - 1;
  if (b - a < 3) --a, ++b;
  const mfc::CRect thumb =
      vertical ? mfc::CRect(r.left, a, r.right, b) : mfc::CRect(a, r.top, b, r.bottom);
  DrawScrollButton(dc, thumb, 0, dark, colors);
  // The axis pen is local, so it has to leave dc before it is destroyed.
  dc->SelectObject(old_pen);
}

}  // namespace qor_skin
