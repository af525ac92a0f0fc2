// Titles, sort titles and the header through the test host: sorting,
// column sizes, splitters, fitting a column to its content, and the arrows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/call_log.h"
#include "skin/controls/qor_head_ctrl.h"
#include "skin/controls/qor_splitter.h"
#include "skin/controls/qor_title.h"
#include "skin/controls/tests/control_harness.h"

namespace {

using qor_skin::DockStyles;
using qor_skin::QorControl;
using qor_skin::QorHeadCtrl;
using qor_skin::QorSortTitle;
using skin_test::ControlCall;

// Puts one header, 20 pixels high, across the top of a 300 by 100 panel. The tests drive it with
// mouse messages at fixed points and then read two things: the state and geometry of the titles,
// and the commands that the view recorded for the header.
class HeaderTest : public skin_test::ControlHarness {
 protected:
  HeaderTest() : ControlHarness(300, 100) {
    header_ = new QorHeadCtrl();
    header_->Create(0, mfc::CRect(0, 0, 0, 20), DockStyles::Top, qor_skin::kStyleDefault);
    top_->Insert(header_, nullptr);
  }
  // Sort titles of 50, 60 and 70 pixels: at 0..50, 51..111, 112..182.
  void AddTitles() {
    const char* names[] = {"Code", "Name", "Price"};
    for (int i = 0; i < 3; ++i) {
      titles_[i] = new QorSortTitle();
      titles_[i]->Text = names[i];
      header_->InsertColumn(titles_[i], 50 + 10 * i);
    }
  }
  // Keeps the order of arrival. The tests ask for 12, sent when a title sorts, and 13, sent when a
  // column was fitted to its content.
  std::vector<ControlCall> HeaderCalls(int command) const {
    std::vector<ControlCall> out;
    for (const ControlCall& c : CallsOf(header_))
      if (c.command == command) out.push_back(c);
    return out;
  }
  // The header's child list mixes titles and splitters, so the class is checked before the style
  // bit.
  int EnabledSplitters() {
    int n = 0;
    for (QorControl* c : *header_)
      if (c->IsObject("QorSplitter") && (c->GetStyle() & qor_skin::kStyleEnabled)) ++n;
    return n;
  }
  void DoubleClick(int x, int y) {
    Click(x, y);
    Click(x, y);
  }

