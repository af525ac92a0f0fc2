// QorButton: a push button with hover and pressed looks, optional bitmaps
// (stretched whole onto the button) and an optional toggle mode in which
// every click flips the text between its normal and hilight colours. It
// sends Click on a release inside it after a press, and DoubleClick on the
// second press of a double click. The look fields are public: views set
// colours and bitmaps after construction; bitmaps are not owned.
// UI thread only.
#pragma once

#include "qor_skin_export.h"
#include "skin/controls/qor_control.h"

namespace qor_skin {

class QOR_SKIN_API QorButton : public QorControl {
  QOR_CONTROL_CLASS(QorButton, QorControl)
 public:
  QorButton();

  gdi::COLORREF NormalBackColor;
  gdi::COLORREF HoverBackColor;
  gdi::COLORREF NormalTextColor;
  gdi::COLORREF HoverTextColor;
  mfc::CBitmap* NormalBitmap = nullptr;
  mfc::CBitmap* HoverBitmap = nullptr;
  int PressedOffsetX = 1;  // how far the text moves while pressed
  int PressedOffsetY = 1;
  bool Pressed = false;
  bool Hover = false;
  bool ToggleState = true;
  bool ToggleMode = false;

  virtual void AllowHiText(int on);
  virtual bool OnMouseLButtonDown(mfc::CPoint p);
  virtual bool OnMouseLButtonUp(mfc::CPoint p);

  bool OnMouseEvent(const _DMouseEvent* e) override;
  bool OnMouseEnter(const _DMouseEvent* e) override;
  void OnMouseLeave(const _DMouseEvent* e) override;
  void DrawBackground(mfc::CDC* dc) override;
  void DrawTextA(mfc::CDC* dc) override;
};

// Stretches the whole bitmap onto r (SRCCOPY).
void StretchBitmap(mfc::CDC* dc, mfc::CBitmap* bitmap, const mfc::CRect& r);
// The rectangle text is drawn in: r, 2 pixels in on the left and right
// unless centred.
mfc::CRect TextRect(const QorControl* control, mfc::CRect r);

}  // namespace qor_skin
