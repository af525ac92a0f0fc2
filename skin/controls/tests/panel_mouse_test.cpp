// Mouse routing through the top panel of a view: injected window messages
// become events, the capture, hovering and leaving, splitters, the wheel,
// keys, and the commands the routing sends.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "base/runtime/qor_timer.h"
#include "control_harness.h"
#include "platform/win/cursor.h"
#include "skin/controls/qor_panel.h"
#include "skin/controls/qor_splitter.h"

namespace {

using qor_skin::DockStyles;
using qor_skin::QorControl;
using qor_skin::QorPanel;

// Records what reaches it.
class Probe : public QorControl {
 public:
  bool OnMouseEvent(const _DMouseEvent* e) override {
    events.push_back(std::to_string(e->type) + "@" + std::to_string(e->x) + "," + std::to_string(e->y) +
                     (e->count != 1 ? "x" + std::to_string(e->count) : ""));
    return consume;
  }
  bool OnMouseEnter(const _DMouseEvent*) override {
    ++enters;
    return accept_hover;
  }
  void OnMouseLeave(const _DMouseEvent*) override { ++leaves; }
  bool OnKeyEvent(const _DKeyEvent* k) override {
    keys.push_back(k->key);
    return take_keys;
  }
  std::vector<std::string> events;
  std::vector<int> keys;
  bool consume = true;
  bool accept_hover = true;
  bool take_keys = false;
  int enters = 0;
  int leaves = 0;
};

// A panel that takes every wheel turn, as a list does.
class WheelTaker : public QorPanel {
 public:
  bool OnMouseEvent(const _DMouseEvent* e) override { return e->type == qor_skin::kMouseWheel; }
};

class PanelMouseTest : public skin_test::ControlHarness {
 protected:
  // Probes a (0..50) and b (50..100) docked left, the rest free.
  PanelMouseTest() {
    a_ = Add(new Probe(), DockStyles::Left, 50);
    b_ = Add(new Probe(), DockStyles::Left, 50);
  }
  template <typename T>
  T* Add(T* c, DockStyles::EnumType dock, int size, QorPanel* into = nullptr) {
    c->Create(0, mfc::CRect(0, 0, size, size), dock, qor_skin::kStyleDefault);
    (into ? into : top_.get())->Insert(c, nullptr);
    return c;
  }
  qor_skin::PanelContext* Context() { return skin_test::ContextOf(top_.get()); }

