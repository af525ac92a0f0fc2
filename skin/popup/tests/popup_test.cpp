// The tooltip window and the menu button through the test host: the tip's
// size and look, items stepping and popping up through the popup-menu
// hook, item commands reaching objects of the tree by relative paths, and
// the tip shown after the pointer rested.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/object_manager.h"  // before the control classes: it declares __dso_handle
#include "platform/gdi/bitmap.h"
#include "platform/gdi/window_surface.h"
#include "platform/win/cursor.h"
#include "platform/win/popup_menu.h"
#include "skin/list/tests/view_harness.h"
#include "skin/popup/qor_menu_button.h"
#include "skin/popup/qor_tooltip.h"

namespace {

using qor_skin::QorMenuButton;
using qor_skin::QorMenuItem;
using skin_test::ControlCall;
using skin_test::TreeObject;

// An object of the tree that counts the calls of its method "Run".
class Runner : public TreeObject {
 public:
  void Run(int, qor_value::Value*, qor_value::Value* result) {
    ++runs;
    if (result) *result = 1;
  }
  const obj_system::Func_Map* GetInvokeMap() override;
  int runs = 0;
};

// clang-format off
inline const obj_system::Func_Info kRunnerMethods[] = {
    {1, qor_value::kInt, 1, "Run", "", "", "运行", 0, obj_system::kHandler<&Runner::Run>},
};
// clang-format on
const obj_system::Func_Map* Runner::GetInvokeMap() {
  // Static, so the returned pointer stays valid after the call.
  static const obj_system::Func_Map map{0, kRunnerMethods, 1};
  return &map;
}

// Synchronous, so the runner's count can be checked right after the tap. The default empty
// application has to work like "@".
QorMenuItem Item(const char* text, const char* path, const char* application = "") {
  QorMenuItem item;
  item.text = text;
  item.command.application = application;
  item.command.path = path;
  item.command.function = "Run";
  item.command.synchronous = true;
  return item;
}

using ::QorToolTip;

class PopupTest : public skin_test::ViewHarness {
 protected:
  PopupTest() : ViewHarness(200, 100) {
    // Both nodes are called "D", so a path resolved from the wrong base raises the wrong runner's
    // count instead of going unnoticed.
    EXPECT_TRUE(Tree()->AddNode(&host_, &sibling_, "D"));   // TestHost\D
    EXPECT_TRUE(Tree()->AddNode(&drawing_, &child_, "D"));  // TestHost\view\D
  }
  // The hook is global and the tests' hooks capture locals by reference, so none may outlive its
  // test.
  ~PopupTest() override { qor_platform::SetPopupMenuHook({}); }

  // A 100 x 20 menu button at (10, 10): its drop-down area is x 94 .. 108.
  QorMenuButton* AddButton(int width = 100) {
    auto* button = new QorMenuButton();
    button->Create(0, mfc::CRect(10, 10, 10 + width, 30), qor_skin::DockStyles::None,
                   qor_skin::kStyleDefault);
    top_->Insert(button, nullptr);
    Paint();  // the drawing places the drop-down area
    return button;
  }
  // A click well apart in time from the one before: never a double click.
  void Tap(int x, int y) {
    Advance(1000);
    Click(x, y);
  }
  // A shorter list comes back whole, since stepping back two from its end would leave the vector.
  std::vector<int> LastTwo(const QorMenuButton* b) const {
    const std::vector<int> all = ViewCommandsOf(b);
    return all.size() < 2 ? all : std::vector<int>(all.end() - 2, all.end());
  }
  // The lParams of the MenuItem commands, one for each item run, in order.
  std::vector<int> Commands14(const QorMenuButton* b) const {
    std::vector<int> out;
    for (const ControlCall& call : ViewCallsOf(b))
      if (call.command == 14) out.push_back(call.lparam);
    return out;
  }

