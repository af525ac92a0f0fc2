/*
 * Height reads the control's stored height and is set through ControlRect, with equal width.
 */
#include "skin/controls/qor_row.h"

namespace qor_skin {

QorRow::QorRow() : Height(this, &QorRow::_GetHeight, &QorRow::_SetHeight) { BackColor = 0xFFFFFFFF; }

int QorRow::_GetHeight() { return control_height_; }
void QorRow::_SetHeight(int h) { ControlRect = mfc::CRect(0, 0, h, h); }

}  // namespace qor_skin
