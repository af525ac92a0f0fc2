// QorTitle: a caption cell on the style's title background. QorSortTitle:
// a title whose release inside it cycles its sort State (0 or -1 → 1,
// 1 → -1), sends Click and shows the direction with an arrow after its
// text. UI thread only.
#pragma once

#include "qor_skin_export.h"
#include "skin/controls/qor_control.h"

namespace qor_skin {

class QOR_SKIN_API QorTitle : public QorControl {
  QOR_CONTROL_CLASS(QorTitle, QorControl)
 public:
  QorTitle();
};

class QOR_SKIN_API QorSortTitle : public QorTitle {
  QOR_CONTROL_CLASS(QorSortTitle, QorTitle)
 public:
  QorSortTitle();

  QorProperty<QorSortTitle, int> State;  // 0 none, 1 or -1

  virtual void SendClickCommand();

  bool OnMouseEvent(const _DMouseEvent* e) override;
  bool OnMouseEnter(const _DMouseEvent* e) override;
  void DrawContent(mfc::CDC* dc) override;

  int _GetState();
  void _SetState(int s);

 private:
  bool OnMouseLButtonUp(mfc::CPoint p);

  int state_ = 0;
};

}  // namespace qor_skin
