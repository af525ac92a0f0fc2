// The virtual list through the test host: its scroll ranges, the row cache
// a paint builds, the cell records the view draws through, clicks, row
// mode and sideways scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/object/object_manager.h"  // before the control classes: it declares __dso_handle
#include "skin/controls/qor_head_ctrl.h"
#include "skin/controls/qor_row.h"
#include "skin/controls/qor_title.h"
#include "skin/list/qor_list_ctrl.h"
#include "skin/list/tests/view_harness.h"
#include "skin/scroll/qor_scrollbar.h"

namespace {

using qor_skin::ListCellInfo;
using qor_skin::QorListCtrl;
using skin_test::ControlCall;

class ListCtrlTest : public skin_test::ViewHarness {
 protected:
  // A 300 x 200 list: header 17, line 1, horizontal bar 15, so the client
  // panel is 167 high; three 50-pixel columns (152 with their splitters).
  ListCtrlTest() : ViewHarness(300, 200) {
    list_ = new QorListCtrl();
    list_->Create(0, mfc::CRect(0, 0, 100, 100), qor_skin::DockStyles::Fill, qor_skin::kStyleDefault);
    top_->Insert(list_, nullptr);
    for (int i = 0; i < 3; ++i) {
      auto* title = new qor_skin::QorTitle();
      title->Create(0, mfc::CRect(0, 0, 50, 17), qor_skin::DockStyles::Left, qor_skin::kStyleDefault);
      list_->GetHeadCtrl()->InsertColumn(title, 50);
    }
    // Plays the owner: command 8 is DrawCell, whose lparam names the cell record. The copy is
    // taken before the width is written, so cells_ shows the record as the list sent it.
    drawing_.on_command = [this](const ControlCall& call) {
      if (call.command != 8) return;
      ListCellInfo* cell = ListCellInfo::FromId(static_cast<qor_platform::HandleId>(call.lparam));
      ASSERT_NE(cell, nullptr);
      cells_.push_back(*cell);
      cell->content_width = 10 * cell->column + cell->record;
    };
  }
  // Counts only what this list sent; 7 is DrawRow and 8 is DrawCell.
  int Count(int command) const {
    const std::vector<int> c = ViewCommandsOf(list_);
    return static_cast<int>(std::count(c.begin(), c.end(), command));
  }
  size_t Rows() {
    std::unique_ptr<std::vector<qor_skin::QorRow*>> rows(list_->GetVisibleRows());
    return rows->size();
  }
  void Clear() {
    drawing_.calls.clear();
    cells_.clear();
  }