  Runner sibling_, child_;
};

// The longer line, "cdef", is 4 x 6 = 24 wide and two lines are 2 x 12 = 24 high; the margins add
// 10 and 6.
TEST_F(PopupTest, TheTipMeasuresItsLinesWithoutEmptyOnes) {
  QorToolTip tip;
  int size[2] = {0, 0};
  tip.SetTipText("ab\r\ncdef");
  ASSERT_TRUE(tip.CalcSize(size));  // "Qor Test" draws 6 x 12 boxes
  EXPECT_EQ(size[0], 10 + 24);
  EXPECT_EQ(size[1], 6 + 24);
  // Empty lines add no height, so the result is the same.
  tip.SetTipText("ab\r\n\r\n\ncdef\n");
  ASSERT_TRUE(tip.CalcSize(size));
  EXPECT_EQ(size[1], 6 + 24);
  // 4,095 bytes is the longest text accepted; one more is refused.
  tip.SetTipText(mfc::CString(std::string(4095, 'x').c_str()));
  EXPECT_TRUE(tip.CalcSize(size));
  tip.SetTipText(mfc::CString(std::string(4096, 'x').c_str()));
  EXPECT_FALSE(tip.CalcSize(size));
}

TEST_F(PopupTest, TheTipAppearsAfterTheDelayBesideTheCursorAndPaintsItsFrame) {
  QorMenuButton* button = AddButton();
  Mouse(win::WM_MOUSEMOVE, 30, 20);
  // Longer than the delay of 500 ms, so it is the missing text that keeps the tip hidden, not the
  // timer.
  Advance(600);
  EXPECT_FALSE(button->ToolTip().IsWindowVisible());  // no text: never shown
  EXPECT_EQ(button->ShowTip(0, 0), 0);

  button->ToolTip().SetTipText("ab\r\ncdef");
  // This move starts the wait again: 480 ms falls short of the 500, and 40 more pass it.
  Mouse(win::WM_MOUSEMOVE, 31, 20);
  Advance(480);
  EXPECT_FALSE(button->ToolTip().IsWindowVisible());
  Advance(40);
  ASSERT_TRUE(button->ToolTip().IsWindowVisible());
  int x = 0, y = 0;
  win::GetCursorPos(&x, &y);
  win::RECT r{};
  win::GetWindowRect(button->ToolTip().GetSafeHwnd(), &r);
  // The tip stands 12 right of and 16 below the cursor; 34 x 30 is the size the first test works
  // out for this text.
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right - r.left, r.bottom - r.top}),
            (std::vector<int>{x + 12, y + 16, 34, 30}));

  // The window has to be painted before its pixels are copied.
  button->ToolTip().Invalidate(win::FALSE);
  Pump();
  gdi::Bitmap pixels(0, 0);
  ASSERT_TRUE(qor_platform::CopyWindowPixels(button->ToolTip().GetSafeHwnd(), &pixels));
  // Pixels are 0x00RRGGBB words.
  EXPECT_EQ(pixels.GetPixel(0, 0) & 0xFFFFFF, 0xFFFF00u);  // the yellow frame
  // The last pixel of the 34 x 30 window, so the frame closes at the bottom right. FrameColor
  // 0x0000FFFF holds red in its low byte and therefore reads 0xFFFF00 here.
  EXPECT_EQ(pixels.GetPixel(33, 29) & 0xFFFFFF, 0xFFFF00u);
  // x 2 lies between the frame and the text, which starts at x 5.
  EXPECT_EQ(pixels.GetPixel(2, 20) & 0xFFFFFF, 0x000000u);  // the background
  int white = 0;                                            // the text
  // The 24 x 24 pixels inside the margins, where the lines are drawn. Counting white ones avoids
  // depending on exact glyph shapes.
  for (int y = 3; y < 27; ++y)
    for (int x = 5; x < 29; ++x) white += (pixels.GetPixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(white, 20);

  Mouse(win::WM_MOUSEMOVE, 150, 80);  // the pointer leaves
  EXPECT_FALSE(button->ToolTip().IsWindowVisible());
}

TEST_F(PopupTest, WithoutItemsTheButtonSaysEmptyAndRunsNothing) {
  QorMenuButton* button = AddButton();
  EXPECT_EQ(std::string(button->Text.GetString()), "空");
  // x 30 hits the main part, x 100 the drop-down area.
  Tap(30, 20);
  EXPECT_TRUE(Commands14(button).empty());
  EXPECT_EQ(LastTwo(button), (std::vector<int>{3, 2}));
  int menus = 0;
  // The hook answers in place of a user; 0 stands for a menu closed without a choice. The menu is
  // still tracked when it has no entries.
  qor_platform::SetPopupMenuHook([&menus](const qor_platform::PopupMenuCall& call) -> uintptr_t {
    ++menus;
    EXPECT_TRUE(qor_platform::GetMenuItems(call.menu).empty());
    return 0;
  });
  Tap(100, 20);
  EXPECT_EQ(menus, 1);
  EXPECT_TRUE(Commands14(button).empty());
}