  Probe* a_;
  Probe* b_;
};

TEST_F(PanelMouseTest, TheEventStructIsTheHostsRecord) {
  static_assert(sizeof(_DMouseEvent) == 16, "");
  static_assert(offsetof(_DMouseEvent, type) == 8 && offsetof(_DMouseEvent, count) == 10 &&
                    offsetof(_DMouseEvent, shift) == 12 && offsetof(_DMouseEvent, control) == 13,
                "");
  Mouse(win::WM_MOUSEMOVE, 10, 20);
  Mouse(win::WM_MOUSEWHEEL, 10, 20, 0, -120);
  EXPECT_EQ(a_->events, (std::vector<std::string>{"1@10,20", "2048@10,20x-120"}));
}

TEST_F(PanelMouseTest, ARepeatedMoveIsDroppedBeforeAnyChild) {
  Mouse(win::WM_MOUSEMOVE, 10, 10);
  Mouse(win::WM_MOUSEMOVE, 10, 10);
  Mouse(win::WM_MOUSEMOVE, 11, 10);
  EXPECT_EQ(a_->events, (std::vector<std::string>{"1@10,10", "1@11,10"}));
  const _DMouseEvent same{11, 10, qor_skin::kMouseMove, 1, 0, 0, 0};
  EXPECT_FALSE(top_->OnMouseEvent(&same));
}

TEST_F(PanelMouseTest, TheCapturedControlGetsEverythingUntilTheRelease) {
  Mouse(win::WM_LBUTTONDOWN, 10, 10, win::MK_LBUTTON);
  EXPECT_EQ(Context()->captured, a_);
  EXPECT_EQ(win::GetCapture(), window_);  // the container took the window's capture
  Mouse(win::WM_MOUSEMOVE, 80, 10, win::MK_LBUTTON);
  Mouse(win::WM_MOUSEMOVE, 300, 90, win::MK_LBUTTON);  // outside the view
  Mouse(win::WM_LBUTTONUP, 300, 90);
  EXPECT_EQ(a_->events, (std::vector<std::string>{"2@10,10", "1@80,10", "1@300,90", "4@300,90"}));
  EXPECT_TRUE(b_->events.empty());
  EXPECT_EQ(Context()->captured, nullptr);
  EXPECT_EQ(win::GetCapture(), nullptr);
  // Activate from the top panel, Capture and Release from the probe.
  EXPECT_EQ(Commands(), (std::vector<int>{0, 1, 2}));
  ASSERT_FALSE(view_.calls.empty());
  EXPECT_EQ(view_.calls[0].control, top_->ControlId());
  EXPECT_EQ(CallsOf(a_).size(), 2u);
  EXPECT_EQ(host_.captures, (std::vector<qor_platform::HandleId>{top_->PluginId()}));
  EXPECT_EQ(win::GetFocus(), window_);
  EXPECT_EQ(win::GetCursor(), win::LoadCursor(win::IDC_ARROW));
}

TEST_F(PanelMouseTest, AChildPanelIsNeverCaptured) {
  auto* panel = Add(new QorPanel(), DockStyles::Fill, 0);
  auto* inside = Add(new Probe(), DockStyles::Top, 20, panel);
  inside->consume = false;
  Mouse(win::WM_LBUTTONDOWN, 150, 50, win::MK_LBUTTON);  // in the panel, below its probe
  EXPECT_EQ(Context()->captured, nullptr);
  Mouse(win::WM_LBUTTONUP, 150, 50);
  Mouse(win::WM_LBUTTONDOWN, 150, 10, win::MK_LBUTTON);  // on the probe inside it
  EXPECT_EQ(Context()->captured, inside);
  Mouse(win::WM_LBUTTONUP, 150, 10);
  EXPECT_EQ(inside->events, (std::vector<std::string>{"2@150,10", "4@150,10"}));
}

TEST_F(PanelMouseTest, DisabledAndOverlappingChildren) {
  b_->RemoveStyle(qor_skin::kStyleEnabled);
  auto* free = Add(new Probe(), DockStyles::None, 30);  // (0,0)-(30,30), over a
  free->consume = false;
  Mouse(win::WM_RBUTTONDOWN, 60, 10);
  EXPECT_TRUE(b_->events.empty());
  a_->consume = false;
  Mouse(win::WM_RBUTTONDOWN, 10, 10);
  EXPECT_EQ(a_->events.size(), 1u);
  EXPECT_EQ(free->events.size(), 1u);  // both see a press nobody consumed
  top_->RemoveStyle(qor_skin::kStyleEnabled);
  Mouse(win::WM_RBUTTONDOWN, 10, 10);
  EXPECT_EQ(a_->events.size(), 1u);
}

TEST_F(PanelMouseTest, HoveringEndsOnLeavingByMoveOrTimer) {
  Mouse(win::WM_MOUSEMOVE, 10, 10);
  EXPECT_EQ(Context()->hovered, a_);
  Mouse(win::WM_MOUSEMOVE, 20, 10);
  EXPECT_EQ(a_->enters, 1);  // a hovered control is not entered again
  Mouse(win::WM_MOUSEMOVE, 60, 10);
  EXPECT_EQ(a_->leaves, 1);
  EXPECT_EQ(Context()->hovered, b_);

  // The mouse leaves the view: no more moves come, the timer's check sees it.
  win::SetCursorPos(5000, 5000);
  top_->OnQorTimer(Context()->hover_timer.GetCurrentTimerID() + 1);  // not its timer
  EXPECT_EQ(b_->leaves, 0);
  top_->DetectMouseLeave();
  EXPECT_EQ(b_->leaves, 1);
  EXPECT_EQ(Context()->hovered, nullptr);
}

// The hover timer of a view's top panel, on the UI thread's timer window.
class HoverTimerTest : public skin_test::ControlHarness {
 protected:
  HoverTimerTest() : ControlHarness(200, 100, 0) {
    qor_base::SetTimerWnd(window_);
    top_.reset();
    top_ = std::make_unique<QorPanel>(&view_, 20);
    top_->PluginRect = mfc::CRect(0, 0, 200, 100);
  }
  ~HoverTimerTest() override {
    top_.reset();  // stops its timer
    qor_base::SetTimerWnd(nullptr);
  }
};

TEST_F(HoverTimerTest, TheTimerNoticesAMouseThatLeftTheView) {
  auto* probe = new Probe();
  probe->Create(0, mfc::CRect(0, 0, 50, 0), DockStyles::Left, qor_skin::kStyleDefault);
  top_->Insert(probe, nullptr);
  Mouse(win::WM_MOUSEMOVE, 10, 10);
  ASSERT_EQ(skin_test::ContextOf(top_.get())->hovered, probe);
  EXPECT_NE(skin_test::ContextOf(top_.get())->hover_timer.GetCurrentTimerID(), 0u);
  win::SetCursorPos(5000, 5000);  // gone without a move
  EXPECT_TRUE(PumpUntil([&] { return probe->leaves == 1; }));
  EXPECT_EQ(skin_test::ContextOf(top_.get())->hovered, nullptr);
}

TEST_F(PanelMouseTest, AControlLeavingTheTreeIsNoLongerCapturedOrHovered) {
  Mouse(win::WM_MOUSEMOVE, 10, 10);
  Mouse(win::WM_LBUTTONDOWN, 10, 10, win::MK_LBUTTON);
  ASSERT_EQ(Context()->captured, a_);
  ASSERT_EQ(Context()->hovered, a_);
  top_->Remove(a_, true);
  EXPECT_EQ(Context()->captured, nullptr);
  EXPECT_EQ(Context()->hovered, nullptr);
  Mouse(win::WM_MOUSEMOVE, 12, 10, win::MK_LBUTTON);
  Mouse(win::WM_LBUTTONUP, 12, 10);
}

TEST_F(PanelMouseTest, SplittersCatchTheMouseBesideThemAndTakeTheCapture) {
  struct Case {
    int width;
    int x;
    bool hit;
  };
  // A 1-pixel splitter at x = 100 catches 98..102; a 4-pixel one at 100..103 catches 99..104.
  const Case cases[] = {{1, 97, false}, {1, 98, true}, {1, 102, true}, {1, 103, false},
                        {4, 98, false}, {4, 99, true}, {4, 104, true}, {4, 105, false}};
  for (const Case& c : cases) {
    skin_test::TestView view;
    QorPanel top(&view, 0);
    top.PluginRect = mfc::CRect(0, 0, 200, 100);
    auto* left = new QorControl();
    left->Create(0, mfc::CRect(0, 0, 100, 0), DockStyles::Left, qor_skin::kStyleDefault);
    top.Insert(left, nullptr);
    auto* s = new qor_skin::QorSplitter();
    s->Create(0, mfc::CRect(0, 0, c.width, 0), DockStyles::Left, qor_skin::kStyleDefault);
    top.Insert(s, nullptr);
    EXPECT_EQ(top.HitTestSplitter(mfc::CPoint(c.x, 50)) == s, c.hit) << c.width << " at " << c.x;
  }

  auto* s = Add(new qor_skin::QorSplitter(), DockStyles::Left, 1);  // at x = 100
  Mouse(win::WM_MOUSEMOVE, 10, 10);
  ASSERT_EQ(Context()->hovered, a_);
  Mouse(win::WM_MOUSEMOVE, 101, 10);
  EXPECT_EQ(a_->leaves, 1);
  EXPECT_EQ(Context()->hovered, nullptr);
  EXPECT_EQ(win::GetCursor(), win::LoadCursor(win::IDC_SIZEWE));
  Mouse(win::WM_LBUTTONDOWN, 101, 10, win::MK_LBUTTON);
  EXPECT_EQ(Context()->captured, s);
  Mouse(win::WM_LBUTTONUP, 101, 10);
  EXPECT_EQ(CallsOf(s).size(), 2u);  // Capture, Release

  s->RemoveStyle(qor_skin::kStyleEnabled);  // a disabled splitter swallows the event
  Mouse(win::WM_LBUTTONDOWN, 101, 10, win::MK_LBUTTON);
  EXPECT_EQ(Context()->captured, nullptr);
  EXPECT_TRUE(b_->events.empty() || b_->events.back() != "2@101,10");
}

TEST_F(PanelMouseTest, TheWheelGoesByTheCursorToEveryEnabledChild) {
  auto* panel = Add(new QorPanel(), DockStyles::Fill, 0);
  auto* inside = Add(new Probe(), DockStyles::Fill, 0, panel);
  a_->consume = true;  // not a panel or scroll bar: its answer is ignored
  Mouse(win::WM_MOUSEWHEEL, 150, 50, 0, 120);
  EXPECT_EQ(a_->events.size(), 1u);
  EXPECT_EQ(b_->events.size(), 1u);
  EXPECT_EQ(inside->events.size(), 1u);
  // A panel that takes the wheel ends the routing.
  Add(new WheelTaker(), DockStyles::None, 10);
  auto* after = Add(new Probe(), DockStyles::None, 10);
  Mouse(win::WM_MOUSEWHEEL, 150, 50, 0, 120);
  EXPECT_TRUE(after->events.empty());
  EXPECT_EQ(inside->events.size(), 2u);
  // A cursor outside the view: nobody gets it.
  win::SetCursorPos(5000, 5000);
  const _DMouseEvent wheel{10, 10, qor_skin::kMouseWheel, 120, 0, 0, 0};
  EXPECT_FALSE(top_->OnMouseEvent(&wheel));
  EXPECT_EQ(a_->events.size(), 2u);
}

TEST_F(PanelMouseTest, KeysGoToTheFirstChildThatTakesThem) {
  b_->take_keys = true;
  auto* c = Add(new Probe(), DockStyles::Fill, 0);
  const _DKeyEvent key{0x41};
  EXPECT_TRUE(top_->OnKeyEvent(&key));
  EXPECT_EQ(a_->keys.size(), 1u);
  EXPECT_EQ(b_->keys.size(), 1u);
  EXPECT_TRUE(c->keys.empty());
}

}  // namespace
