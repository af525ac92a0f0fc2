// The sample view: a 1000 x 600 tree built from the sample layout script
// (a bar of buttons, a status line and a list) with what the script cannot
// make added in code: the list's twelve sort-title columns, a tab control
// and a menu button. SampleData makes up the records (deterministic quotes)
// and draws a cell with one ExtTextOut, as a view does on DrawCell. Shared
// by the view test, the benchmark and the layout demo. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/dc.h"
#include "platform/mfc/string.h"
#include "skin/controls/qor_panel.h"
#include "skin/controls/qor_tab.h"
#include "skin/list/qor_list_ctrl.h"
#include "skin/popup/qor_menu_button.h"

namespace qor_skin::sample {

constexpr int kWidth = 1000, kHeight = 600, kColumns = 12;

class SampleData {
 public:
  explicit SampleData(int records);
  int Records() const { return static_cast<int>(order_.size()); }
  // GBK text of a cell of the record shown at `row`.
  std::string CellText(int row, int column) const;
  // Sorts by a column: state 1 up, -1 down, 0 back to code order.
  void Sort(int column, int state);
  // One ExtTextOut clipped to the cell, right-aligned numbers; cell.record is
  // the list's row, coloured by the change of the record shown there.
  void DrawCell(mfc::CDC* dc, const ListCellInfo& cell) const;

 private:
  long long Value(int record, int column) const;
  std::vector<int> order_;
};

struct SampleView {
  QorListCtrl* list = nullptr;
  QorMenuButton* menu = nullptr;
  QorTabCtrl* tabs = nullptr;
};

// Runs the script against root and adds the rest; null members when the
// script made no "list" or "bar".
SampleView BuildSampleView(QorPanel* root, const mfc::CString& script, int records);

// The sample script as the runtime tree holds it (GBK), from a file; empty
// when it cannot be read.
mfc::CString ReadScript(const std::string& path);

}  // namespace qor_skin::sample