TEST_F(PopupTest, TheMainPartStepsOverSeparatorsAndRunsTheItemsByTheirPaths) {
  QorMenuButton* button = AddButton();
  button->Items = {Item("A", "..\\D"), Item("-", ""), Item("B", ".\\D", "@")};
  // From index 0 the step passes the separator at 1 and lands on 2. ".\D" is taken from
  // "TestHost\view", so the child runs.
  Tap(30, 20);
  EXPECT_EQ(button->CurrentIndex, 2);  // B: TestHost\view\D
  EXPECT_EQ(child_.runs, 1);
  // Index 2 wraps round to 0, whose "..\D" starts from the parent and reaches the sibling.
  Tap(30, 20);
  EXPECT_EQ(button->CurrentIndex, 0);  // A: TestHost\D
  EXPECT_EQ(sibling_.runs, 1);
  EXPECT_EQ(Commands14(button), (std::vector<int>{1, 1}));
  // Text follows CurrentIndex only when the button is drawn.
  Paint();
  EXPECT_EQ(std::string(button->Text.GetString()), "A");

  // The counts stay at 1 and 2 from the taps before, yet the click itself is still reported.
  button->Items = {Item("A", "..\\D")};  // one item: nothing to step to
  Tap(30, 20);
  EXPECT_EQ(sibling_.runs, 1);
  EXPECT_EQ(Commands14(button).size(), 2u);
  EXPECT_EQ(LastTwo(button), (std::vector<int>{3, 2}));
}

TEST_F(PopupTest, TheDropDownTracksTheMenuBelowTheButton) {
  QorMenuButton* button = AddButton();
  button->Items = {Item("A", "..\\D"), Item("-", ""), Item("B", ".\\D")};
  button->Items[0].checked = true;
  button->Items[2].enabled = false;
  std::vector<qor_platform::MenuItem> shown;
  qor_platform::PopupMenuCall where{};
  // Keeps the menu's entries and position for the checks below, then returns 100, the id of item
  // 0, as if the user had picked "A".
  qor_platform::SetPopupMenuHook([&](const qor_platform::PopupMenuCall& call) -> uintptr_t {
    shown = qor_platform::GetMenuItems(call.menu);
    where = call;
    return 100;
  });
  Tap(100, 20);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "A");
  EXPECT_TRUE(shown[0].flags & win::MF_CHECKED);
  EXPECT_TRUE(shown[1].flags & win::MF_SEPARATOR);
  EXPECT_TRUE(shown[2].flags & win::MF_DISABLED);
  // The separator used up 101, so the third entry has 102.
  EXPECT_EQ(shown[2].id, 102u);
  // The menu opens at the button's bottom left corner, (10, 30) in the client area.
  win::POINT corner{10, 30};
  win::ClientToScreen(window_, &corner);
  EXPECT_EQ((std::vector<int>{where.x, where.y}), (std::vector<int>{corner.x, corner.y}));
  // Choosing the item that is already current still runs it.
  EXPECT_EQ(button->CurrentIndex, 0);
  EXPECT_EQ(sibling_.runs, 1);
  EXPECT_EQ(Commands14(button), (std::vector<int>{1}));
  const std::vector<int> all = ViewCommandsOf(button);
  ASSERT_GE(all.size(), 3u);
  // The item's report, 14, comes before what the release itself sends.
  EXPECT_EQ(std::vector<int>(all.end() - 3, all.end()), (std::vector<int>{14, 3, 2}));
}

TEST_F(PopupTest, ANarrowButtonIsAllDropDown) {
  QorMenuButton* button = AddButton(15);
  // 15 pixels from x 10 to 25 deflate to 11 to 24; that width of 13 is under 16, so the area takes
  // everything.
  EXPECT_EQ(button->DropDownRect(), mfc::CRect(11, 11, 24, 29));
  button->Items = {Item("A", "..\\D"), Item("B", "..\\D")};
  int menus = 0;
  qor_platform::SetPopupMenuHook(
      [&menus](const qor_platform::PopupMenuCall&) -> uintptr_t { return ++menus, 0; });
  // On the 100-pixel button x 12 would be the main part and would step to "B"; here it opens the
  // menu, and the hook's 0 runs nothing.
  Tap(12, 20);
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(sibling_.runs, 0);
}

}  // namespace
