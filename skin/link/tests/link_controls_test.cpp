// Check boxes and text links in a container: hit testing in insertion
// order, triggers, the check box's width and image, and the kinds drawn.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/object/object_manager.h"  // before the control classes: it declares __dso_handle
#include "platform/gdi/call_log.h"
#include "skin/link/qor_link_controls.h"
#include "skin/list/tests/view_harness.h"

namespace {

using qor_skin::QorCheckBox;
using qor_skin::QorControlContainer;
using qor_skin::QorControlOption;
using qor_skin::QorLinkControls;
using qor_skin::QorTextLink;

constexpr auto kClick = static_cast<QorControlOption::CMDTYPE>(1);
constexpr auto kHover = static_cast<QorControlOption::CMDTYPE>(2);

// A text link that counts what it sends.
class CountingLink : public QorTextLink {
 public:
  // The trigger is kClick, so another action must leave both sent and state as they are.
  CountingLink(mfc::CRect rect, mfc::CString& font, mfc::CString& colour)
      : QorTextLink(nullptr, nullptr, rect, "link", font, font, colour, colour, kClick, 7) {}
  void SendQorCommand() override { ++sent; }
  int sent = 0;
};

// Leaves kind at kOther, so the container passes it over when drawing, and counts commands without
// comparing the action.
class CountingItem : public QorLinkControls {
 public:
  explicit CountingItem(mfc::CRect r) { rect = r; }
  void OnDraw(mfc::CDC*) override { ++drawn; }
  void OnCommand(QorControlOption::CMDTYPE) override { ++commands; }
  int drawn = 0, commands = 0;
};

class LinkControlsTest : public skin_test::ViewHarness {
 protected:
  LinkControlsTest() : ViewHarness(100, 100) {}
  // The container's destructor frees only its list, so the items the tests allocate with new are
  // deleted here, also when an assertion ends a test early.
  ~LinkControlsTest() override { container_.RemoveAll(); }
  mfc::CString font_ = "STD", colour_ = "LINK";
  QorControlContainer container_;
};

TEST_F(LinkControlsTest, APointActsOnTheFirstItemAddedThatHoldsIt) {
  auto* first = new CountingLink(mfc::CRect(0, 0, 50, 20), font_, colour_);
  auto* second = new CountingLink(mfc::CRect(10, 0, 60, 20), font_, colour_);
  container_.AddControls(first);
  container_.AddControls(second);
  // x = 20 lies in both rectangles, 0 to 50 and 10 to 60, so only the order of adding decides.
  container_.OnPoint(mfc::CPoint(20, 10), kClick);
  EXPECT_EQ(first->sent, 1);
  EXPECT_TRUE(first->state);
  EXPECT_EQ(second->sent, 0);
  // x = 55 lies past the first link's right edge, so the second is asked.
  container_.OnPoint(mfc::CPoint(55, 10), kHover);  // another action: nothing
  EXPECT_EQ(second->sent, 0);
  EXPECT_FALSE(second->state);
  container_.OnPoint(mfc::CPoint(55, 10), kClick);
  EXPECT_EQ(second->sent, 1);
}

TEST_F(LinkControlsTest, OtherKindsAreNotDrawnButStillTakeTheirPoints) {
  auto* other = new CountingItem(mfc::CRect(0, 0, 30, 30));
  auto* link = new CountingLink(mfc::CRect(0, 0, 50, 20), font_, colour_);
  container_.AddControls(other);
  container_.AddControls(link);
  mfc::CDC dc;
  dc.CreateCompatibleDC(nullptr);
  container_.OnDraw(&dc);
  EXPECT_EQ(other->drawn, 0);
  // (5, 5) is in both rectangles; the undrawn item was added first and takes the command, leaving
  // nothing for the link.
  container_.OnPoint(mfc::CPoint(5, 5), kClick);
  EXPECT_EQ(other->commands, 1);
  EXPECT_EQ(link->sent, 0);
}

TEST_F(LinkControlsTest, AnEmptyCheckBoxIsItsSixteenPixelImage) {
  auto* box =
      new QorCheckBox(nullptr, nullptr, mfc::CRect(10, 10, 90, 30), "", font_, colour_, kClick, 0);
  auto* labelled =
      new QorCheckBox(nullptr, nullptr, mfc::CRect(10, 40, 90, 60), "ab", font_, colour_, kClick, 0);
  labelled->state = true;
  container_.AddControls(box);
  container_.AddControls(labelled);
  auto log = std::make_shared<qor_platform::CallLog>();
  mfc::CDC dc;
  dc.CreateCompatibleDC(nullptr);
  // The log is attached only around the draw, so creating the device context adds no lines to it,
  // and it is detached before dc goes out of scope.
  qor_platform::SetDcCallLog(dc.GetSafeHdc(), log);
  container_.OnDraw(&dc);
  qor_platform::SetDcCallLog(dc.GetSafeHdc(), nullptr);
  // Without text the box is cut to the image's 16 pixels: 10 + 16 = 26, in place of the 90 it was
  // made with.
  EXPECT_EQ(box->rect, mfc::CRect(10, 10, 26, 30));
  EXPECT_EQ(labelled->rect, mfc::CRect(10, 40, 10 + 12 + 16, 60));  // "Qor Test": 6 pixels a letter
  std::vector<std::string> blits, texts;
  for (const std::string& line : log->Lines()) {
    if (line.rfind("TransparentBlt", 0) == 0) blits.push_back(line);
    if (line.rfind("ExtTextOut", 0) == 0) texts.push_back(line);
  }
  ASSERT_EQ(blits.size(), 2u);
  // The image follows the text: the empty box has it at its left edge, 10, and the labelled one at
  // 10 + 12 = 22.
  EXPECT_NE(blits[0].find("10,10 16x17"), std::string::npos) << blits[0];
  EXPECT_NE(blits[1].find("22,40 16x17"), std::string::npos) << blits[1];
  // An empty label issues no text call, so the single one comes from the labelled box.
  EXPECT_EQ(texts.size(), 1u);
}

}  // namespace
