// QorHeadCtrl: a panel that lines up title cells as columns, each sized
// column followed by a 1-pixel splitter the user can drag (when sizes are
// in pixels and MouseAdjustWidth is on) or double-click to fit the column
// to its measured content width. It reports a clicked sort title as
// SortColumn (column index, new state) and a fitted column as ColumnFitted.
//
// Each splitter keeps its column's index at insertion in UserParam and its
// column's control id in UserData; fitting finds the column by that id, so
// it still names the right column after others were removed. The header
// owns its columns (they are its children). UI thread only.
#pragma once

#include <vector>

#include "qor_skin_export.h"
#include "skin/controls/qor_panel.h"

namespace qor_skin {

class QOR_SKIN_API QorHeadCtrl : public QorPanel {
  QOR_CONTROL_CLASS(QorHeadCtrl, QorPanel)
 public:
  QorHeadCtrl();

  QorProperty<QorHeadCtrl, int> ColumnCount;  // read-only
  QorProperty<QorHeadCtrl, bool> Vertical;    // columns stacked top to bottom
  QorProperty<QorHeadCtrl, bool> UsePixelWidth;
  QorProperty<QorHeadCtrl, bool> MouseAdjustWidth;

  // Per column index, the widest content in pixels the list measured.
  std::vector<int> ContentWidths;

  // A negative width makes the column fill the rest, without a splitter.
  void InsertColumn(QorControl* column, int width);
  void RemoveColumn(QorControl* column, bool destroy);
  // Null outside 0 .. ColumnCount - 1.
  QorControl* GetColumn(int index);
  int GetTotalWidth();

  // Vertical, UsePixelWidth and MouseAdjustWidth, then the control's names.
  bool ParseProperty(mfc::CString name, mfc::CString value) override;
  void OnCreate() override;
  bool HandleControlCommand(QorControl* from, ControlCommands::EnumType cmd, win::UINT wParam,
                            int32_t lParam) override;

  int _GetColumnCount();
  bool _GetVertical();
  void _SetVertical(bool v);
  bool _GetUsePixelWidth();
  void _SetUsePixelWidth(bool v);
  bool _GetMouseAdjustWidth();
  void _SetMouseAdjustWidth(bool v);

 private:
  void EnableSplitters();
  int IndexOf(QorControl* column) const;

  bool use_pixel_width_ = true;
  bool mouse_adjust_width_ = true;
  std::vector<QorControl*> columns_;
};

}  // namespace qor_skin