  // Belongs to top_ once inserted, so the fixture does not delete it.
  QorListCtrl* list_;
  std::vector<ListCellInfo> cells_;
};

TEST_F(ListCtrlTest, AnEmptyListDrawsNothingAndHasNoRange) {
  Paint();
  EXPECT_EQ(Count(7) + Count(8), 0);
  EXPECT_EQ(Rows(), 0u);
  EXPECT_EQ(list_->vsb()->MaxValue, 0);
  EXPECT_EQ(list_->vsb()->PageValue, 0);
  // Top 18 is the header's 17 and the line's 1; right and bottom are 300 and 200 less the 15-pixel
  // bars.
  EXPECT_EQ(list_->GetClientPanel()->PaintRect.Get(), mfc::CRect(0, 18, 285, 185));
}

TEST_F(ListCtrlTest, RecordsThatFitAreDrawnCellByCellWithTheirRectangles) {
  list_->TotalRecords = 5;
  EXPECT_EQ(list_->vsb()->MaxValue, 5);
  EXPECT_EQ(list_->vsb()->PageValue, 5);
  EXPECT_EQ(list_->vsb()->Position, 0);
  Paint();
  ASSERT_EQ(cells_.size(), 15u);
  EXPECT_EQ(Count(7), 0);
  // Cells arrive row by row, so with three columns the index is 1 * 3 + 1.
  const ListCellInfo& c = cells_[4];  // record 1, column 1
  EXPECT_EQ(c.record, 1);
  EXPECT_EQ(c.column, 1);
  // The client starts at 18, so record 1 runs from 18 + 17 = 35 to 52.
  EXPECT_EQ((std::vector<int>{c.row_left, c.row_top, c.row_right, c.row_bottom}),
            (std::vector<int>{0, 35, 285, 52}));
  // The first column ends at 50 and a one-pixel splitter follows, so the second runs from 51 to
  // 101.
  EXPECT_EQ((std::vector<int>{c.cell_left, c.cell_right, c.cell_top, c.cell_bottom}),
            (std::vector<int>{51, 101, 35, 52}));
  // Still 0, because the copy was made before the handler wrote its answer.
  EXPECT_EQ(c.content_width, 0);
  // The handler answers 10 * column + record, so the widest value in each column comes from record
  // 4.
  EXPECT_EQ(list_->GetHeadCtrl()->ContentWidths, (std::vector<int>{4, 14, 24}));
  // The cell records lived for their call only.
  ASSERT_FALSE(drawing_.calls.empty());
  EXPECT_EQ(ListCellInfo::FromId(static_cast<qor_platform::HandleId>(drawing_.calls.back().lparam)),
            nullptr);
  EXPECT_EQ(Rows(), 5u);

  list_->TotalRecords = 2;  // the next paint drops the rows beyond
  Paint();
  EXPECT_EQ(Rows(), 2u);
}

TEST_F(ListCtrlTest, AutoTouchBottomFollowsNewRecordsUntilTheUserScrollsUp) {
  list_->TotalRecords = 100;  // 167 / 17: 9 whole rows and a cut one
  // Nine rows take 153 pixels and a tenth would need 170, so the page is 9 and the last position
  // 100 - 9 = 91.
  EXPECT_EQ(list_->vsb()->PageValue, 9);
  EXPECT_EQ(list_->vsb()->Position, 91);
  list_->TotalRecords = 120;
  EXPECT_EQ(list_->vsb()->Position, 111);
  Paint();
  // From position 111 only nine records remain, so the paint runs out of records before it fills
  // the 167 pixels.
  EXPECT_EQ(Rows(), 9u);

  Mouse(win::WM_MOUSEWHEEL, 290, 100, 0, 120);  // one up on the bar
  EXPECT_EQ(list_->vsb()->Position, 110);
  // 110 + 9 is short of 120, so the list no longer counts as at the bottom and the ten new records
  // leave it in place.
  list_->TotalRecords = 130;
  EXPECT_EQ(list_->vsb()->Position, 110);

  list_->AutoTouchBottom = false;
  // 121 is the end for 130 records (130 - 9); with following off, growing to 140 must not move it.
  list_->vsb()->Position = 121;
  list_->TotalRecords = 140;
  EXPECT_EQ(list_->vsb()->Position, 121);
}

TEST_F(ListCtrlTest, RecordHeightsAreNeverNegative) {
  list_->TotalRecords = 3;
  list_->SetRowHeight(1, -5, true);
  EXPECT_EQ(list_->GetRowHeight(1), 0);
  list_->SetRowHeight(2, 30, false);
  EXPECT_EQ(list_->GetRowHeight(2), 30);
  EXPECT_EQ(list_->GetRowHeight(3), 0);  // outside the list
  list_->SetRowHeight(-1, 9, true);
  // Only the record added next takes the new height; record 0 keeps the 17 it was given when
  // added.
  list_->RowHeight = 5;
  list_->TotalRecords = 4;
  EXPECT_EQ(list_->GetRowHeight(3), 5);
  EXPECT_EQ(list_->GetRowHeight(0), 17);
}

TEST_F(ListCtrlTest, ClicksCarryColumnAndRecordWithNoneAsFfff) {
  list_->TotalRecords = 5;
  Paint();
  Clear();
  // y = 40 is within record 1's 35 to 52 and x = 60 within column 1's 51 to 101.
  Mouse(win::WM_LBUTTONDOWN, 60, 40, win::MK_LBUTTON);  // record 1, column 1
  Mouse(win::WM_LBUTTONUP, 60, 40);
  Mouse(win::WM_LBUTTONDBLCLK, 60, 40, win::MK_LBUTTON);
  Mouse(win::WM_LBUTTONUP, 60, 40);
  // Five rows end at 18 + 5 * 17 = 103, so y = 150 finds no record, while x = 20 is still in
  // column 0: 0x0000FFFF.
  Mouse(win::WM_LBUTTONDOWN, 20, 150, win::MK_LBUTTON);  // below the rows
  Mouse(win::WM_LBUTTONUP, 20, 150);
  // The columns end at 152, so x = 250 finds none, while y = 20 is in record 0: 0xFFFF0000.
  Mouse(win::WM_LBUTTONDOWN, 250, 20, win::MK_LBUTTON);  // beside every column
  Mouse(win::WM_LBUTTONUP, 250, 20);
  // Panels route a release only to the control a press captured, never to
  // a panel; a list gets releases when it is its view's top panel.
  const _DMouseEvent release{60, 40, qor_skin::kMouseLeftUp, 1, 0, 0, 0};
  // The release is reported as command 10 although the call returns false.
  EXPECT_FALSE(list_->OnMouseEvent(&release));
  std::vector<std::pair<int, unsigned>> clicks;
  // 9 is a press, 10 a release and 11 a double click; the draw commands are filtered out.
  for (const ControlCall& call : ViewCallsOf(list_))
    if (call.command >= 9 && call.command <= 11)
      clicks.push_back({call.command, static_cast<unsigned>(call.wparam)});
  EXPECT_EQ(clicks,
            (std::vector<std::pair<int, unsigned>>{
                {9, 0x10001u}, {11, 0x10001u}, {9, 0x0000FFFFu}, {9, 0xFFFF0000u}, {10, 0x10001u}}));
}

TEST_F(ListCtrlTest, RowModeSendsRowsOnlyAndRedrawRowAlwaysSendsARow) {
  list_->TotalRecords = 3;
  list_->DrawMode = 1;
  Paint();
  EXPECT_EQ(Count(7), 3);
  EXPECT_EQ(Count(8), 0);
  ASSERT_FALSE(ViewCallsOf(list_).empty());
  const ControlCall last = ViewCallsOf(list_).back();
  // In a DrawRow call lparam is the row's control id, through which an owner reaches RecordIndex.
  auto* row = static_cast<qor_skin::QorRow*>(
      qor_skin::QorControl::FromId(static_cast<qor_platform::HandleId>(last.lparam)));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->RecordIndex, 2);