  // Plain pointers to controls that live in the tree. After a removal that destroys a title, its
  // entry in titles_ must not be used again.
  QorHeadCtrl* header_;
  QorSortTitle* titles_[3] = {};
};

// The first click on a title gives state 1, the next -1. A click on another title sets that one to
// 1 and puts the earlier one back to 0. The three clicks give three sort commands, so the reset
// sends none of its own.
TEST_F(HeaderTest, SortTitlesCycleAndTheHeaderResetsTheOthers) {
  AddTitles();
  Click(80, 10);
  EXPECT_EQ(titles_[1]->State.Get(), 1);
  Click(90, 12);
  EXPECT_EQ(titles_[1]->State.Get(), -1);
  Click(10, 10);
  EXPECT_EQ(titles_[0]->State.Get(), 1);
  EXPECT_EQ(titles_[1]->State.Get(), 0);
  const std::vector<ControlCall> sorts = HeaderCalls(12);
  ASSERT_EQ(sorts.size(), 3u);
  // The first value is the column's index and the second its new state: column 1 up, column 1
  // down, then column 0 up.
  EXPECT_EQ(std::make_pair(sorts[0].wparam, sorts[0].lparam), std::make_pair(1, 1));
  EXPECT_EQ(std::make_pair(sorts[1].wparam, sorts[1].lparam), std::make_pair(1, -1));
  EXPECT_EQ(std::make_pair(sorts[2].wparam, sorts[2].lparam), std::make_pair(0, 1));
  for (QorSortTitle* t : titles_)
    for (const ControlCall& c : CallsOf(t)) EXPECT_NE(c.command, 3) << "a title's click goes no further";

  // Released outside its rectangle: nothing.
  Mouse(win::WM_LBUTTONDOWN, 140, 10, win::MK_LBUTTON);
  // The press was inside the third title, at 112 to 182, and the pointer leaves the header before
  // the release. The state stays 0 and the count of sort commands stays 3.
  Mouse(win::WM_MOUSEMOVE, 250, 60, win::MK_LBUTTON);
  Mouse(win::WM_LBUTTONUP, 250, 60);
  EXPECT_EQ(titles_[2]->State.Get(), 0);
  EXPECT_EQ(HeaderCalls(12).size(), 3u);

  // Values out of range are brought to the nearest of the limits: 7 becomes 1 and -3 becomes -1.
  titles_[2]->State = 7;
  EXPECT_EQ(titles_[2]->State.Get(), 1);
  titles_[2]->State = -3;
  EXPECT_EQ(titles_[2]->State.Get(), -1);
}

TEST_F(HeaderTest, SortTitlesShowTheirDirectionWithAGbkArrow) {
  AddTitles();
  titles_[0]->State = 1;
  titles_[1]->State = -1;
  auto log = std::make_shared<qor_platform::CallLog>();
  paint_log_ = log;
  Paint();
  // Cleared so that later painting in this test is not recorded.
  paint_log_ = nullptr;
  const std::string text = log->Text();
  // The quotes are part of the search, so the arrow must be the last character of the text, and
  // "Price" with state 0 must have nothing added. The log holds UTF-8, hence the u8 prefix.
  EXPECT_NE(text.find(u8"\"Code↑\""), std::string::npos) << text;
  EXPECT_NE(text.find(u8"\"Name↓\""), std::string::npos);
  EXPECT_NE(text.find("\"Price\""), std::string::npos);
  // The literals on the right have no prefix, so this holds only when the compiler stores ordinary
  // strings as GBK. It ties the drawn arrows to that build setting.
  EXPECT_STREQ("\xA1\xFC", "↑");  // the arrows are GBK A1FC and A1FD
  EXPECT_STREQ("\xA1\xFD", "↓");
}

TEST_F(HeaderTest, ColumnsTheirSplittersAndTheTotalWidth) {
  AddTitles();
  ASSERT_EQ(header_->ColumnCount.Get(), 3);
  EXPECT_EQ(header_->ControlCount.Get(), 6);  // a splitter after each
  // The splitter behind the last title is not counted: 50 + 1 + 60 + 1 + 70 = 182.
  EXPECT_EQ(header_->GetTotalWidth(), 182);
  EXPECT_EQ(header_->GetColumn(2), titles_[2]);
  EXPECT_EQ(header_->GetColumn(3), nullptr);
  EXPECT_EQ(header_->GetColumn(-1), nullptr);
  EXPECT_EQ(titles_[1]->PaintRect.Get(), mfc::CRect(51, 0, 111, 20));
  // Titles and splitters alternate in the child list, so position 3 is the splitter behind column
  // 1, and its UserParam holds that index.
  auto* second = static_cast<qor_skin::QorSplitter*>(*(header_->begin() + 3));
  EXPECT_TRUE(second->IsObject("QorSplitter"));
  EXPECT_EQ(second->UserParam, 1);
  EXPECT_EQ(second->PaintRect.Get(), mfc::CRect(111, 0, 112, 20));
  EXPECT_TRUE(second->GetStyle() & qor_skin::kStyleEnabled);

  // Dragging a splitter sizes its column; the command goes on up to the view.
  Mouse(win::WM_LBUTTONDOWN, 111, 10, win::MK_LBUTTON);
  // The drag goes 20 pixels to the right, from 111 to 131, so the column grows from 60 to 80 and
  // the total from 182 to 202.
  Mouse(win::WM_MOUSEMOVE, 131, 10, win::MK_LBUTTON);
  Mouse(win::WM_LBUTTONUP, 131, 10);
  EXPECT_EQ(titles_[1]->ControlRect.Get().Width(), 80);
  EXPECT_EQ(header_->GetTotalWidth(), 202);
  EXPECT_EQ(CallsOf(second).size(), 3u);  // Capture, SplitterMoved, Release

  // A column of width -1 fills the rest and has no splitter.
  auto* rest = new qor_skin::QorTitle();
  // The filling title starts at 203, behind the total of 202 and the last splitter, and adds one
  // child instead of two.
  header_->InsertColumn(rest, -1);
  EXPECT_EQ(rest->Dock, DockStyles::Fill);
  EXPECT_EQ(header_->ControlCount.Get(), 7);
  EXPECT_EQ(rest->PaintRect.Get(), mfc::CRect(203, 0, 300, 20));
}

TEST_F(HeaderTest, PercentWidthsDisableTheSplitters) {
  AddTitles();
  // The stored widths stay 50, 60 and 70 but now count as percent of 300. The first takes 150
  // pixels; the second would need 180 and is cut at the edge, so the total is 300.
  header_->UsePixelWidth = false;
  for (QorSortTitle* t : titles_) EXPECT_FALSE(t->PixelMode);
  EXPECT_EQ(EnabledSplitters(), 0);
  EXPECT_EQ(titles_[0]->PaintRect.Get(), mfc::CRect(0, 0, 150, 20));  // 50% of 300
  EXPECT_EQ(header_->GetTotalWidth(), 300);
  // The same kind of drag as in pixel mode, now on a disabled splitter: the stored width must
  // remain 50.
  Mouse(win::WM_LBUTTONDOWN, 150, 10, win::MK_LBUTTON);
  Mouse(win::WM_MOUSEMOVE, 170, 10, win::MK_LBUTTON);
  Mouse(win::WM_LBUTTONUP, 170, 10);
  EXPECT_EQ(titles_[0]->ControlRect.Get().Width(), 50);

  header_->UsePixelWidth = true;
  // Splitters are enabled only with both switches on. Either one alone is enough to disable all
  // three.
  header_->MouseAdjustWidth = false;
  EXPECT_EQ(EnabledSplitters(), 0);
  header_->MouseAdjustWidth = true;
  EXPECT_EQ(EnabledSplitters(), 3);
}

TEST_F(HeaderTest, ADoubleClickOnASplitterFitsItsColumnToItsContent) {
  AddTitles();
  // One measured width per column, by index. A 0 means there is nothing to fit to, so the double
  // click on column 1 changes no width and sends no command.
  header_->ContentWidths = {0, 0, 40};
  DoubleClick(111, 10);  // column 1: no measured width
  EXPECT_EQ(titles_[1]->ControlRect.Get().Width(), 60);
  EXPECT_TRUE(HeaderCalls(13).empty());
  DoubleClick(182, 10);  // column 2
  // The fitted width is the measured 40 plus 4 pixels.
  EXPECT_EQ(titles_[2]->ControlRect.Get().Width(), 44);
  const std::vector<ControlCall> fitted = HeaderCalls(13);
  ASSERT_EQ(fitted.size(), 1u);
  EXPECT_EQ(fitted[0].wparam, 2);
  EXPECT_EQ(fitted[0].lparam, 0);
}

TEST_F(HeaderTest, FittingFindsTheRightColumnAfterAnEarlierOneWentAway) {
  AddTitles();
  // The second argument destroys the title. The others move up by its 50 pixels and its splitter:
  // "Name" now covers 0 to 60, its splitter 60 to 61, and "Price" starts at 61.
  header_->RemoveColumn(titles_[0], true);
  ASSERT_EQ(header_->ColumnCount.Get(), 2);
  EXPECT_EQ(header_->ControlCount.Get(), 4);  // its splitter went with it
  EXPECT_EQ(titles_[2]->PaintRect.Get(), mfc::CRect(61, 0, 131, 20));
  // "Price" was column 2 when it was inserted and is column 1 now. The index must come from its
  // present place: an index kept from insertion would point past the two widths here, and the
  // command would name the wrong column.
  header_->ContentWidths = {0, 40};
  DoubleClick(131, 10);  // the splitter of the column now at index 1
  EXPECT_EQ(titles_[2]->ControlRect.Get().Width(), 44);
  EXPECT_EQ(titles_[1]->ControlRect.Get().Width(), 60);
  const std::vector<ControlCall> fitted = HeaderCalls(13);
  ASSERT_EQ(fitted.size(), 1u);
  EXPECT_EQ(fitted[0].wparam, 1);

  // Removed without destroying: the column lives on outside the header.
  header_->RemoveColumn(titles_[1], false);
  EXPECT_EQ(titles_[1]->GetParent(), nullptr);
  EXPECT_EQ(header_->ColumnCount.Get(), 1);
  // Removed with false, the title belongs to the caller again, so the test deletes it.
  delete titles_[1];
}

TEST_F(HeaderTest, AHeaderDockedAtTheSideStacksItsColumns) {
  auto* side = new QorHeadCtrl();
  side->Create(0, mfc::CRect(0, 0, 40, 0), DockStyles::Left, qor_skin::kStyleDefault);
  top_->Insert(side, nullptr);
  // Docking at the left is enough to make the header vertical. Column sizes then count as heights
  // and the titles dock at the top.
  EXPECT_TRUE(side->Vertical);
  auto* a = new qor_skin::QorTitle();
  auto* b = new qor_skin::QorTitle();
  side->InsertColumn(a, 20);
  side->InsertColumn(b, 30);
  EXPECT_EQ(a->Dock, DockStyles::Top);
  // Paint rectangles count from the top panel, not from the header. The other header takes 20
  // pixels, title a 20 and its splitter 1, so b starts at 41 and ends at 71. The total of 51
  // leaves out the first header and the last splitter.
  EXPECT_EQ(b->PaintRect.Get(), mfc::CRect(0, 41, 40, 71));
  EXPECT_EQ(side->GetTotalWidth(), 51);
  EXPECT_EQ(a->BackColor, skin_test::kTitleBack);
  side->Vertical = false;
  EXPECT_FALSE(side->Vertical);
}

}  // namespace
