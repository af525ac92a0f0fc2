/*
 * Mouse handlers drive both halves of the button: events restart the one timer whose tick shows
 * the tip, and a release either tracks a popup menu or steps to the next item. Both routes end in
 * RunItem, which runs the command first and then reports it. DrawTextA also sets the drop-down
 * rectangle that the release handler tests, so that part reacts only after a paint.
 */
#include "skin/popup/qor_menu_button.h"

#include <algorithm>
#include <memory>

#include "platform/gdi/draw_text.h"
#include "platform/mfc/win_thread.h"
#include "platform/win/cursor.h"
#include "skin/controls/qor_panel.h"
#include "skin/popup/item_command_internal.h"

namespace qor_skin {

using qor_platform::HandleKind;
using qor_platform::HandleTable;

QorMenuItem* QorMenuItem::FromId(qor_platform::HandleId id) {
  QorMenuItem* found = nullptr;
  // The callback's pointer is kept beyond the visit, so use it only while the item lives; RunItem
  // registers the id just for the length of its SendCommand.
  HandleTable::Instance().Visit(id, HandleKind::kObject,
                                [&found](void* object) { found = static_cast<QorMenuItem*>(object); });
  return found;
}

QorMenuButton::QorMenuButton() {
  NormalBackColor = 0x00B48246;
  HoverBackColor = 0x00FFBF00;
}

QorMenuButton::~QorMenuButton() {
  // The timer was given a raw `this`, so it has to stop before the object goes.
  tip_timer_.KillTimer();
  if (tip_.GetSafeHwnd()) tip_.DestroyWindow();
}

void QorMenuButton::OnCreate() {
  QorButton::OnCreate();
  // A repeated OnCreate keeps the window it has. The new window starts hidden and without size;
  // ShowTip gives it both place and size.
  if (tip_.GetSafeHwnd()) return;
  tip_.CreateEx(win::WS_EX_TOOLWINDOW, "TOOLTIPS", "", win::WS_POPUP | win::WS_CLIPCHILDREN, 0, 0, 0, 0,
                GetPluginView(), win::HMENU{});
}

void QorMenuButton::OnTimerTick(void* tick) {
  // `user` is the `this` that StartTipTimer handed to SetTimer.
  auto* t = static_cast<qor_base::QorTimerTick*>(tick);
  static_cast<QorMenuButton*>(t->user)->OnQorTimer(t->id);
}

void QorMenuButton::StartTipTimer() {
  tip_timer_.SetTimer(mfc::AfxGetMainWnd(), this, &OnTimerTick, static_cast<unsigned>(TipDelay));
}
void QorMenuButton::KillTipTimer() { tip_timer_.KillTimer(); }
void QorMenuButton::ResetTipTimer() {
  KillTipTimer();
  StartTipTimer();
}

void QorMenuButton::OnQorTimer(win::UINT id) {
  // Ticks that do not carry the running timer's id are dropped.
  if (id == 0 || id != tip_timer_.GetCurrentTimerID()) return;
  int x = 0, y = 0;
  win::GetCursorPos(&x, &y);
  ShowTip(x + 12, y + 16);
  // Makes the tip a one-shot: it does not come back until another mouse event starts the timer.
  KillTipTimer();
}

int QorMenuButton::ShowTip(int x, int y) {
  if (tip_.GetTipText().IsEmpty()) return 0;
  int size[2];
  // Also returns 0 when the text is too long or no DC could be made.
  if (!tip_.CalcSize(size)) return 0;
  tip_.SetWindowPos(&mfc::CWnd::wndTop, x, y, size[0], size[1],
                    win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE);
  return 1;
}

void QorMenuButton::HideTip() {
  if (tip_.GetSafeHwnd()) tip_.ShowWindow(win::SW_HIDE);
}

bool QorMenuButton::OnMouseEvent(const _DMouseEvent* e) {
  // Each mouse event takes the tip down and starts the wait again from zero.
  HideTip();
  ResetTipTimer();
  return QorButton::OnMouseEvent(e);
}

bool QorMenuButton::OnMouseEnter(const _DMouseEvent*) {
  StartTipTimer();
  Hover = true;
  RedrawPlugin();
  return true;
}

void QorMenuButton::OnMouseLeave(const _DMouseEvent*) {
  HideTip();
  KillTipTimer();
  Hover = false;
  RedrawPlugin();
}

bool QorMenuButton::OnMouseLButtonDown(mfc::CPoint) {
  Pressed = true;
  RedrawPlugin();
  return true;
}

// Ids are 100 plus the index, and separators use one up too, so id - 100 is the index: items A, -,
// B get 100, 101, 102. The first failing append ends the loop and leaves the earlier entries in
// the menu.
bool QorMenuButton::LoadQorMenu(mfc::CMenu& menu) {
  for (size_t i = 0; i < Items.size(); ++i) {
    const QorMenuItem& item = Items[i];
    const win::UINT_PTR id = 100 + i;
    win::BOOL ok;
    if (item.text == "-") {
      ok = menu.AppendMenu(win::MF_SEPARATOR, id);
    } else {
      win::UINT flags = win::MF_STRING;
      if (item.checked) flags |= win::MF_CHECKED;
      if (!item.enabled) flags |= win::MF_DISABLED;
      ok = menu.AppendMenu(flags, id, item.text);
    }
    if (!ok) return false;
  }
  return true;
}

// `index` must lie inside Items. The handle's deleter does nothing because the vector owns the
// item; releasing the id must not free it.
void QorMenuButton::RunItem(int index) {
  QorMenuItem& item = Items[static_cast<size_t>(index)];
  const bool done = HandleItemCommand(item.command);
  const qor_platform::HandleId id =
      HandleTable::Instance().Add(HandleKind::kObject, std::shared_ptr<void>(&item, [](void*) {}));
  SendCommand(ControlCommands::MenuItem, id, done ? 1 : 0);
  HandleTable::Instance().Release(id, HandleKind::kObject);
}

bool QorMenuButton::OnMouseLButtonUp(mfc::CPoint p) {
  const int count = static_cast<int>(Items.size());
  if (DropDownEnabled && drop_down_.PtInRect(p)) {
    // Otherwise the tip could come up over the open menu.
    KillTipTimer();
    mfc::CMenu menu;
    menu.CreatePopupMenu();
    LoadQorMenu(menu);
    const mfc::CRect r = PaintRect;
    mfc::CPoint at(r.left, r.bottom);
    PaintToScreen(at);
    const int chosen =
        menu.TrackPopupMenu(win::TPM_RETURNCMD, at.x, at.y, mfc::CWnd::FromHandle(GetPluginView()));
    // TPM_RETURNCMD makes the call return the chosen id, 0 for none; 102 gives index 2.
    if (chosen != 0 && chosen - 100 >= 0 && chosen - 100 < count) {
      CurrentIndex = chosen - 100;
      RunItem(CurrentIndex);
    }
  } else if (DropDownEnabled) {
    if (CurrentIndex < 0 || CurrentIndex >= count) CurrentIndex = 0;  // an index the owner left outside
    const int start = CurrentIndex;
    int index = start;
    bool found = false;
    // At most count - 1 steps visit each other item once and never come back to the start. With A,
    // -, B, index 0 leads to 2 and index 2 wraps to 0. One item or none takes no step, so nothing
    // runs. Only the text is looked at: disabled items are not skipped.
    for (int step = 0; step < count - 1; ++step) {
      index = (index + 1) % count;
      if (Items[static_cast<size_t>(index)].text != "-") {
        found = true;
        break;
      }
    }
    if (found) {
      CurrentIndex = index;
      RunItem(index);
    } else {
      CurrentIndex = start;
    }
  }
  Pressed = false;
  if (ToggleMode) ToggleState = !ToggleState;
  // Goes out after the item's own report, and also when no item ran.
  SendCommand(ControlCommands::Click, 0, 0);
  RedrawPlugin();
  return true;
}

bool QorMenuButton::HandleItemCommand(const ItemCommand& command) {
  if (!GetTopPanel()) return false;
  IQorObject* object = PluginObject();
  return object && RunItemCommand(object, command);
}

void QorMenuButton::DrawTextA(mfc::CDC* dc) {
  const int count = static_cast<int>(Items.size());
  // Never below 0, also without items, so that items added later start at the first.
  if (CurrentIndex >= count) CurrentIndex = std::max(count - 1, 0);
  // The inner max covers a negative index set by the owner, which is read as 0 but not written
  // back.
  Text = count == 0 ? mfc::CString("空") : Items[static_cast<size_t>(std::max(CurrentIndex, 0))].text;
  mfc::CRect r = PaintRect;
  r.DeflateRect(1, 1);
  if (DropDownEnabled) {
    // The width is that of the deflated rectangle: a 100-pixel button at x 10 gives r 11 to 109
    // and an area from 94, while a 17-pixel one leaves 15 and is all drop-down.
    drop_down_ = r.Width() < 16 ? r : mfc::CRect(r.right - 15, r.top, r.right, r.bottom);
    r.right = drop_down_.left;
    mfc::CPen pen(gdi::PS_SOLID, 1, SeparatorColor);
    mfc::CPen* old_pen = dc->SelectObject(&pen);
    dc->MoveTo(r.right, r.top + 3);
    dc->LineTo(r.right, r.bottom - 3);
    // The old pen goes back before `pen` is destroyed, since GDI objects must not be deleted while
    // selected; the same holds for `glyph` below.
    dc->SelectObject(old_pen);
    mfc::CFont glyph;
    glyph.CreatePointFont(100, "Arial", dc);
    mfc::CFont* old_font = dc->SelectObject(&glyph);
    const gdi::COLORREF old_color = dc->SetTextColor(GlyphColor);
    const int old_mode = dc->SetBkMode(gdi::TRANSPARENT);
    mfc::CRect g = drop_down_;
    g.OffsetRect(1, 0);
    dc->DrawText("▼", &g, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
    dc->SetBkMode(old_mode);
    dc->SetTextColor(old_color);
    dc->SelectObject(old_font);
  }
  // Here r is only the part left of the drop-down area, which is empty when that area takes the
  // whole button.
  if (r.IsRectEmpty()) return;
  TextColor = Hover ? HoverTextColor : NormalTextColor;
  // This value as text colour means that no text is drawn.
  if (TextColor == 0xFFFFFFFF) return;
  const int old_mode = dc->SetBkMode(gdi::TRANSPARENT);
  mfc::CFont* old_font = SmallFont ? dc->SelectObject(const_cast<mfc::CFont*>(SmallFont)) : nullptr;
  const gdi::COLORREF old_color = dc->SetTextColor(TextColor);
  // TextAlign goes straight into the DrawText flags, where 1 is DT_CENTER; other alignments get a
  // 2-pixel margin.
  if (TextAlign != 1) r.DeflateRect(2, 0);
  if (Pressed) r.OffsetRect(PressedOffsetX, PressedOffsetY);
  dc->DrawText(Text, &r, static_cast<win::UINT>(TextAlign) | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
  dc->SetTextColor(old_color);
  if (old_font) dc->SelectObject(old_font);
  dc->SetBkMode(old_mode);
}

}  // namespace qor_skin
