/*
 * Paints separators as one solid rectangle; the fill is a free function, so it serves any control,
 * not just QorLine.
 */
#include "skin/controls/qor_line.h"

namespace qor_skin {

QorLine::QorLine() { BackColor = BorderColorLT; }

void QorLine::OnDraw(mfc::CDC* dc) { FillPaintRect(this, dc); }

void FillPaintRect(QorControl* control, mfc::CDC* dc) {
  const mfc::CRect r = control->PaintRect;
  if (r.IsRectEmpty() || control->BackColor == 0xFFFFFFFF) return;
  dc->FillSolidRect(&r, control->BackColor);
}

}  // namespace qor_skin
