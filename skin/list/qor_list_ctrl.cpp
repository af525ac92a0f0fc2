/*
 * Turns a count of records and their heights into scroll ranges, and on a paint into a small set
 * of row controls. The size of heights_ is the record count; UpdateScrollbar derives the vertical
 * range from it and the horizontal one from the columns. DrawContent takes the vertical bar's
 * position as the first record, fits the client panel's rows to the records from there and sends
 * the draw commands. Clicks and RedrawRow search the rows the last paint left behind.
 * HandleControlCommand keeps at_bottom_ and the sideways offset in step with the bars.
 */
#include "skin/list/qor_list_ctrl.h"

#include <algorithm>
#include <memory>
#include <string>

#include "skin/controls/qor_head_ctrl.h"
#include "skin/controls/qor_line.h"
#include "skin/controls/qor_row.h"
#include "skin/controls/qor_splitter.h"
#include "skin/script/script_values_internal.h"
#include "skin/scroll/qor_scrollbar.h"
#include "skin/style/qor_style_mgr.h"

namespace qor_skin {

using qor_platform::HandleKind;
using qor_platform::HandleTable;

// The result stays null unless Visit runs the callback. The pointer outlives the visit but holds
// no reference, so it must not be kept beyond the command; DrawContent keeps the record alive for
// that long.
ListCellInfo* ListCellInfo::FromId(qor_platform::HandleId id) {
  ListCellInfo* found = nullptr;
  HandleTable::Instance().Visit(id, HandleKind::kObject,
                                [&found](void* object) { found = static_cast<ListCellInfo*>(object); });
  return found;
}

namespace {

unsigned DcId(mfc::CDC* dc) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(dc->GetSafeHdc()));
}

// A paint rectangle one pixel in on each side for a control with a border.
mfc::CRect Inner(QorControl* c) {
  mfc::CRect r = c->PaintRect;
  // An empty rectangle is left alone, as deflating it would turn its edges inside out.
  if ((c->GetStyle() & kStyleBorder) && !r.IsRectEmpty()) r.DeflateRect(1, 1);
  return r;
}

}  // namespace

// Children go in by docking order: header and line at the top, then the right and bottom bars, and
// last the client panel, which fills what is left. In a 300 x 200 list that is 0,18 to 285,185.
QorListCtrl::QorListCtrl()
    : RowHeight(this, &QorListCtrl::_GetRowHeight, &QorListCtrl::_SetRowHeight),
      TotalRecords(this, &QorListCtrl::_GetTotalRecords, &QorListCtrl::_SetTotalRecords),
      DrawMode(this, &QorListCtrl::_GetDrawMode, &QorListCtrl::_SetDrawMode),
      AutoTouchBottom(this, &QorListCtrl::_GetAutoTouchBottom, &QorListCtrl::_SetAutoTouchBottom) {
  head_ = new QorHeadCtrl();
  head_->Create(0, mfc::CRect(0, 0, row_height_, row_height_), DockStyles::Top, kStyleDefault);
  FastInsert(head_);
  UpdateLayout();
  line_ = InsertLine(QorStyleMgr::GetInstance()->GetColor("PLUG_FRAME"), DockStyles::Top, 1);
  vsb_ = new QorScrollbar();
  vsb_->Create(0, mfc::CRect(0, 0, 15, 15), DockStyles::Right, kStyleDefault);
  FastInsert(vsb_);
  UpdateLayout();
  hsb_ = new QorScrollbar();
  hsb_->Create(0, mfc::CRect(0, 0, 15, 15), DockStyles::Bottom, kStyleDefault | kStyleHorizontal);
  FastInsert(hsb_);
  UpdateLayout();
  client_ = new QorPanel();
  client_->Create(1000, mfc::CRect(0, 0, 0, 0), DockStyles::Fill, kStyleDefault);
  client_->BackColor = 0xFFFFFFFF;
  FastInsert(client_);
  UpdateLayout();
}

QorListCtrl::~QorListCtrl() = default;

