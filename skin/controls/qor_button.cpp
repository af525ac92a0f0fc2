/*
 * Turns the mouse events a panel routes to the button into flags, commands and redraw requests.
 * Drawing then picks a bitmap or colours from those flags and writes the chosen colours into
 * BackColor and TextColor, so a view that wants a lasting colour must set the Normal and Hover
 * fields.
 */
#include "skin/controls/qor_button.h"

#include "platform/gdi/draw_text.h"
#include "skin/draw/memo_dc.h"

namespace qor_skin {

// The base constructor has already taken both colours from the style, so hovering changes nothing
// until a view sets other ones.
QorButton::QorButton()
    : NormalBackColor(BackColor),
      HoverBackColor(BackColor),
      NormalTextColor(TextColor),
      HoverTextColor(TextColor) {}

void QorButton::AllowHiText(int on) { ToggleMode = on != 0; }

bool QorButton::OnMouseEvent(const _DMouseEvent* e) {
  const mfc::CPoint p(e->x, e->y);
  // While captured, the button also gets events from outside its rectangle; they are consumed
  // without effect, so a release out there sends no Click.
  if (!_GetPaintRect().PtInRect(p)) return true;
  if (e->type == kMouseLeftDown) {
    // The second press sends DoubleClick and does not set Pressed; the release after it still
    // sends Click.
    if (e->count == 2)
      SendCommand(ControlCommands::DoubleClick, 0, 0);
    else
      OnMouseLButtonDown(p);
  } else if (e->type == kMouseLeftUp) {
    OnMouseLButtonUp(p);
  }
  return true;
}

bool QorButton::OnMouseLButtonDown(mfc::CPoint) {
  Pressed = true;
  RedrawPlugin();
  return true;
}

bool QorButton::OnMouseLButtonUp(mfc::CPoint) {
  Pressed = false;
  // Flipped before Click is sent, so the receiver reads the new state.
  if (ToggleMode) ToggleState = !ToggleState;
  SendCommand(ControlCommands::Click, 0, 0);
  RedrawPlugin();
  return true;
}

bool QorButton::OnMouseEnter(const _DMouseEvent*) {
  Hover = true;
  RedrawPlugin();
  return true;
}

void QorButton::OnMouseLeave(const _DMouseEvent*) {
  Hover = false;
  RedrawPlugin();
}

void StretchBitmap(mfc::CDC* dc, mfc::CBitmap* bitmap, const mfc::CRect& r) {
  gdi::BITMAP info{};
  bitmap->GetBitmap(&info);
  CMemoDC memory(dc, bitmap);
  dc->StretchBlt(r.left, r.top, r.Width(), r.Height(), &memory, 0, 0, info.bmWidth, info.bmHeight,
                 gdi::SRCCOPY);
}

mfc::CRect TextRect(const QorControl* control, mfc::CRect r) {
  if (control->TextAlign != 1) r.DeflateRect(2, 0);
  return r;
}

void QorButton::DrawBackground(mfc::CDC* dc) {
  const mfc::CRect r = PaintRect;
  if (r.IsRectEmpty()) return;
  // Only the current state's bitmap counts: with just NormalBitmap set, hovering falls back to
  // HoverBackColor.
  if (mfc::CBitmap* bitmap = Hover ? HoverBitmap : NormalBitmap) {
    StretchBitmap(dc, bitmap, r);
    return;
  }
  BackColor = Hover ? HoverBackColor : NormalBackColor;
  QorControl::DrawBackground(dc);
}

void QorButton::DrawTextA(mfc::CDC* dc) {
  mfc::CRect r = PaintRect;
  if (r.IsRectEmpty()) return;
  TextColor = Hover ? HoverTextColor : NormalTextColor;
  // ToggleState starts true, so the first click brings the hilight colour, which also overrides
  // the hover colour.
  if (ToggleMode && !ToggleState) TextColor = HilightTextColor;
  if (TextColor == 0xFFFFFFFF) return;
  r = TextRect(this, r);
  if (Pressed) r.OffsetRect(PressedOffsetX, PressedOffsetY);
  DrawCaption(dc, Text, TextColor, r,
              static_cast<unsigned>(TextAlign) | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
}

}  // namespace qor_skin
