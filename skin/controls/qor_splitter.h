// QorSplitter: a thin bar between docked controls that the user drags to
// size the nearest earlier sibling of its dock (found at the first press
// and kept). Vertical bars sit between controls docked left or right and
// are dragged sideways; horizontal ones between top and bottom. ValidLine
// limits the part of the bar that reacts: 0 all of it, n > 0 the first n
// pixels from its top or left end, n < 0 the last -n. UI thread only.
#pragma once

#include "qor_skin_export.h"
#include "skin/controls/qor_control.h"

namespace qor_skin {

class QOR_SKIN_API QorSplitter : public QorControl {
  QOR_CONTROL_CLASS(QorSplitter, QorControl)
 public:
  QorSplitter();

  QorProperty<QorSplitter, bool> Vertical;
  QorProperty<QorSplitter, int> ValidLine;

  void OnCreate() override;
  void OnDraw(mfc::CDC* dc) override;
  bool OnMouseEvent(const _DMouseEvent* e) override;

  bool OnMouseLButtonDown(mfc::CPoint p);
  bool OnMouseLButtonUp(mfc::CPoint p);
  bool OnMouseMove(mfc::CPoint p);

  bool _GetVertical();
  void _SetVertical(bool v);
  int _GetValidLine();
  void _SetValidLine(int n);

 private:
  int valid_line_ = 0;
  bool dragging_ = false;
  int drag_start_ = 0;
  // The resized sibling (its id: it may leave the panel while the splitter
  // stays), looked up at the first press.
  QorControl* Resized();
  qor_platform::HandleId resized_id_ = 0;
  bool looked_up_ = false;
};

}  // namespace qor_skin
