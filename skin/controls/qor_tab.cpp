/*
 * A left press inside a tab sends Click, which the tab control receives in HandleControlCommand;
 * it moves the Selected flag to that tab and sends its own Click. At the next paint the flag
 * decides which bitmap, colours and text offset the tab uses. InsertTabs copies the control's
 * current defaults into the new tab, so changing them later leaves existing tabs as they are.
 */
#include "skin/controls/qor_tab.h"

#include "platform/gdi/draw_text.h"
#include "skin/controls/qor_button.h"

namespace qor_skin {

QorTab::QorTab()
    : NormalBackColor(BackColor),
      SelectedBackColor(BackColor),
      NormalTextColor(TextColor),
      SelectedTextColor(TextColor) {}

bool QorTab::OnMouseEvent(const _DMouseEvent* e) {
  if (e->type != kMouseLeftDown || !_GetPaintRect().PtInRect(mfc::CPoint(e->x, e->y))) return false;
  return OnMouseLButtonDown(mfc::CPoint(e->x, e->y));
}

bool QorTab::OnMouseLButtonDown(mfc::CPoint) {
  SendCommand(ControlCommands::Click, 0, 0);
  // The redraw comes after the command, when the tab control has already moved the selection.
  RedrawPlugin();
  return true;
}

void QorTab::OnDraw(mfc::CDC* dc) {
  if (AutoSize) {
    // The size is measured while painting because the text extent needs a DC; text 24 pixels wide
    // gives 26 for both width and height.
    const int w = dc->GetTextExtent(Text).cx;
    ControlRect = mfc::CRect(0, 0, w + 2, w + 2);
  }
  if (_GetPaintRect().IsRectEmpty()) return;
  DrawBackground(dc);
  DrawContent(dc);
  DrawBorder(dc);
}

void QorTab::DrawBackground(mfc::CDC* dc) {
  const mfc::CRect r = PaintRect;
  if (r.IsRectEmpty()) return;
  if (mfc::CBitmap* bitmap = Selected ? SelectedBitmap : NormalBitmap) {
    StretchBitmap(dc, bitmap, r);
    return;
  }
  // The base class paints with BackColor, so it is overwritten from the selection state at each
  // paint without a bitmap.
  BackColor = Selected ? SelectedBackColor : NormalBackColor;
  QorControl::DrawBackground(dc);
}

void QorTab::DrawContent(mfc::CDC* dc) {
  mfc::CRect r = PaintRect;
  if (r.IsRectEmpty()) return;
  TextColor = Selected ? SelectedTextColor : NormalTextColor;
  if (TextColor == 0xFFFFFFFF) return;
  r = TextRect(this, r);
  if (Selected) r.OffsetRect(SelectedOffsetX, SelectedOffsetY);
  unsigned format = static_cast<unsigned>(TextAlign) | gdi::DT_VCENTER;
  // A rectangle no wider than it is high, such as 20 by 60, omits the single-line flag so that the
  // caption may span lines.
  if (r.Width() > r.Height()) format |= gdi::DT_SINGLELINE;
  DrawCaption(dc, Text, TextColor, r, format);
}

void QorTab::DrawBorder(mfc::CDC* dc) {
  // The border bit is set just for the base call; the tab's own style is put back afterwards.
  const unsigned style = style_;
  style_ |= kStyleBorder;  // a tab always shows its border lines
  QorControl::DrawBorder(dc);
  style_ = style;
}

QorTabCtrl::QorTabCtrl()
    : NormalBackColor(BackColor),
      SelectedBackColor(BackColor),
      NormalTextColor(TextColor),
      SelectedTextColor(TextColor) {}

void QorTabCtrl::InsertTabs(mfc::CString text, DockStyles::EnumType dock, win::UINT id, bool auto_size,
                            int width) {
  auto* tab = new QorTab();
  // From here the panel owns the tab. FastInsert runs no layout, hence the UpdateLayout below.
  FastInsert(tab);
  tab->Create(0, mfc::CRect(0, 0, width, width), dock, kStyleDefault);
  UpdateLayout();
  tab->NormalBackColor = NormalBackColor;
  tab->SelectedBackColor = SelectedBackColor;
  tab->NormalTextColor = NormalTextColor;
  tab->SelectedTextColor = SelectedTextColor;
  tab->NormalBitmap = NormalBitmap;
  tab->SelectedBitmap = SelectedBitmap;
  tab->AutoSize = auto_size;
  tab->Text = text;
  tab->UserParam = static_cast<int>(id);
}

bool QorTabCtrl::HandleControlCommand(QorControl* from, ControlCommands::EnumType cmd, win::UINT wParam,
                                      int32_t lParam) {
  if (from && from->IsObject("QorTab") && cmd == ControlCommands::Click) {
    // The selected tab may have left the control since.
    if (SelectedTab && Exist(SelectedTab)) SelectedTab->Selected = false;
    SelectedTab = static_cast<QorTab*>(from);
    SelectedTab->Selected = true;
    // Sent after the selection has changed, so a receiver reading SelectedTab finds the new tab.
    SendCommand(ControlCommands::Click, wParam, lParam);
  }
  return true;
}

}  // namespace qor_skin