  list_->DrawMode = 0;
  Clear();
  mfc::CDC dc;
  dc.CreateCompatibleDC(nullptr);
  // Works on the rows left by the paint above. Of the three calls only this one sends, and it
  // sends a DrawRow although the list is back in cell mode.
  list_->RedrawRow(&dc, 1, true);
  list_->RedrawRow(&dc, 7, true);  // no row shows it
  list_->RedrawRow(nullptr, 1, false);
  EXPECT_EQ(ViewCommandsOf(list_), (std::vector<int>{7}));
}

TEST_F(ListCtrlTest, OnlyPixelWidthsScrollSideways) {
  list_->TotalRecords = 3;
  qor_skin::QorScrollbar* across = list_->hsb();
  // Three columns of 50 and two splitters of 1 make 152, less than the 285 available, so there is
  // nothing to scroll yet.
  EXPECT_EQ(across->MaxValue, 152);
  EXPECT_EQ(across->PageValue, 285);
  list_->GetHeadCtrl()->InsertColumn(new qor_skin::QorTitle(), 400);
  list_->UpdateScrollbar();
  // The new column adds 400 and one more splitter pixel: 152 + 401.
  EXPECT_EQ(across->MaxValue, 553);
  across->Position = 100;
  Mouse(win::WM_LBUTTONDOWN, 280, 192, win::MK_LBUTTON);  // the right arrow
  Mouse(win::WM_LBUTTONUP, 280, 192);
  EXPECT_EQ(across->Position, 101);
  // The bar's command must move the client and the header by the same amount.
  EXPECT_EQ(list_->GetClientPanel()->ScrollOffset.Get(), mfc::CPoint(101, 0));
  EXPECT_EQ(list_->GetHeadCtrl()->ScrollOffset.Get(), mfc::CPoint(101, 0));

  list_->GetHeadCtrl()->UsePixelWidth = false;
  list_->UpdateScrollbar();
  // The content now counts as the available 285, so range and page are equal and the position
  // falls back to 0.
  EXPECT_EQ(across->MaxValue, across->PageValue.Get());
  EXPECT_EQ(across->Position, 0);
}

}  // namespace