// Records that stay keep their heights and new ones take the current RowHeight: three records of
// 17, then RowHeight 5 and a count of 4, give 17, 17, 17, 5. A negative count empties the list.
void QorListCtrl::_SetTotalRecords(int n) {
  n = std::max(n, 0);
  const size_t count = static_cast<size_t>(n);
  if (count < heights_.size()) {
    heights_.resize(count);
  } else if (count > heights_.size()) {
    if (heights_.empty()) heights_.reserve(count + 1);
    heights_.resize(count, std::max(row_height_, 0));
  }
  UpdateScrollbar();
}

int QorListCtrl::GetRowHeight(int record) {
  if (record < 0 || record >= _GetTotalRecords()) return 0;
  return heights_[static_cast<size_t>(record)];
}

// With update false the bar keeps its old range, so a caller changing many heights can make one
// UpdateScrollbar call at the end.
void QorListCtrl::SetRowHeight(int record, int height, bool update) {
  if (record < 0 || record >= _GetTotalRecords()) return;
  heights_[static_cast<size_t>(record)] = std::max(height, 0);
  if (update) UpdateScrollbar();
}

// Child order matters: DrawContent pairs the row at index i with the record i places after the
// first visible one.
std::vector<QorRow*>* QorListCtrl::GetVisibleRows() {
  auto* rows = new std::vector<QorRow*>();
  rows->reserve(100);
  if (!client_) return rows;
  for (QorControl* c : *client_)
    if (c->IsObject("QorRow")) rows->push_back(static_cast<QorRow*>(c));
  return rows;
}

void QorListCtrl::ShowHeadCtrl() {
  // The line's visibility doubles as the flag for a hidden header, so the saved rectangle is not
  // put back while the header shows.
  if (!line_ || line_->Visible) return;
  head_->ControlRect = saved_head_rect_;
  line_->Visible = true;
}

void QorListCtrl::HideHeadCtrl() {
  saved_head_rect_ = head_->ControlRect;
  head_->ControlRect = mfc::CRect(0, 0, 0, 0);
  if (line_) line_->Visible = false;
}

void QorListCtrl::UpdateScrollbar() {
  if (vsb_) {
    int sum = 0;
    for (int h : heights_) sum += h;
    const int view = client_ ? client_->PaintRect.Get().Height() : 0;
    const int count = _GetTotalRecords();
    vsb_->MaxValue = std::max(count, 0);
    vsb_->PageCount = static_cast<float>(sum) / static_cast<float>(std::max(view, 1));
    // Finds the first record of the last page by adding heights from the end until they exceed the
    // view. With 100 records of 17 in 167 pixels, nine make 153 and the tenth 170 at i = 90, so
    // last_first is 91 and the page 9. If everything fits it stays 0.
    int last_first = 0, running = 0;
    for (int i = count - 1; i >= 0; --i) {
      running += heights_[static_cast<size_t>(i)];
      if (running > view) {
        // When the last record alone is taller than the view, i + 1 would equal count; the limit
        // keeps the page at one record.
        last_first = std::min(i + 1, count - 1);
        break;
      }
    }
    const int fit = count - last_first;
    vsb_->PageValue = fit > vsb_->MinValue ? fit : vsb_->MinValue.Get();
    // Follows new records only if the bar stood at its end before. Range and page are written
    // first, because the end position is computed from them.
    if (auto_touch_bottom_ && at_bottom_)
      vsb_->Position = vsb_->MaxValue - vsb_->PageValue;
    else
      vsb_->Position = vsb_->Position.Get();
  }
  if (hsb_) {
    const int bar = vsb_ && vsb_->Visible ? vsb_->PaintRect.Get().Width() : 0;
    const int avail = PaintRect.Get().Width() - bar;
    // Without pixel widths the content counts as exactly the available width, which leaves nothing
    // to scroll.
    const int content = !head_ ? 0 : head_->UsePixelWidth ? head_->GetTotalWidth() : avail;
    hsb_->MaxValue = content > 0 ? content : 0;
    hsb_->PageCount = static_cast<float>(content) / static_cast<float>(std::max(avail, 1));
    hsb_->PageValue = avail > hsb_->MinValue ? avail : 0;
    hsb_->Position = hsb_->Position.Get();
    // Header and client take the same offset, otherwise the cells would slide out from under their
    // columns.
    const mfc::CPoint offset(hsb_->Position, 0);
    if (head_) head_->ScrollOffset = offset;
    if (client_) client_->ScrollOffset = offset;
  }
}

