// PanelContext: what the top panel bound to a view shares with every
// control below it, which reaches it by walking up its parents. The top
// panel owns it. UI thread only.
#pragma once

#include "base/runtime/qor_timer.h"
#include "platform/mfc/geometry.h"

namespace qor_skin {

class QorControl;
class QorPanelDataman;

struct PanelContext {
  QorPanelDataman* dataman = nullptr;  // owned by the top panel
  QorControl* captured = nullptr;      // gets every mouse event until the left button is released
  bool auto_layout = true;
  bool cursor_set = false;        // a control set the cursor during the current mouse event
  mfc::CPoint plugin_origin;      // the view's top-left corner in its container window
  QorControl* hovered = nullptr;  // accepted OnMouseEnter, not yet OnMouseLeave
  qor_base::QorTimer hover_timer;
  int last_x = 0;  // the last mouse-move point
  int last_y = 0;
};

}  // namespace qor_skin
