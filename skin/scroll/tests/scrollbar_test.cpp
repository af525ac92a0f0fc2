// The control scroll bar and the plug-in scroll bar through the test host:
// ranges and clamping, thumb geometry, paging with auto-repeat on the
// stopped clock, the wheel, linked bars, and the plug-in bar's own rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gdi/call_log.h"
#include "skin/list/tests/view_harness.h"
#include "skin/scroll/plugin_scroll_bar.h"
#include "skin/scroll/qor_scrollbar.h"

namespace {

using qor_skin::DockStyles;
using qor_skin::PluginScrollBar;
using qor_skin::QorScrollbar;

// Hosts control bars in a 200 x 200 view; tests drive them through the view's mouse and clock or
// call their handlers directly.
class ScrollbarTest : public skin_test::ViewHarness {
 protected:
  ScrollbarTest() : ViewHarness(200, 200) {}

  // A vertical bar 15 x 200 at the right: arrows of 15, track 15 .. 185.
  QorScrollbar* AddBar(unsigned style = qor_skin::kStyleDefault,
                       DockStyles::EnumType dock = DockStyles::Right) {
    // Docking stretches the 15 x 15 rectangle along its side, so it sets just the thickness; the
    // two arrows of 15 leave 200 - 30 = 170 for the track.
    auto* bar = new QorScrollbar();
    bar->Create(0, mfc::CRect(0, 0, 15, 15), dock, style);
    top_->Insert(bar, nullptr);
    return bar;
  }
  // Counts command 5 from this bar over the whole test so far, so later steps compare running
  // totals.
  int Scrolls(const QorScrollbar* bar) const {
    const std::vector<int> c = ViewCommandsOf(bar);
    return static_cast<int>(std::count(c.begin(), c.end(), 5));
  }
};

TEST_F(ScrollbarTest, ValuesAreClampedAndAnEmptyRangeDrawsAndWheelsNothing) {
  QorScrollbar* bar = AddBar();
  EXPECT_EQ(bar->MinValue, 0);
  bar->Position = 95;  // max 100, page 10
  EXPECT_EQ(bar->Position, 90);
  bar->Position = -4;
  EXPECT_EQ(bar->Position, 0);
  bar->PageCount = 0.25f;
  EXPECT_FLOAT_EQ(bar->PageCount, 1.0f);
  EXPECT_TRUE(bar->Vertical);

  bar->MaxValue = 0;
  EXPECT_FALSE(bar->HasScrollBar());
  // Filled with ones so that four zeros prove that the call wrote each number for the empty range.
  int g[4] = {1, 1, 1, 1};
  bar->CalcScrollPos(mfc::CRect(0, 0, 15, 200), g, 0, 10, 0, true);
  EXPECT_EQ(std::vector<int>(g, g + 4), (std::vector<int>{0, 0, 0, 0}));
  auto log = std::make_shared<qor_platform::CallLog>();
  paint_log_ = log;
  Paint();
  paint_log_ = nullptr;
  for (const std::string& line : log->Lines()) EXPECT_EQ(line.find("Polygon"), std::string::npos) << line;
  _DMouseEvent wheel{5, 100, qor_skin::kMouseWheel, 120, 0, 0, 0};
  EXPECT_FALSE(bar->OnMouseEvent(&wheel));
  // Still 0 after the assignments to Position above as well: setting the value from code sends no
  // command 5.
  EXPECT_EQ(Scrolls(bar), 0);
}

TEST_F(ScrollbarTest, TheThumbFollowsPageCountAndNeverGetsShorterThanEightPixels) {
  QorScrollbar* bar = AddBar();
  // The expected numbers are edges along the bar: end of the first arrow, thumb start, thumb end,
  // start of the last arrow. The thumb is the track divided by PageCount, 40 / 2 = 20, with a
  // floor of 8.
  struct Case {
    float page_count;
    int pos;
    std::vector<int> expected;
  };
  // A 10 x 60 bar: arrows of 10, a 40-pixel track from 10 to 50; range 90.
  const Case cases[] = {
      {10.0f, 0, {10, 10, 18, 50}},  // 4 pixels computed, 8 drawn
      {2.0f, 0, {10, 10, 30, 50}},
      {2.0f, 45, {10, 20, 40, 50}},  // (40 - 20) * 45 / 90
      {2.0f, 90, {10, 30, 50, 50}},
  };
  for (const Case& c : cases) {
    bar->PageCount = c.page_count;
    int g[4];
    bar->CalcScrollPos(mfc::CRect(0, 0, 10, 60), g, c.pos, 10, 100, true);
    EXPECT_EQ(std::vector<int>(g, g + 4), c.expected) << c.page_count << " at " << c.pos;
  }
}

TEST_F(ScrollbarTest, PagingRepeatsAfterThreeHundredThenEveryHundredMillisecondsAndStopsAtTheEnd) {
  QorScrollbar* bar = AddBar();
  // The end arrow at (190, 195): one line down at the press.
  Mouse(win::WM_LBUTTONDOWN, 190, 195, win::MK_LBUTTON);
  EXPECT_EQ(bar->Position, 1);
  EXPECT_EQ(Scrolls(bar), 1);
  // 290 ms falls short of the first delay; 20 more pass the 300 mark and give one repeat, and the
  // next 100 pass 400 and give another.
  Advance(290);
  EXPECT_EQ(bar->Position, 1);
  Advance(20);
  EXPECT_EQ(bar->Position, 2);
  Advance(100);
  EXPECT_EQ(bar->Position, 3);
  Mouse(win::WM_LBUTTONUP, 190, 195);
  Advance(500);
  EXPECT_EQ(bar->Position, 3);
  EXPECT_EQ(Scrolls(bar), 3);

  // At the last position the end arrow sends nothing, repeats included.
  bar->Position = 90;
  const int sent = Scrolls(bar);
  Mouse(win::WM_LBUTTONDOWN, 190, 195, win::MK_LBUTTON);
  Advance(800);
  Mouse(win::WM_LBUTTONUP, 190, 195);
  EXPECT_EQ(bar->Position, 90);
  EXPECT_EQ(Scrolls(bar), sent);
}

TEST_F(ScrollbarTest, DraggingTheThumbMapsThePointerOverTheTrack) {
  QorScrollbar* bar = AddBar();
  bar->PageCount = 10.0f;  // a thumb of 17 at the top of the 170-pixel track
  Mouse(win::WM_LBUTTONDOWN, 190, 20, win::MK_LBUTTON);
  EXPECT_EQ(bar->Position, 0);
  // The pointer itself is mapped, not its distance from the grab point: y = 100 gives 90 * 85 /
  // 170 = 45. At y = 199 the same sum gives 97, which is clamped to 90.
  Mouse(win::WM_MOUSEMOVE, 190, 100, win::MK_LBUTTON);
  EXPECT_EQ(bar->Position, 90 * (100 - 15) / 170);
  Mouse(win::WM_MOUSEMOVE, 190, 199, win::MK_LBUTTON);
  EXPECT_EQ(bar->Position, 90);
  Mouse(win::WM_LBUTTONUP, 190, 199);
  Mouse(win::WM_MOUSEMOVE, 190, 20);
  EXPECT_EQ(bar->Position, 90);
}

TEST_F(ScrollbarTest, TheWheelScrollsVerticalBarsOnlyAndReportsEvenAtTheTop) {
  QorScrollbar* bar = AddBar();
  const size_t redraws = host_.redraws.size();
  // One notch up at position 0 cannot move the bar, yet it is taken, sent as a command and
  // redrawn.
  _DMouseEvent up{190, 100, qor_skin::kMouseWheel, 120, 0, 0, 0};
  EXPECT_TRUE(bar->OnMouseEvent(&up));
  EXPECT_EQ(bar->Position, 0);
  EXPECT_EQ(Scrolls(bar), 1);
  EXPECT_GT(host_.redraws.size(), redraws);
  _DMouseEvent down{190, 100, qor_skin::kMouseWheel, -120, 0, 0, 0};
  EXPECT_TRUE(bar->OnMouseEvent(&down));
  EXPECT_EQ(bar->Position, 1);

  QorScrollbar* across = AddBar(qor_skin::kStyleDefault, DockStyles::Bottom);
  EXPECT_FALSE(across->Vertical);
  EXPECT_FALSE(across->OnMouseEvent(&down));
  EXPECT_EQ(across->Position, 0);
  EXPECT_EQ(Scrolls(across), 0);
}

TEST_F(ScrollbarTest, LinkedBarsMirrorEachOtherAndBothReport) {
  QorScrollbar* a = AddBar();
  QorScrollbar* b = AddBar(qor_skin::kStyleDefault, DockStyles::Left);
  // Linking from one side sets both ends, and clearing it below from b's side frees both, after
  // which a's move to 50 leaves b at 1.
  a->Linkage = b;
  EXPECT_EQ(b->Linkage.Get(), a);
  a->Linkage = b;  // again: nothing changes
  EXPECT_EQ(a->Linkage.Get(), b);
  a->MaxValue = 200;
  EXPECT_EQ(b->MaxValue, 200);
  Mouse(win::WM_LBUTTONDOWN, 190, 195, win::MK_LBUTTON);
  Mouse(win::WM_LBUTTONUP, 190, 195);
  EXPECT_EQ(a->Position, 1);
  EXPECT_EQ(b->Position, 1);
  EXPECT_EQ(Scrolls(a), 1);
  EXPECT_GE(Scrolls(b), 1);

  b->Linkage = nullptr;
  EXPECT_EQ(a->Linkage.Get(), nullptr);
  a->Position = 50;
  EXPECT_EQ(b->Position, 1);
}

// The plug-in bar, owned by the view object.
class PluginScrollBarTest : public skin_test::ViewHarness {
 protected:
  PluginScrollBarTest() : ViewHarness(200, 200) {
    bar_.Create(&drawing_, PluginScrollBar::kBorderDefault, 1);
  }
  // Hands an event straight to the bar and gives back its answer, which the tests expect as 1, 0
  // or -1. For a wheel event the count carries the wheel amount, such as -120.
  int Event(uint16_t type, int x, int y, int16_t count = 1) {
    _DMouseEvent e{x, y, type, count, 0, 0, 0};
    return bar_.OnMouseEvent(&e);
  }
  PluginScrollBar bar_{true};
};

TEST_F(PluginScrollBarTest, NoContentMeansOneLineAndNothingDrawn) {
  const mfc::CRect view(0, 0, 100, 100);
  // The arguments are the view, the line height, the number of lines and the keep-bottom flag.
  // Without lines the wheel is still answered with 1, while the position stays 0.
  bar_.SetScrollInfo(view, 20, 0, 0);
  EXPECT_EQ(bar_.GetScrollPos(), 0);
  EXPECT_EQ(bar_.GetPage(), 1);
  EXPECT_EQ(bar_.GetFullHeight(), 1);
  EXPECT_EQ(Event(qor_skin::kMouseWheel, 50, 50, -120), 1);
  EXPECT_EQ(bar_.GetScrollPos(), 0);
  // A line height of 0 with content is no content either, not a division by zero.
  bar_.SetScrollInfo(view, 0, 50, 1);
  EXPECT_EQ(bar_.GetFullHeight(), 1);
  EXPECT_EQ(bar_.GetLineHeight(), 0);
  EXPECT_EQ(bar_.GetPage(), 1);
  bar_.SetScrollInfo(view, -3, 50, 0);
  EXPECT_EQ(bar_.GetFullHeight(), 1);
}

TEST_F(PluginScrollBarTest, KeepBottomFollowsNewLinesOnlyWhileAtTheBottom) {
  const mfc::CRect view(0, 0, 100, 100);  // 5 lines of 20
  bar_.SetScrollInfo(view, 20, 10, 1);
  EXPECT_EQ(bar_.GetScrollPos(), 5);
  bar_.SetScrollInfo(view, 20, 12, 1);
  EXPECT_EQ(bar_.GetScrollPos(), 7);
  // SetScrollPos takes a step, not a position: 7 - 3 = 4. Having left the bottom, the bar stays at
  // 4 when the content grows to 20 lines, where the bottom would be 15.
  bar_.SetScrollPos(-3);
  EXPECT_EQ(bar_.GetScrollPos(), 4);
  bar_.SetScrollInfo(view, 20, 20, 1);
  EXPECT_EQ(bar_.GetScrollPos(), 4);
  EXPECT_EQ(bar_.GetScrollRect(), mfc::CRect(84, -1, 101, 101));
}

TEST_F(PluginScrollBarTest, APageLongerThanTheContentNeverScrolls) {
  bar_.SetScrollInfo(mfc::CRect(0, 0, 100, 100), 20, 3, 0);
  EXPECT_EQ(bar_.GetPage(), 5);
  EXPECT_TRUE(bar_.IsMaxPostion());
  EXPECT_EQ(Event(qor_skin::kMouseWheel, 50, 50, -120), 1);
  bar_.SetScrollPos(2);
  EXPECT_EQ(Event(qor_skin::kMouseLeftDown, 92, 95), 1);  // the end arrow
  Event(qor_skin::kMouseLeftUp, 92, 95);
  EXPECT_EQ(bar_.GetScrollPos(), 0);
}

TEST_F(PluginScrollBarTest, TheThumbIsProportionalAndAtLeastEightLong) {
  int g[4];
  // 200 lines, a page of 10, on a 100-pixel track: 5 pixels computed.
  PluginScrollBar::CalcScrollPos(mfc::CRect(0, 0, 16, 132), g, 0, 10, 200, true);
  EXPECT_EQ(std::vector<int>(g, g + 4), (std::vector<int>{16, 16, 24, 116}));
  // At the last position, 200 - 10 = 190, the 8-pixel thumb ends exactly at the track's end: it
  // starts at 16 + (100 - 8) * 190 / 190 = 108.
  PluginScrollBar::CalcScrollPos(mfc::CRect(0, 0, 16, 132), g, 190, 10, 200, true);
  EXPECT_EQ(std::vector<int>(g, g + 4), (std::vector<int>{16, 108, 116, 116}));
  // A page of 50 gives a thumb of 100 * 50 / 200 = 25, starting at 16 + (100 - 25) * 50 / 150 =
  // 41.
  PluginScrollBar::CalcScrollPos(mfc::CRect(0, 0, 16, 132), g, 50, 50, 200, true);
  EXPECT_EQ(std::vector<int>(g, g + 4), (std::vector<int>{16, 41, 66, 116}));
}

TEST_F(PluginScrollBarTest, ReleasesOutsideEventsAndTimerScrollsReport) {
  bar_.SetScrollInfo(mfc::CRect(0, 0, 100, 100), 10, 100, 0);
  EXPECT_EQ(Event(qor_skin::kMouseLeftDown, 92, 95), 1);
  EXPECT_EQ(bar_.GetScrollPos(), 1);
  EXPECT_EQ(Event(qor_skin::kMouseLeftUp, 92, 95), 0);  // where the last event was
  EXPECT_EQ(Event(qor_skin::kMouseLeftDown, 92, 95), 1);
  EXPECT_EQ(Event(qor_skin::kMouseLeftUp, 92, 90), 1);
  EXPECT_EQ(Event(qor_skin::kMouseMove, 20, 20), -1);

  // Held down, the repeat scrolls and tells the view and its container.
  const size_t redraws = host_.redraws.size();
  // The presses above left the position at 2; this one makes it 3, and 420 ms hold the repeats at
  // 300 and 400, so 5.
  Event(qor_skin::kMouseLeftDown, 92, 95);
  Advance(420);
  EXPECT_EQ(bar_.GetScrollPos(), 5);
  // Asserted, since the redraw may arrive only while messages are pumped and the next check reads
  // back() of the list.
  ASSERT_TRUE(PumpUntil([&] { return host_.redraws.size() > redraws; }));
  // The container is told which view by a handle-table id of the view.
  EXPECT_EQ(qor_platform::HandleTable::Instance()
                .Find(host_.redraws.back(), qor_platform::HandleKind::kObject)
                .get(),
            static_cast<void*>(static_cast<IQorPlugin*>(&drawing_)));
  // Outside, the repeat stops.
  EXPECT_EQ(Event(qor_skin::kMouseMove, 20, 20), -1);
  // The button was not released: the move outside alone ends the repeat.
  Advance(500);
  EXPECT_EQ(bar_.GetScrollPos(), 5);
}

}  // namespace
