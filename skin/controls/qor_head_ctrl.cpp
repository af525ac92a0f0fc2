/*
 * Keeps columns in two lists: children_, which owns and lays them out along with their splitters,
 * and columns_, whose order gives the column indexes. InsertColumn and RemoveColumn update both,
 * so a column must leave through RemoveColumn, not the panel's plain Remove. Changes to the width
 * flags pass on to the splitters, and HandleControlCommand turns clicks on the children into
 * commands the header sends.
 */
#include "skin/controls/qor_head_ctrl.h"

#include <algorithm>

#include "skin/controls/qor_splitter.h"
#include "skin/controls/qor_title.h"

namespace qor_skin {

QorHeadCtrl::QorHeadCtrl()
    : ColumnCount(this, &QorHeadCtrl::_GetColumnCount),
      Vertical(this, &QorHeadCtrl::_GetVertical, &QorHeadCtrl::_SetVertical),
      UsePixelWidth(this, &QorHeadCtrl::_GetUsePixelWidth, &QorHeadCtrl::_SetUsePixelWidth),
      MouseAdjustWidth(this, &QorHeadCtrl::_GetMouseAdjustWidth, &QorHeadCtrl::_SetMouseAdjustWidth) {}

void QorHeadCtrl::OnCreate() { OrientByDock(); }

int QorHeadCtrl::_GetColumnCount() { return static_cast<int>(columns_.size()); }

bool QorHeadCtrl::_GetVertical() { return (style_ & kStyleVertical) != 0; }
void QorHeadCtrl::_SetVertical(bool v) { SetStyleBits(kStyleVertical, v); }

bool QorHeadCtrl::_GetUsePixelWidth() { return use_pixel_width_; }
// Each column carries the mode itself, so it is copied to them; splitters follow because dragging
// needs pixel widths.
void QorHeadCtrl::_SetUsePixelWidth(bool v) {
  if (v == use_pixel_width_) return;
  use_pixel_width_ = v;
  for (QorControl* column : columns_) column->PixelMode = v;
  EnableSplitters();
}

bool QorHeadCtrl::_GetMouseAdjustWidth() { return mouse_adjust_width_; }
void QorHeadCtrl::_SetMouseAdjustWidth(bool v) {
  if (v == mouse_adjust_width_) return;
  mouse_adjust_width_ = v;
  EnableSplitters();
}

void QorHeadCtrl::EnableSplitters() {
  const bool enabled = use_pixel_width_ && mouse_adjust_width_;
  for (size_t i = 0; i < children_.size(); ++i) {
    QorControl* child = children_[i];
    if (!child->IsObject("QorSplitter")) continue;
    if (enabled)
      child->AddStyle(kStyleEnabled);
    else
      child->RemoveStyle(kStyleEnabled);
  }
}

int QorHeadCtrl::IndexOf(QorControl* column) const {
  auto at = std::find(columns_.begin(), columns_.end(), column);
  return at == columns_.end() ? -1 : static_cast<int>(at - columns_.begin());
}

void QorHeadCtrl::InsertColumn(QorControl* column, int width) {
  if (!column) return;
  if (width >= 0) {
    column->Dock = _GetVertical() ? DockStyles::Top : DockStyles::Left;
    // Both sides get the width, so it holds for either orientation: 80 requests an 80 by 80
    // rectangle.
    column->ControlRect = mfc::CRect(0, 0, width, width);
  } else {
    column->Dock = DockStyles::Fill;
  }
  column->PixelMode = use_pixel_width_;
  FastInsert(column);
  UpdateLayout();
  columns_.push_back(column);
  // A fill column has no size of its own to drag. The splitter shares its column's dock and
  // directly follows it in the child list.
  if (column->Dock != DockStyles::Fill) {
    auto* splitter = new QorSplitter();
    FastInsert(splitter);
    const unsigned style = use_pixel_width_ && mouse_adjust_width_ ? kStyleDefault : kStyleVisible;
    splitter->Create(0, mfc::CRect(0, 0, 1, 1), column->Dock, style);
    splitter->UserParam = static_cast<int>(columns_.size()) - 1;
    splitter->UserData = static_cast<int>(column->ControlId());
  }
  UpdateLayout();
}

void QorHeadCtrl::RemoveColumn(QorControl* column, bool destroy) {
  const int index = IndexOf(column);
  if (index >= 0) columns_.erase(columns_.begin() + index);
  if (!column) return;
  // Read before Remove, which may delete the column; the splitter is looked up by this id
  // afterwards.
  const int id = static_cast<int>(column->ControlId());
  Remove(column, destroy);
  for (QorControl* child : children_)
    if (child->IsObject("QorSplitter") && child->UserData == id) {
      // Remove erases from children_ and so invalidates the loop, which has to end here.
      Remove(child, true);
      break;
    }
}

QorControl* QorHeadCtrl::GetColumn(int index) {
  if (index < 0 || index >= static_cast<int>(columns_.size())) return nullptr;
  return columns_[static_cast<size_t>(index)];
}

// In pixel mode, adds the requested sizes and one pixel per gap between columns: 50, 60 and 70
// give 180 + 2 = 182. Otherwise the panel's own painted length is the total.
int QorHeadCtrl::GetTotalWidth() {
  const bool vertical = _GetVertical();
  if (!use_pixel_width_) {
    const mfc::CRect r = PaintRect;
    return vertical ? r.Height() : r.Width();
  }
  int total = 0;
  for (QorControl* column : columns_) {
    const mfc::CRect r = column->ControlRect;
    total += vertical ? r.Height() : r.Width();
  }
  if (columns_.size() >= 2) total += static_cast<int>(columns_.size()) - 1;
  return total;
}

bool QorHeadCtrl::HandleControlCommand(QorControl* from, ControlCommands::EnumType cmd, win::UINT,
                                       int32_t) {
  if (!from) return false;
  if (from->IsObject("QorSortTitle") && cmd == ControlCommands::Click) {
    // The other sort titles go back to 0 first, so only the clicked one keeps a sort state when it
    // is reported.
    for (QorControl* column : columns_)
      if (column != from && column->IsObject("QorSortTitle"))
        static_cast<QorSortTitle*>(column)->State = 0;
    SendCommand(ControlCommands::SortColumn, static_cast<win::UINT>(IndexOf(from)),
                static_cast<QorSortTitle*>(from)->_GetState());
    return true;
  }
  if (from->IsObject("QorSplitter") && cmd == ControlCommands::DoubleClick) {
    QorControl* column = FromId(static_cast<qor_platform::HandleId>(from->UserData));
    const int i = column ? IndexOf(column) : -1;
    // ContentWidths may be shorter than the column list, so the index must lie within both.
    const int limit = static_cast<int>(std::min(columns_.size(), ContentWidths.size()));
    if (i >= 0 && i < limit && ContentWidths[static_cast<size_t>(i)] > 0) {
      // Leaves 4 pixels beyond the measured content: 76 makes the column 80.
      const int w = ContentWidths[static_cast<size_t>(i)] + 4;
      column->Size = mfc::CSize(w, w);
      SendCommand(ControlCommands::ColumnFitted, static_cast<win::UINT>(i), 0);
      RedrawPlugin();
    }
    return true;
  }
  return false;
}

}  // namespace qor_skin