int QorListCtrl::HitTestColumn(mfc::CPoint p) {
  if (!head_) return -1;
  for (int i = 0; i < head_->ColumnCount; ++i) {
    QorControl* column = head_->GetColumn(i);
    if (!column) continue;
    const mfc::CRect r = column->PaintRect;
    // Only x is compared, so a point far below the header still finds its column. The right edge
    // is excluded: a column from 51 to 101 holds x = 100 but not 101.
    if (r.Height() != 0 && p.x >= r.left && p.x < r.right) return i;
  }
  return -1;
}

void QorListCtrl::OnSize() { UpdateScrollbar(); }

bool QorListCtrl::ParseProperty(mfc::CString name, mfc::CString value) {
  const std::string v(value.GetString(), static_cast<size_t>(value.GetLength()));
  const std::string n =
      script::Trim(std::string_view(name.GetString(), static_cast<size_t>(name.GetLength())));
  if (script::SameWord(n, "RowHeight")) {
    const std::vector<long> numbers = script::ParseNumbers(v);
    RowHeight = script::ClampCoordinate(numbers[0]);
  } else if (script::SameWord(n, "DrawMode")) {
    const std::string w = script::Trim(v);
    // Any other word selects cell mode.
    DrawMode = script::SameWord(w, "DrawRow") || script::SameWord(w, "row") ? 1 : 0;
  } else if (script::SameWord(n, "AutoTouchBottom")) {
    AutoTouchBottom = script::ParseBool(v);
  } else {
    return QorPanel::ParseProperty(name, value);
  }
  return true;
}

void QorListCtrl::RemoveRow(QorRow* row) { client_->Remove(row, true); }

// Rows are reused by position, created when too few and removed when left over, so their number
// follows the view's height and not the record count.
void QorListCtrl::DrawContent(mfc::CDC* dc) {
  if (!client_) return;
  std::unique_ptr<std::vector<QorRow*>> rows(GetVisibleRows());
  const mfc::CRect view = client_->PaintRect;
  const int first = vsb_ ? vsb_->Position.Get() : 0;
  const int columns = head_ ? head_->ColumnCount.Get() : 0;
  // Cleared on each paint, so the widths cover the records drawn in this paint and not the whole
  // list.
  if (head_) head_->ContentWidths.assign(static_cast<size_t>(columns), 0);
  const int count = _GetTotalRecords();
  size_t used_rows = 0;
  int used = 0;
  for (int i = 0; first + i < count; ++i) {
    const int record = first + i;
    QorRow* row;
    if (static_cast<size_t>(i) < rows->size()) {
      row = (*rows)[static_cast<size_t>(i)];
      // A reused row may last have shown a record of another height, so this comes before
      // PaintRect is read.
      row->Height = heights_[static_cast<size_t>(record)];
    } else {
      const int h = heights_[static_cast<size_t>(record)];
      row = new QorRow();
      row->BackColor = 0xFFFFFFFF;
      row->Create(0, mfc::CRect(0, 0, h, h), DockStyles::Top, kStyleDefault);
      row->Height = h;
      client_->Insert(row, nullptr);
      rows->push_back(row);
    }
    row->RecordIndex = record;
    ++used_rows;
    const mfc::CRect rr = row->PaintRect;
    if (draw_mode_ == 1) {
      SendCommand(ControlCommands::DrawRow, DcId(dc), static_cast<int32_t>(row->ControlId()));
    } else {
      for (int c = 0; c < columns; ++c) {
        QorControl* column = head_->GetColumn(c);
        const mfc::CRect cr = column ? column->PaintRect.Get() : mfc::CRect();
        auto cell = std::make_shared<ListCellInfo>(ListCellInfo{
            record, c, rr.left, rr.top, rr.right, rr.bottom, cr.left, cr.right, rr.top, rr.bottom, 0});
        // The local shared pointer keeps the record alive past Release, so the width the owner
        // wrote can still be read; after Release the id no longer finds it.
        const qor_platform::HandleId id = HandleTable::Instance().Add(HandleKind::kObject, cell);
        SendCommand(ControlCommands::DrawCell, DcId(dc), static_cast<int32_t>(id));
        HandleTable::Instance().Release(id, HandleKind::kObject);
        int& stored = head_->ContentWidths[static_cast<size_t>(c)];
        stored = std::max(stored, static_cast<int>(cell->content_width));
      }
    }
    used += row->Height;
    // The row that reaches the lower edge is still drawn: in 167 pixels, nine rows of 17 make 153
    // and a tenth ends the loop at 170. Records of height 0 use a row without bringing the end
    // nearer.
    if (used >= view.Height()) break;
  }
  // Indexes the separate vector, so removing children does not shift the rows still to go.
  for (size_t i = used_rows; i < rows->size(); ++i) RemoveRow((*rows)[i]);
}

