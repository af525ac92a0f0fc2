// Docking layout, the child list and its searches, and the layout triggers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "control_harness.h"
#include "skin/controls/qor_button.h"
#include "skin/controls/qor_line.h"
#include "skin/controls/qor_panel.h"
#include "skin/controls/qor_splitter.h"

namespace {

using qor_skin::DockStyles;
using qor_skin::QorControl;
using qor_skin::QorPanel;

// One control to dock and where it should end up. With pixels false the numbers in rect are
// percentages of the parent's whole size, not of the room left: in a panel 200 high, 50 percent at
// the top below a strip of 20 covers y 20 to 120.
struct Child {
  DockStyles::EnumType dock;
  mfc::CRect rect;
  bool pixels;
  bool visible;
  mfc::CRect expected;  // the paint rectangle
};

// A panel and its children, in the order they dock. Each child takes its strip from the room the
// earlier ones left, cut to what remains: 150 wide in a panel of 100 becomes 100, and the next one
// gets no width. A second fill child gets an empty rectangle.
struct LayoutCase {
  const char* name;
  int width, height;
  bool border;
  // Moves children docked at the top up, and what follows them too: with 30, a strip of 50 covers
  // -30 to 20 and the fill child starts at 20. Bottom strips and children without a dock stay
  // where they are.
  mfc::CPoint scroll;
  std::vector<Child> children;
};

// clang-format off
const LayoutCase kLayouts[] = {
    {"left, left, fill, fill", 100, 50, false, {}, {
        {DockStyles::Left, {0, 0, 30, 0}, true, true, {0, 0, 30, 50}},
        {DockStyles::Left, {0, 0, 40, 0}, true, true, {30, 0, 70, 50}},
        {DockStyles::Fill, {0, 0, 0, 0}, true, true, {70, 0, 100, 50}},
        {DockStyles::Fill, {0, 0, 0, 0}, true, true, {70, 0, 70, 0}}}},
    {"too wide", 100, 50, false, {}, {
        {DockStyles::Left, {0, 0, 150, 0}, true, true, {0, 0, 100, 50}},
        {DockStyles::Left, {0, 0, 10, 0}, true, true, {100, 0, 100, 50}}}},
    {"percent of the whole", 100, 200, false, {}, {
        {DockStyles::Top, {0, 0, 0, 20}, true, true, {0, 0, 100, 20}},
        {DockStyles::Top, {0, 0, 0, 50}, false, true, {0, 20, 100, 120}},
        {DockStyles::None, {10, 10, 50, 25}, false, true, {10, 20, 50, 50}}}},
    {"an invisible child takes no room", 100, 50, false, {}, {
        {DockStyles::Left, {0, 0, 30, 0}, true, false, {0, 0, 0, 0}},
        {DockStyles::Left, {0, 0, 40, 0}, true, true, {0, 0, 40, 50}}}},
    {"scrolled", 100, 100, false, {0, 30}, {
        {DockStyles::Top, {0, 0, 0, 50}, true, true, {0, -30, 100, 20}},
        {DockStyles::None, {5, 5, 25, 25}, true, true, {5, 5, 25, 25}},
        {DockStyles::Bottom, {0, 0, 0, 10}, true, true, {0, 90, 100, 100}},
        {DockStyles::Fill, {0, 0, 0, 0}, true, true, {0, 20, 100, 90}}}},
    {"inside the border", 100, 50, true, {}, {
        {DockStyles::Fill, {0, 0, 0, 0}, true, true, {1, 1, 99, 49}}}},
    {"right and bottom", 100, 50, false, {}, {
        {DockStyles::Right, {0, 0, 20, 0}, true, true, {80, 0, 100, 50}},
        {DockStyles::Bottom, {0, 0, 0, 10}, true, true, {0, 40, 80, 50}},
        {DockStyles::Right, {0, 0, 200, 0}, true, true, {0, 0, 80, 40}},
        {DockStyles::Left, {0, 0, 5, 0}, true, true, {0, 0, 0, 40}}}},
    {"negative sizes are none", 100, 50, false, {}, {
        {DockStyles::Left, {0, 0, -10, 0}, true, true, {0, 0, 0, 50}},
        {DockStyles::Top, {0, 0, 0, 10}, true, true, {0, 0, 100, 10}}}},
};
// clang-format on

class PanelLayoutTest : public skin_test::ControlStyle {};

TEST_F(PanelLayoutTest, DocksChildrenInListOrder) {
  for (const LayoutCase& c : kLayouts) {
    // A new view and panel for each case, so no style, scroll offset or child carries over to the
    // next.
    skin_test::TestView view;
    QorPanel top(&view, 0);
    // Each case is laid out once, by the RecalcLayout below, after all children are in. The border
    // must be set before that too, as it takes one pixel from each side.
    top.AutoLayout = false;
    top.PluginRect = mfc::CRect(0, 0, c.width, c.height);
    if (c.border) top.AddStyle(qor_skin::kStyleBorder);
    top.ScrollOffset = c.scroll;
    std::vector<QorControl*> made;
    for (const Child& wanted : c.children) {
      auto* child = new QorControl();
      // The enabled style on its own lacks the visible flag, which gives the child that takes no
      // room.
      child->Create(0, wanted.rect, wanted.dock,
                    wanted.visible ? qor_skin::kStyleDefault : qor_skin::kStyleEnabled);
      child->PixelMode = wanted.pixels;
      top.Insert(child, nullptr);
      // Same order as the children of the case, so one index serves for both the control and its
      // expected rectangle.
      made.push_back(child);
    }
    top.RecalcLayout();
    for (size_t i = 0; i < made.size(); ++i) {
      const mfc::CRect r = made[i]->PaintRect;
      const mfc::CRect& want = c.children[i].expected;
      EXPECT_EQ(r, want) << c.name << " child " << i << ": (" << r.left << "," << r.top << "," << r.right
                         << "," << r.bottom << ")";
    }
  }
}

// A child panel must have its own size before its children are placed. Here left is first given
// the full height of 100, and only then can 50 percent for inner come out as 50 pixels.
TEST_F(PanelLayoutTest, ChildPanelsAreLaidOutAtTheirTurn) {
  skin_test::TestView view;
  QorPanel top(&view, 0);
  top.PluginRect = mfc::CRect(0, 0, 200, 100);
  auto* left = new QorPanel();
  left->Create(0, mfc::CRect(0, 0, 60, 0), DockStyles::Left, qor_skin::kStyleDefault);
  top.Insert(left, nullptr);
  auto* inner = new QorControl();
  inner->Create(0, mfc::CRect(0, 0, 0, 50), DockStyles::Top, qor_skin::kStyleDefault);
  inner->PixelMode = false;
  left->Insert(inner, nullptr);  // auto-layout runs from the top
  EXPECT_EQ(inner->PaintRect.Get(), mfc::CRect(0, 0, 60, 50));
  // A new scroll offset lays out again at once, without RecalcLayout: inner moves from 0..50 to
  // -10..40.
  left->ScrollOffset = mfc::CPoint(0, 10);
  EXPECT_EQ(inner->PaintRect.Get(), mfc::CRect(0, -10, 60, 40));
}

// Auto-layout is on by default for a panel with a view. Once it is off, inserting c leaves its
// paint rectangle empty until RecalcLayout is called.
TEST_F(PanelLayoutTest, AutoLayoutOffWaitsForRecalcLayout) {
  skin_test::TestView view;
  QorPanel top(&view, 0);
  top.PluginRect = mfc::CRect(0, 0, 100, 50);
  EXPECT_TRUE(top.AutoLayout);
  top.AutoLayout = false;
  auto* c = new QorControl();
  c->Create(0, mfc::CRect(0, 0, 30, 0), DockStyles::Left, qor_skin::kStyleDefault);
  top.Insert(c, nullptr);
  EXPECT_TRUE(c->PaintRect.Get().IsRectEmpty());
  EXPECT_FALSE(c->AutoLayout);  // read at the top panel's context
  top.RecalcLayout();
  EXPECT_EQ(c->PaintRect.Get(), mfc::CRect(0, 0, 30, 50));
}

TEST_F(PanelLayoutTest, InsertRemoveAndSearch) {
  skin_test::TestView view;
  QorPanel top(&view, 0);
  top.PluginRect = mfc::CRect(0, 0, 100, 50);
  // The ids repeat on purpose of the search: a and deep both have 7, but differ in class and
  // depth.
  auto* a = new QorControl();
  a->Create(7, mfc::CRect(0, 0, 10, 0), DockStyles::Left, qor_skin::kStyleDefault);
  a->Name = "Alpha";
  auto* b = new qor_skin::QorButton();
  b->Create(8, mfc::CRect(0, 0, 10, 0), DockStyles::Left, qor_skin::kStyleDefault);
  auto* sub = new QorPanel();
  sub->Create(9, mfc::CRect(0, 0, 10, 0), DockStyles::Right, qor_skin::kStyleDefault);
  auto* deep = new qor_skin::QorButton();
  deep->Create(7, mfc::CRect(0, 0, 10, 0), DockStyles::Left, qor_skin::kStyleDefault);
  // A name with a GBK character whose trail byte is an ASCII letter: "\xB0\x61" only matches itself.
  deep->Name = "\xB0\x61x";
  top.Insert(a, nullptr);
  top.Insert(sub, nullptr);
  // The second argument is the control to insert in front of, so the order becomes a, b, sub.
  top.Insert(b, sub);  // before sub
  sub->Insert(deep, nullptr);
  // A control that has a parent is not inserted a second time, so the count stays 3 and a stays
  // first.
  top.Insert(a, nullptr);  // has a parent: stays where it is
  ASSERT_EQ(top.ControlCount.Get(), 3);
  EXPECT_EQ(*top.begin(), a);
  EXPECT_EQ(*(top.begin() + 1), b);
  EXPECT_EQ(b->PaintRect.Get(), mfc::CRect(10, 0, 20, 50));

  // The search by id also goes into child panels. With no class name the first match, a, wins;
  // asking for QorButton passes over a and finds deep inside sub.
  EXPECT_EQ(top.Find(7u, nullptr), a);
  EXPECT_EQ(top.Find(7u, "QorButton"), deep);
  EXPECT_EQ(top.Find(7u, "QorPanel"), nullptr);
  EXPECT_EQ(top.Find("ALPHA", ""), a);
  // Letters match without regard to case, so x finds X. The byte 0x61 is the second half of a
  // two-byte character and must not be folded: with 0x41 in its place it is another character, and
  // nothing is found.
  EXPECT_EQ(top.Find("\xB0\x61X", nullptr), deep);
  EXPECT_EQ(top.Find("\xB0\x41X", nullptr), nullptr);
  // False asks for the neighbour before, true for the one after, in the order a, b, sub. Both ends
  // give null. Only direct children have neighbours, whereas Exist also looks into child panels.
  EXPECT_EQ(top.FindNear(a, false), nullptr);
  EXPECT_EQ(top.FindNear(a, true), b);
  EXPECT_EQ(top.FindNear(b, false), a);
  EXPECT_EQ(top.FindNear(sub, true), nullptr);
  EXPECT_EQ(top.FindNear(deep, false), nullptr);  // not a child of top
  EXPECT_TRUE(top.Exist(deep));

  // This control lives on the stack, so Remove with true must leave it alone; deleting it would be
  // an error.
  QorControl outsider;
  top.Remove(&outsider, true);  // not in the tree: nothing
  // Called on top although deep is a child of sub: Remove finds it further down. With false the
  // caller takes the control over and has to delete it.
  top.Remove(deep, false);      // taken out of sub, kept alive
  EXPECT_EQ(deep->GetParent(), nullptr);
  EXPECT_EQ(sub->ControlCount.Get(), 0);
  delete deep;
  // Removing lays out again by itself: with a gone, b moves from 10..20 to 0..10.
  top.Remove(a, true);
  EXPECT_EQ(top.ControlCount.Get(), 2);
  EXPECT_EQ(b->PaintRect.Get(), mfc::CRect(0, 0, 10, 50));

  qor_skin::QorLine* line = top.InsertLine(0x000000FF, DockStyles::Top, 3);
  EXPECT_EQ(line->BackColor, 0x000000FFu);
  // The line is appended, so it gets the room between b, which ends at 10, and sub, which starts
  // at 90.
  EXPECT_EQ(line->PaintRect.Get(), mfc::CRect(10, 0, 90, 3));
  EXPECT_EQ(*(top.end() - 1), line);
}

// Throws while it draws.
class Thrower : public QorControl {
 public:
  // Counts before it throws, so draws shows how often drawing was tried.
  void OnDraw(mfc::CDC*) override {
    ++draws;
    throw std::runtime_error("drawing failed");
  }
  int draws = 0;
};

// The throwing control fills inner, at x 0 to 40, and its sibling of the whole panel fills 40 to
// 100. The exception must stop inside the panels' drawing: top.OnDraw returns normally, the
// sibling is painted, and the clipping set for inner is gone afterwards.
TEST_F(PanelLayoutTest, AFailingChildLeavesTheClippingAsItWas) {
  skin_test::TestView view;
  QorPanel top(&view, 0);
  top.PluginRect = mfc::CRect(0, 0, 100, 50);
  auto* inner = new QorPanel();
  inner->Create(0, mfc::CRect(0, 0, 40, 0), DockStyles::Left, qor_skin::kStyleDefault);
  top.Insert(inner, nullptr);
  auto* thrower = new Thrower();
  thrower->Create(0, mfc::CRect(), DockStyles::Fill, qor_skin::kStyleDefault);
  inner->Insert(thrower, nullptr);
  auto* after = new QorControl();
  after->Create(0, mfc::CRect(), DockStyles::Fill, qor_skin::kStyleDefault);
  after->BackColor = 0x000000FF;
  // Placed behind inner in the child list, so its colour at (70, 20) shows that drawing went on
  // past the failure.
  top.Insert(after, nullptr);

  mfc::CBitmap bitmap;
  bitmap.CreateBitmap(8, 8, 1, 32, nullptr);
  mfc::CDC target;
  target.CreateCompatibleDC(nullptr);
  target.SelectObject(&bitmap);
  qor_skin::CMemoDC dc(&target, 100, 50, 0x00FFFFFF);
  top.OnDraw(&dc);
  EXPECT_EQ(thrower->draws, 1);
  // The top panel went on after its child panel failed, clipped to itself.
  EXPECT_EQ(dc.GetPixel(70, 20), 0x000000FFu);
  // A clip region left from inner would make this box narrower, at most 40 wide instead of the
  // full 100 by 50.
  win::RECT clip{};
  dc.GetClipBox(&clip);
  EXPECT_EQ(mfc::CRect(clip), mfc::CRect(0, 0, 100, 50));  // no clip region left behind
  // A child that failed once is not dropped; it is tried again on the next draw, so the count
  // reaches 2.
  top.OnDraw(&dc);
  EXPECT_EQ(thrower->draws, 2);
}

}  // namespace
