// QorListCtrl: a virtual list. It holds no cell data, only the number of
// records and each record's height; on every paint it keeps just enough
// row controls in its client panel to fill it from the first visible
// record and asks its owner to draw each row (DrawRow) or each cell
// (DrawCell) by control commands, which reach the view unless a panel
// above handles them.
//
// DrawRow carries the HDC's id and the row's control id. DrawCell carries
// the HDC's id and a handle-table id (kind object) of a ListCellInfo that
// lives for the call only; the owner writes the cell's content width into
// it (ListCellInfo::FromId). Clicks carry (column << 16) | record, each a
// 16-bit field where 0xFFFF means none, so lists beyond 65,535 records
// report records modulo 65,536.
//
// The list owns its header, separator line, scroll bars, client panel and
// rows (all children). UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/handle_table.h"
#include "qor_skin_export.h"
#include "skin/controls/qor_panel.h"

namespace qor_skin {

class QorHeadCtrl;
class QorLine;
class QorRow;
class QorScrollbar;

// The cell a DrawCell command names.
struct ListCellInfo {
  int32_t record;
  int32_t column;
  int32_t row_left, row_top, row_right, row_bottom;
  int32_t cell_left, cell_right, cell_top, cell_bottom;
  int32_t content_width;  // 0 from the list; the owner may write what the content needs

  // The live record of a DrawCell command's lParam, else null.
  static QOR_SKIN_API ListCellInfo* FromId(qor_platform::HandleId id);
};
static_assert(sizeof(ListCellInfo) == 44, "eleven 32-bit fields");

class QOR_SKIN_API QorListCtrl : public QorPanel {
  QOR_CONTROL_CLASS(QorListCtrl, QorPanel)
 public:
  QorListCtrl();
  ~QorListCtrl() override;

  QorProperty<QorListCtrl, int> RowHeight;  // of records added later
  QorProperty<QorListCtrl, int> TotalRecords;
  QorProperty<QorListCtrl, int> DrawMode;  // 0 cells, 1 rows
  QorProperty<QorListCtrl, bool> AutoTouchBottom;

  // Added after the panel's operations: redraws the record when a row shows it.
  virtual void RedrawRow(mfc::CDC* dc, int record, bool erase);

  QorHeadCtrl* GetHeadCtrl() { return head_; }
  QorPanel* GetClientPanel() { return client_; }
  QorScrollbar* vsb() { return vsb_; }
  QorScrollbar* hsb() { return hsb_; }

  // 0 and nothing for a record outside the list.
  int GetRowHeight(int record);
  void SetRowHeight(int record, int height, bool update);
  // The client panel's rows in child order; the caller owns the vector.
  std::vector<QorRow*>* GetVisibleRows();
  void ShowHeadCtrl();
  void HideHeadCtrl();
  void UpdateScrollbar();
  // -1 when no column's span holds p.x.
  int HitTestColumn(mfc::CPoint p);

  // RowHeight, DrawMode and AutoTouchBottom, then the control's names.
  bool ParseProperty(mfc::CString name, mfc::CString value) override;
  void OnSize() override;
  bool OnMouseEvent(const _DMouseEvent* e) override;
  bool HandleControlCommand(QorControl* from, ControlCommands::EnumType cmd, win::UINT wParam,
                            int32_t lParam) override;
  void DrawContent(mfc::CDC* dc) override;

  int _GetRowHeight() { return row_height_; }
  void _SetRowHeight(int h) { row_height_ = h; }
  int _GetTotalRecords() { return static_cast<int>(heights_.size()); }
  void _SetTotalRecords(int n);
  int _GetDrawMode() { return draw_mode_; }
  void _SetDrawMode(int m) { draw_mode_ = m; }
  bool _GetAutoTouchBottom() { return auto_touch_bottom_; }
  void _SetAutoTouchBottom(bool v) { auto_touch_bottom_ = v; }

 private:
  void RemoveRow(QorRow* row);

  int row_height_ = 17;
  int draw_mode_ = 0;
  bool auto_touch_bottom_ = true;
  QorHeadCtrl* head_ = nullptr;
  QorPanel* client_ = nullptr;
  QorScrollbar* vsb_ = nullptr;
  QorScrollbar* hsb_ = nullptr;
  QorLine* line_ = nullptr;
  mfc::CRect saved_head_rect_;
  std::vector<int> heights_;
  bool at_bottom_ = true;
};

}  // namespace qor_skin
