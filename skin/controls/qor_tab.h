// QorTabCtrl and QorTab: a panel of tabs of which one is selected (none
// until the first click). A tab sends Click on a left press; its tab
// control selects it and sends Click on up with the same words, and takes
// every command from inside it. A tab keeps its id in UserParam.
// UI thread only.
#pragma once

#include "qor_skin_export.h"
#include "skin/controls/qor_control.h"
#include "skin/controls/qor_panel.h"

namespace qor_skin {

class QOR_SKIN_API QorTab : public QorControl {
  QOR_CONTROL_CLASS(QorTab, QorControl)
 public:
  QorTab();

  gdi::COLORREF NormalBackColor;
  gdi::COLORREF SelectedBackColor;
  gdi::COLORREF NormalTextColor;
  gdi::COLORREF SelectedTextColor;
  mfc::CBitmap* NormalBitmap = nullptr;  // not owned
  mfc::CBitmap* SelectedBitmap = nullptr;
  bool Selected = false;
  bool AutoSize = false;  // the tab is as wide as its text
  int SelectedOffsetX = 1;
  int SelectedOffsetY = 1;

  // Sets the auto-size flag.
  void SetAutoLayout(bool on) { AutoSize = on; }
  bool OnMouseLButtonDown(mfc::CPoint p);

  void OnDraw(mfc::CDC* dc) override;
  bool OnMouseEvent(const _DMouseEvent* e) override;
  void DrawBackground(mfc::CDC* dc) override;
  void DrawContent(mfc::CDC* dc) override;
  void DrawBorder(mfc::CDC* dc) override;
};

class QOR_SKIN_API QorTabCtrl : public QorPanel {
  QOR_CONTROL_CLASS(QorTabCtrl, QorPanel)
 public:
  QorTabCtrl();

  // The defaults of every new tab.
  gdi::COLORREF NormalBackColor;
  gdi::COLORREF SelectedBackColor;
  gdi::COLORREF NormalTextColor;
  gdi::COLORREF SelectedTextColor;
  mfc::CBitmap* NormalBitmap = nullptr;
  mfc::CBitmap* SelectedBitmap = nullptr;
  QorTab* SelectedTab = nullptr;

  // Appends a tab of that width (height too) and dock; its id goes to UserParam.
  void InsertTabs(mfc::CString text, DockStyles::EnumType dock, win::UINT id, bool auto_size, int width);
  bool HandleControlCommand(QorControl* from, ControlCommands::EnumType cmd, win::UINT wParam,
                            int32_t lParam) override;
};

}  // namespace qor_skin
