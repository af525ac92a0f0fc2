// Message boxes, clipboard, cursors and popup menus as tests answer and read them.
#include "platform/win/clipboard.h"
#include "platform/win/cursor.h"
#include "platform/win/message_box.h"
#include "platform/win/popup_menu.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/win/debug_output.h"

namespace {

// Covers both ways a box is answered: by the hook, whose return value becomes the result, and
// without a hook by the default button that the type selects.
TEST(Hooks, MessageBoxesAreAnsweredByTheHookOrTheDefaultButton) {
  std::vector<qor_platform::MessageBoxCall> calls;
  qor_platform::SetMessageBoxHook([&](const qor_platform::MessageBoxCall& c) {
    calls.push_back(c);
    return win::IDNO;
  });
  EXPECT_EQ(win::MessageBox("Quit?", "qor", win::MB_YESNO | win::MB_ICONQUESTION), win::IDNO);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "Quit?");
  EXPECT_EQ(calls[0].type, win::MB_YESNO | win::MB_ICONQUESTION);
  // Removed here because it refers to the local list, and because the cases below need the box to
  // answer by itself.
  qor_platform::SetMessageBoxHook(nullptr);

  struct Case {
    uint32_t type;
    int answer;
  } cases[] = {{win::MB_OK, win::IDOK},
               {win::MB_YESNO, win::IDYES},
               {win::MB_YESNO | win::MB_DEFBUTTON2, win::IDNO},
               {win::MB_YESNOCANCEL | win::MB_DEFBUTTON3, win::IDCANCEL},
               {win::MB_RETRYCANCEL, win::IDRETRY}};
  qor_platform::DebugOutputCapture debug;
  for (const Case& c : cases) EXPECT_EQ(win::MessageBox("t", "c", c.type), c.answer) << c.type;
  // Without a hook the box goes to the debug output as caption, colon and text. Only the first
  // five characters are compared, since five boxes were written.
  EXPECT_EQ(debug.Text().substr(0, 5), "c: t\n");
}

TEST(Hooks, ClipboardIsOpenedByOneThreadAndConvertsText) {
  ASSERT_TRUE(win::OpenClipboard());
  EXPECT_TRUE(win::EmptyClipboard());
  EXPECT_TRUE(win::SetClipboardData(win::CF_TEXT, "600000 \xD6\xD0"));
  // Starts as true, so the false below shows that the second thread was really refused.
  bool other = true;
  std::thread([&] { other = win::OpenClipboard(); }).join();
  EXPECT_FALSE(other);
  std::optional<std::string> wide = win::GetClipboardData(win::CF_UNICODETEXT);
  ASSERT_TRUE(wide);
  // The text was set as GBK and is read back as UTF-16: 8 units of 2 bytes make 16, with no
  // terminating zero. The length is given because the zero bytes inside would otherwise cut the
  // string short.
  EXPECT_EQ(*wide, std::string(reinterpret_cast<const char*>(u"600000 \u4E2D"), 16));
  EXPECT_TRUE(win::CloseClipboard());
  EXPECT_FALSE(win::GetClipboardData(win::CF_TEXT));  // closed
  // Asking for a format works on a closed clipboard, while reading and setting data do not.
  EXPECT_TRUE(win::IsClipboardFormatAvailable(win::CF_UNICODETEXT));
  EXPECT_FALSE(win::SetClipboardData(win::CF_TEXT, "x"));
}

TEST(Hooks, CursorsAreRecorded) {
  win::HCURSOR wait = win::LoadCursor(win::IDC_WAIT);
  EXPECT_EQ(win::LoadCursor(1), 0u);
  win::HCURSOR before = win::SetCursor(wait);
  EXPECT_EQ(win::GetCursor(), wait);
  // SetCursor returns the cursor it replaces, so this both checks the earlier set and puts the old
  // cursor back.
  EXPECT_EQ(win::SetCursor(before), wait);
  // ShowCursor returns a running count, not a state: hiding takes it from 0 to -1 and showing
  // brings it back to 0.
  EXPECT_EQ(win::ShowCursor(false), -1);
  EXPECT_EQ(win::ShowCursor(true), 0);
  int x = 0, y = 0;
  EXPECT_TRUE(win::SetCursorPos(120, -4));
  EXPECT_TRUE(win::GetCursorPos(&x, &y));
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, -4);
}

TEST(Hooks, PopupMenusAreChosenByTheHook) {
  win::HMENU sub = win::CreatePopupMenu();
  // The submenu is built first because its handle is what the MF_POPUP entry carries in place of a
  // command id.
  ASSERT_TRUE(win::AppendMenu(sub, win::MF_STRING, 21, "K\xCF\xDF"));
  win::HMENU menu = win::CreatePopupMenu();
  ASSERT_TRUE(win::AppendMenu(menu, win::MF_STRING, 10, "Open"));
  ASSERT_TRUE(win::AppendMenu(menu, win::MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(win::AppendMenu(menu, win::MF_GRAYED, 11, "Close"));
  ASSERT_TRUE(win::AppendMenu(menu, win::MF_POPUP, sub, "Views"));
  // 999 is not the handle of a menu, so the entry is refused and the menu keeps its four items.
  EXPECT_FALSE(win::AppendMenu(menu, win::MF_POPUP, 999, "none"));

  EXPECT_EQ(win::TrackPopupMenu(menu, win::TPM_RETURNCMD, 5, 6), 0u);  // no hook: dismissed
  uintptr_t pick = 0;
  qor_platform::PopupMenuCall seen{};
  // The hook reads pick by reference, so the loop below changes its answer without setting a new
  // hook.
  qor_platform::SetPopupMenuHook([&](const qor_platform::PopupMenuCall& c) {
    seen = c;
    return pick;
  });
  struct Case {
    uintptr_t pick, result;
  } cases[] = {{10, 10}, {21, 21}, {11, 0}, {77, 0}, {0, 0}};
  for (const Case& c : cases) {
    pick = c.pick;
    EXPECT_EQ(win::TrackPopupMenu(menu, win::TPM_RETURNCMD, 5, 6), c.result) << c.pick;
  }
  EXPECT_EQ(seen.menu, menu);
  EXPECT_EQ(seen.x, 5);
  std::vector<qor_platform::MenuItem> items = qor_platform::GetMenuItems(menu);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[3].text, "Views");
  // The hook refers to locals of this test and must be gone before they are.
  qor_platform::SetPopupMenuHook(nullptr);
  EXPECT_TRUE(win::DestroyMenu(menu));
  EXPECT_TRUE(qor_platform::GetMenuItems(sub).empty());  // destroyed with it
  // Destroying the parent took the submenu along, so its handle is no longer valid.
  EXPECT_FALSE(win::DestroyMenu(sub));
}

}  // namespace
