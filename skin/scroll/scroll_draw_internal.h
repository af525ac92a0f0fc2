// The drawing both scroll bars share: a frame, two arrow boxes, the track
// and the thumb, with button faces cut from the 21-pixel cells of the
// style image "QOR_BTN". Each bar passes its own geometry.
#pragma once

#include <functional>

#include "platform/gdi/gdi_types.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/geometry.h"

namespace qor_skin {

// The colours of a scroll bar, read from the style at each paint.
struct ScrollColors {
  gdi::COLORREF back;      // "PLUG_BGCOLOR"
  gdi::COLORREF axis;      // "AXIS"
  gdi::COLORREF disabled;  // "SCROLLBARTEXT"
  gdi::COLORREF line;      // "SCROLLBARLINE"
  gdi::COLORREF track;     // "SCROLLBARBACK"
  static ScrollColors FromStyle();
};

// Track start, thumb start, thumb end, track end, along the bar's axis, of a
// bar drawn in `rect`.
using ScrollGeometry = std::function<void(const mfc::CRect& rect, int out[4])>;

// The arrow length: min(width, height / 2) across a vertical bar.
int ScrollArrowLength(const mfc::CRect& rect, bool vertical);

// Hit kinds of a point: 0 outside, 1 end arrow, 2 start arrow, 3 track after
// the thumb, 4 track before it, 5 the thumb.
int ScrollHitTest(const mfc::CRect& rect, mfc::CPoint p, bool vertical, const ScrollGeometry& geometry);

// Draws the bar into rect (nothing for an empty one).
void DrawScrollBar(mfc::CDC* dc, const mfc::CRect& rect, int pos, int page, int max, bool vertical,
                   const ScrollColors& colors, const ScrollGeometry& geometry);

// A button face: type 4 a filled frame, type 0 the style's button cell.
void DrawScrollButton(mfc::CDC* dc, const mfc::CRect& r, int type, bool dark, const ScrollColors& colors);

}  // namespace qor_skin