// Sends DrawRow in cell mode too, and does nothing for a record that no row was given in the last
// paint.
void QorListCtrl::RedrawRow(mfc::CDC* dc, int record, bool erase) {
  if (!dc || record < 0) return;
  std::unique_ptr<std::vector<QorRow*>> rows(GetVisibleRows());
  QorRow* row = nullptr;
  for (QorRow* r : *rows)
    if (r->RecordIndex == record) {
      row = r;
      break;
    }
  if (!row) return;
  if (erase) {
    mfc::CRect rect = Inner(row);
    const mfc::CRect clip = Inner(client_);
    // The row is cut to the client's left and right edges, so the fill does not run over the
    // vertical bar.
    rect.left = std::max(rect.left, clip.left);
    rect.right = std::min(rect.right, clip.right);
    if (BackColor != 0xFFFFFFFF) dc->FillSolidRect(&rect, BackColor);
  }
  SendCommand(ControlCommands::DrawRow, DcId(dc), static_cast<int32_t>(row->ControlId()));
}

bool QorListCtrl::OnMouseEvent(const _DMouseEvent* e) {
  const mfc::CPoint p(e->x, e->y);
  if (client_ && (e->type == kMouseLeftDown || e->type == kMouseLeftUp) &&
      client_->PaintRect.Get().PtInRect(p)) {
    uint32_t record = 0xFFFF;
    std::unique_ptr<std::vector<QorRow*>> rows(GetVisibleRows());
    for (QorRow* row : *rows)
      if (row->PaintRect.Get().PtInRect(p)) {
        record = static_cast<uint32_t>(row->RecordIndex) & 0xFFFFu;
        break;
      }
    // A miss returns -1, which the mask turns into 0xFFFF, the same mark record starts with.
    // Column 1 of record 1 is sent as 0x10001.
    const uint32_t column = static_cast<uint32_t>(HitTestColumn(p)) & 0xFFFFu;
    ControlCommands::EnumType cmd = ControlCommands::ListRelease;
    if (e->type == kMouseLeftDown)
      cmd = e->count == 2 ? ControlCommands::ListDoubleClick : ControlCommands::ListPress;
    SendCommand(cmd, (column << 16) | record, 0);
    // A press in the client ends here, while a release is also passed on to the panel.
    if (e->type == kMouseLeftDown) return true;
  }
  return QorPanel::OnMouseEvent(e);
}

bool QorListCtrl::HandleControlCommand(QorControl* from, ControlCommands::EnumType cmd, win::UINT wParam,
                                       int32_t lParam) {
  if (from == vsb_) {
    // UpdateScrollbar reads this at the next change. With 120 records and a page of 9, position
    // 111 is the end (111 + 9 = 120) and 110 is not.
    at_bottom_ = vsb_->Position + vsb_->PageValue >= vsb_->MaxValue;
  } else if (from == hsb_) {
    const mfc::CPoint offset(hsb_->Position, 0);
    if (head_) head_->ScrollOffset = offset;
    if (client_) client_->ScrollOffset = offset;
  } else if (from && from->IsObject("QorSplitter")) {
    // A moved splitter can change the columns' total width, which the horizontal range is built
    // on.
    UpdateScrollbar();
  } else if (from == head_ && cmd == ControlCommands::ColumnFitted) {
    UpdateScrollbar();
  }
  QorPanel::HandleControlCommand(from, cmd, wParam, lParam);
  return false;  // the command goes on up to the view
}

}  // namespace qor_skin
