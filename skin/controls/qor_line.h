// QorLine: a separator filled with its BackColor (the style's frame colour
// until its creator sets another). UI thread only.
#pragma once

#include "qor_skin_export.h"
#include "skin/controls/qor_control.h"

namespace qor_skin {

class QOR_SKIN_API QorLine : public QorControl {
  QOR_CONTROL_CLASS(QorLine, QorControl)
 public:
  QorLine();
  void OnDraw(mfc::CDC* dc) override;
};

// Fills the paint rectangle with the back colour (nothing for 0xFFFFFFFF).
void FillPaintRect(QorControl* control, mfc::CDC* dc);

}  // namespace qor_skin
