// QorWndBox: keeps a native window placed over the box's rectangle. Setting
// Handle makes the window a child of the view's container window; every
// paint moves it to the box (in the container's client coordinates), and
// it is shown while the box is visible and hidden otherwise. The window is
// not owned: the box never destroys it. A Handle that is no window (or no
// longer one) draws the box's background instead. UI thread only.
#pragma once

#include "platform/win/window_types.h"
#include "qor_skin_export.h"
#include "skin/controls/qor_control.h"

namespace qor_skin {

class QOR_SKIN_API QorWndBox : public QorControl {
  QOR_CONTROL_CLASS(QorWndBox, QorControl)
 public:
  QorWndBox();

  QorProperty<QorWndBox, win::HWND> Handle;

  void OnDraw(mfc::CDC* dc) override;
  void OnStyleChanged() override;

  win::HWND _GetHandle();
  void _SetHandle(win::HWND h);

 private:
  win::HWND handle_ = nullptr;
};

}  // namespace qor_skin
