// QorMenuButton: a button with a drop-down part. It shows its current
// item's text, pops up a menu of its items from the 15-pixel "▼" area at
// its right edge (the whole button when it is narrower than 16 pixels),
// runs the chosen item's command, and steps to the next item that is no
// separator when its main part is clicked. Half a second after the
// pointer last moved over it, it shows its tooltip (when the tip has a
// text).
//
// Sends Click after every release and MenuItem after running an item, with
// wParam a handle-table id (kind object) of the item valid for the call and
// lParam the command's result (0 or 1). Item commands go through the
// command proxy: a path's ".." stands for the view object's parent path,
// "." for its own path; an empty application is "@". The button owns its
// items and its tooltip window. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/runtime/qor_timer.h"
#include "core/value/value.h"
#include "platform/mfc/menu.h"
#include "qor_skin_export.h"
#include "skin/controls/qor_button.h"
#include "skin/popup/qor_tooltip.h"

namespace qor_skin {

struct ItemCommand {
  mfc::CString application;  // empty: "@"
  mfc::CString path;         // may hold ".." or "."
  mfc::CString function;
  std::vector<qor_value::Value> params;
  bool synchronous = false;
};

struct QorMenuItem {
  mfc::CString text;  // "-" is a separator
  ItemCommand command;
  uint32_t user = 0;  // the owner's; the button copies it along
  bool enabled = true;
  bool checked = false;

  // The live item of a MenuItem command's wParam, else null.
  static QOR_SKIN_API QorMenuItem* FromId(qor_platform::HandleId id);
};

class QOR_SKIN_API QorMenuButton : public QorButton {
  QOR_CONTROL_CLASS(QorMenuButton, QorButton)
 public:
  QorMenuButton();
  ~QorMenuButton() override;

  std::vector<QorMenuItem> Items;
  int CurrentIndex = 0;
  int TipDelay = 500;  // ms
  bool DropDownEnabled = true;
  gdi::COLORREF SeparatorColor = 0x000000FF;
  gdi::COLORREF GlyphColor = 0x000000FF;

  // Added after the button's operations.
  virtual void OnQorTimer(win::UINT id);

  QorToolTip& ToolTip() { return tip_; }
  const mfc::CRect& DropDownRect() const { return drop_down_; }

  void OnCreate() override;
  bool OnMouseEvent(const _DMouseEvent* e) override;
  bool OnMouseEnter(const _DMouseEvent* e) override;
  void OnMouseLeave(const _DMouseEvent* e) override;
  bool OnMouseLButtonDown(mfc::CPoint p) override;
  bool OnMouseLButtonUp(mfc::CPoint p) override;
  void DrawTextA(mfc::CDC* dc) override;

  // 0 when the tip has no text.
  int ShowTip(int x, int y);
  void HideTip();
  void StartTipTimer();
  void KillTipTimer();
  void ResetTipTimer();
  bool LoadQorMenu(mfc::CMenu& menu);
  bool HandleItemCommand(const ItemCommand& command);

 private:
  static void OnTimerTick(void* tick);
  void RunItem(int index);

  QorToolTip tip_;
  qor_base::QorTimer tip_timer_;
  mfc::CRect drop_down_;
};

}  // namespace qor_skin
