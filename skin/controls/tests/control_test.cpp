// The control base: properties and their hooks, identity along the class
// chain, capture, and the commands to the view and its container in the
// real object tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_harness.h"
#include "platform/gdi/call_log.h"
#include "skin/controls/qor_button.h"
#include "skin/controls/qor_control.h"
#include "skin/controls/qor_head_ctrl.h"
#include "skin/controls/qor_panel.h"
#include "skin/controls/qor_splitter.h"
#include "skin/controls/qor_tab.h"
#include "skin/controls/qor_title.h"

namespace {

using qor_skin::QorControl;
using qor_skin::QorPanel;

// Counts its hooks.
class Counting : public QorControl {
 public:
  // Does not call the base version, so the style tests see just the count.
  void OnStyleChanged() override { ++style_changes; }
  // Counts first and then runs the real layout, so the geometry checks still see true results.
  void UpdateLayout() override {
    ++layouts;
    QorControl::UpdateLayout();
  }
  int style_changes = 0;
  int layouts = 0;
};

// Hiding a control must not lose the rectangle it was given. ControlRect keeps (10, 5, 40, 25)
// while PaintRect, Location and Size all read empty, and showing the control again makes it draw
// as before.
TEST(ControlProperties, AnInvisibleControlKeepsItsGeometryButTakesNoRoom) {
  skin_test::TestView view;
  QorPanel panel(&view, 0);
  panel.PluginRect = mfc::CRect(0, 0, 100, 50);
  auto* c = new QorControl();
  c->Create(1, mfc::CRect(10, 5, 40, 25), qor_skin::DockStyles::None, qor_skin::kStyleDefault);
  panel.Insert(c, nullptr);
  panel.RecalcLayout();
  EXPECT_EQ(c->Location.Get(), mfc::CPoint(10, 5));
  c->Visible = false;
  panel.RecalcLayout();
  EXPECT_TRUE(c->PaintRect.Get().IsRectEmpty());
  EXPECT_EQ(c->Location.Get(), mfc::CPoint(0, 0));
  EXPECT_EQ(c->Size.Get(), mfc::CSize(0, 0));
  EXPECT_EQ(c->ControlRect.Get(), mfc::CRect(10, 5, 40, 25));

  mfc::CBitmap bitmap;
  bitmap.CreateBitmap(8, 8, 1, 32, nullptr);
  mfc::CDC target;
  target.CreateCompatibleDC(nullptr);
  target.SelectObject(&bitmap);
  // The drawing goes to this 100 by 50 memory DC, and the log is attached to its handle. The 8 by
  // 8 bitmap behind the target DC just gives it something to be built on.
  qor_skin::CMemoDC dc(&target, 100, 50, 0x00FFFFFF);
  auto log = std::make_shared<qor_platform::CallLog>();
  qor_platform::SetDcCallLog(dc.m_hDC, log);
  c->BackColor = 0x000000FF;
  c->OnDraw(&dc);
  // An empty log means that OnDraw made no recorded call at all for the hidden control, not even
  // for its background.
  EXPECT_EQ(log->Text(), "");
  c->Visible = true;
  panel.RecalcLayout();
  c->OnDraw(&dc);
  EXPECT_NE(log->Text(), "");
  // The log is detached while the DC still exists, since the handle names the DC.
  qor_platform::SetDcCallLog(dc.m_hDC, nullptr);
}

// The control stands alone, without parent or context, so the two counters show just what its own
// setters trigger. The counts run on from step to step, so a new step in the middle shifts the
// numbers below it.
TEST(ControlProperties, AccessorsAndTheirHooks) {
  Counting c;
  // The name can be set once; a later write is dropped without an error.
  c.Name = "first";
  c.Name = "second";
  EXPECT_EQ(c.Name.Get(), "first");

  // Writing the value a control already has causes no layout, which is why the count stays at 0
  // here and rises with the changed right edge below.
  c.ControlRect = mfc::CRect(0, 0, 100, 100);  // the constructor's rectangle
  EXPECT_EQ(c.layouts, 0);
  c.ControlRect = mfc::CRect(0, 0, 50, 100);
  EXPECT_EQ(c.layouts, 1);

  c.SetStyle(c.GetStyle());
  EXPECT_EQ(c.style_changes, 0);
  EXPECT_EQ(c.layouts, 1);
  // The control is visible already, yet the setter clears the flag and sets it again. That costs
  // two style changes and two layouts, taking the counts from 0 to 2 and from 1 to 3.
  c.Visible = true;  // off, then on again
  EXPECT_EQ(c.style_changes, 2);
  EXPECT_EQ(c.layouts, 3);
  // Adding and removing the border are one style change and one layout each, which brings the
  // counts to 4 and 5.
  c.AddStyle(qor_skin::kStyleBorder);
  c.RemoveStyle(qor_skin::kStyleBorder);
  EXPECT_EQ(c.style_changes, 4);

  c.PixelMode = true;  // unchanged
  EXPECT_EQ(c.layouts, 5);
  c.PixelMode = false;
  EXPECT_EQ(c.layouts, 6);
  EXPECT_FALSE(c.PixelMode);

  // One write sets both border colours, overwriting whatever the two had.
  c.BorderColor = 0x00123456;
  EXPECT_EQ(c.BorderColorLT, 0x00123456u);
  EXPECT_EQ(c.BorderColorRB, 0x00123456u);
  // Setting the size keeps the top left corner, and setting the location keeps the size: 7 by 8
  // moved to (3, 4) ends at (10, 12).
  c.Size = mfc::CSize(7, 8);
  EXPECT_EQ(c.ControlRect.Get(), mfc::CRect(0, 0, 7, 8));
  c.Location = mfc::CPoint(3, 4);
  EXPECT_EQ(c.ControlRect.Get(), mfc::CRect(3, 4, 10, 12));
  c.PaintRect = mfc::CRect(1, 1, 2, 2);  // read-only: ignored
  EXPECT_EQ(c.PaintRect.Get(), mfc::CRect(0, 0, 0, 0));

  // Without a context there is no auto-layout to switch on.
  c.AutoLayout = true;
  EXPECT_FALSE(c.AutoLayout);

  // One property assigned from another passes the value.
  Counting d;
  d.ControlRect = c.ControlRect;
  EXPECT_EQ(d.ControlRect.Get(), mfc::CRect(3, 4, 10, 12));

  // A property without an owner reads zero and ignores writes.
  qor_skin::QorProperty<QorControl, int> unbound(nullptr, nullptr);
  unbound = 5;
  EXPECT_EQ(unbound.Get(), 0);
}

// Names are compared exactly, with case, against the class itself and its bases. QorHeadCtrl is a
// QorPanel and a QorControl, QorSortTitle is a QorTitle and a QorControl but no panel. A shared
// prefix does not count, so a QorTabCtrl is no QorTab, and a null name matches nothing.
TEST(ControlIdentity, IsObjectFollowsTheClassChainExactly) {
  qor_skin::QorSortTitle title;
  qor_skin::QorHeadCtrl header;
  qor_skin::QorTabCtrl tabs;
  struct Case {
    QorControl* control;
    const char* name;
    bool is;
  };
  const Case cases[] = {
      {&title, "QorSortTitle", true}, {&title, "QorTitle", true},    {&title, "QorControl", true},
      {&title, "QorPanel", false},    {&title, "qorcontrol", false}, {&title, "QORTITLE", false},
      {&header, "QorHeadCtrl", true}, {&header, "QorPanel", true},   {&header, "QorControl", true},
      {&tabs, "QorTabCtrl", true},    {&tabs, "QorTab", false},      {&header, nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.control->IsObject(c.name), c.is)
        << c.control->class_name() << " " << (c.name ? c.name : "null");
  // The overload with an argument is static and needs no object; the one without reports the class
  // of the object it is called on.
  EXPECT_STREQ(qor_skin::QorSplitter::class_name(0), "QorSplitter");
  // The base object names the direct base, one step up the chain, and for QorControl, the root, it
  // is null.
  EXPECT_STREQ(title.GetBaseObject()->class_name(), "QorTitle");
  EXPECT_EQ(QorControl().GetBaseObject(), nullptr);
  // CreateBaseObject makes a separate object that the caller has to delete, hence the unique_ptr.
  // It is not attached to any plugin.
  std::unique_ptr<QorControl> base(header.CreateBaseObject());
  EXPECT_STREQ(base->class_name(), "QorPanel");
  EXPECT_EQ(base->GetPlugin(), nullptr);
}

// The id can be kept longer than the pointer: after the delete, looking it up gives null instead
// of a dangling address. Zero is no control's id here.
TEST(ControlIdentity, IdsNameLiveControlsOnly) {
  auto* c = new QorControl();
  const qor_platform::HandleId id = c->ControlId();
  EXPECT_NE(id, 0u);
  EXPECT_EQ(QorControl::FromId(id), c);
  delete c;
  EXPECT_EQ(QorControl::FromId(id), nullptr);
}

// Without a view SendCommand returns false and both plugin lookups give null. The top panel is
// still found, because that search needs just the parents.
TEST(ControlCommands, WithoutAViewNothingIsSent) {
  QorPanel top;  // no view
  auto* c = new qor_skin::QorButton();
  top.Insert(c, nullptr);
  EXPECT_FALSE(c->SendCommand(qor_skin::ControlCommands::Click, 0, 0));
  EXPECT_EQ(c->GetPluginView(), nullptr);
  EXPECT_EQ(c->GetPlugin(), nullptr);
  EXPECT_EQ(c->GetTopPanel(), &top);
  c->RedrawPlugin();  // nothing to reach, nothing happens
  c->SetCapture(c);   // no context to record it
}

class ControlTreeTest : public skin_test::ControlHarness {};

// The control sits two panels deep, so the command has to climb through inner to top_ and from
// there to the view. It arrives once and unchanged, and carries the sender's id, which FromId
// turns back into the control.
TEST_F(ControlTreeTest, CommandsReachTheViewAndItsContainerById) {
  auto* inner = new QorPanel();
  top_->Insert(inner, nullptr);
  auto* c = new QorControl();
  inner->Insert(c, nullptr);

  // The cast turns the view into the interface type that GetPlugin returns, so that the comparison
  // is between like pointers.
  EXPECT_EQ(c->GetPlugin(), static_cast<IQorPlugin*>(&view_));
  EXPECT_EQ(c->GetTopPanel(), top_.get());
  EXPECT_EQ(c->GetPluginView(), window_);

  EXPECT_TRUE(c->SendCommand(qor_skin::ControlCommands::SortColumn, 3, -1));
  ASSERT_EQ(view_.calls.size(), 1u);
  EXPECT_EQ(view_.calls[0].control, c->ControlId());
  EXPECT_EQ(view_.calls[0].command, 12);
  EXPECT_EQ(view_.calls[0].wparam, 3);
  EXPECT_EQ(view_.calls[0].lparam, -1);
  EXPECT_EQ(QorControl::FromId(view_.calls[0].control), c);

  // The redraw is asked for on a nested control, but the host receives the id of the top panel's
  // plugin, which must be registered as an object in the handle table.
  c->RedrawPlugin();
  ASSERT_EQ(host_.redraws.size(), 1u);
  EXPECT_NE(top_->PluginId(), 0u);
  EXPECT_EQ(host_.redraws[0], top_->PluginId());
  EXPECT_TRUE(qor_platform::HandleTable::Instance().Contains(top_->PluginId(),
                                                             qor_platform::HandleKind::kObject));

  // Capture is recorded for controls, never for panels.
  c->SetCapture(inner);
  c->SetCapture(c);
  EXPECT_EQ(skin_test::ContextOf(top_.get())->captured, c);
  c->ReleaseCapture();
  EXPECT_EQ(skin_test::ContextOf(top_.get())->captured, nullptr);
}

// PluginRect is in the container's client coordinates, while the controls inside count from (0,
// 0). The top panel therefore gets a rectangle of the same size at the origin, 230 - 30 by 120 -
// 20, and a child reads the same PluginRect as its top panel.
TEST_F(ControlTreeTest, PluginRectPlacesTheViewInItsContainer) {
  top_->PluginRect = mfc::CRect(30, 20, 230, 120);
  EXPECT_EQ(top_->ControlRect.Get(), mfc::CRect(0, 0, 200, 100));
  EXPECT_EQ(top_->PaintRect.Get(), mfc::CRect(0, 0, 200, 100));
  auto* c = new QorControl();
  top_->Insert(c, nullptr);
  EXPECT_EQ(c->PluginRect.Get(), mfc::CRect(30, 20, 230, 120));
  mfc::CPoint p(5, 6);
  // Both conversions change the point in place. Paint point (5, 6) plus the offset (30, 20) is
  // client point (35, 26), which then goes to screen coordinates; ScreenToPaint undoes both steps.
  c->PaintToScreen(p);
  mfc::CPoint client(35, 26);
  win::ClientToScreen(window_, &client);
  EXPECT_EQ(p, client);
  c->ScreenToPaint(p);
  EXPECT_EQ(p, mfc::CPoint(5, 6));
}

TEST_F(ControlTreeTest, AViewPathWithoutAContainerReachesNothing) {
  // The view is taken out of the tree and added again with a null parent, so the path above it
  // holds no container. Lookups and redraws that go through the container then end in nothing,
  // while SendCommand reaches the view directly.
  Tree()->DelNode(&view_);
  ASSERT_TRUE(Tree()->AddNode(static_cast<IQorObject*>(nullptr), &view_, "lonely"));
  auto* c = new QorControl();
  top_->Insert(c, nullptr);
  EXPECT_EQ(c->GetPluginView(), nullptr);
  c->RedrawPlugin();
  EXPECT_TRUE(host_.redraws.empty());
  // The view itself is still told.
  EXPECT_TRUE(c->SendCommand(qor_skin::ControlCommands::Click, 0, 0));
  // Takes out the node added by this test, as view_ goes away with the fixture.
  Tree()->DelNode(&view_);
}

}  // namespace
