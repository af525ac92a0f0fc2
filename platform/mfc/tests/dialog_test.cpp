// Modal dialogs from registered templates, driven from inside their loop,
// their controls' input and notifications, and the colour and font dialogs'
// hooks.
#include "platform/mfc/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/font_dialog.h"
#include "platform/mfc/module_state.h"
#include "platform/win/color_dialog.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"

namespace mfc {
namespace {

using qor_platform::DialogItem;

// The two list boxes differ in style only by LBS_NOTIFY, which the input test relies on. The
// registered template points at this array, so it has to live as long as the process.
const DialogItem kItems[] = {
    {1, "Button", "OK", 10, 80, 40, 14, win::BS_DEFPUSHBUTTON},
    {30, "ListBox", "", 10, 10, 60, 60, win::LBS_NOTIFY},
    {31, "ListBox", "", 80, 10, 60, 60, 0},
    {32, "ComboBox", "", 150, 10, 60, 40, win::CBS_DROPDOWNLIST},
    {33, "Button", "Pick", 60, 80, 40, 14, win::BS_PUSHBUTTON},
    {-1, "Static", "label", 150, 60, 40, 10, 0},
};
const qor_platform::DialogTemplate kTemplate = {
    "Test", 220, 100, win::WS_POPUP | win::WS_CAPTION, kItems, sizeof kItems / sizeof kItems[0]};

// The module is found by the address of a function inside it, so the handle is that of the binary
// holding this test.
win::HMODULE ThisModule() {
  return qor_platform::ModuleHandleOf(reinterpret_cast<const void*>(&ThisModule));
}

// Handles what is queued and returns once the queue is empty instead of waiting for more, so a
// hook can use it inside the dialog's own loop.
void Pump() {
  win::MSG m;
  while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
}

class Recorder : public CDialogEx {
 public:
  explicit Recorder(CWnd* parent = nullptr) : CDialogEx(700, parent) {}
  std::vector<std::string> seen;
  CListBox list;
  CComboBox combo;

 protected:
  win::BOOL OnInitDialog() override {
    // The members have no window until they are tied to the template's controls, so this must come
    // before the strings are added.
    list.SubclassDlgItem(30, this);
    combo.SubclassDlgItem(32, this);
    for (const char* text : {"a", "b", "c"}) {
      list.AddString(text);
      combo.AddString(text);
    }
    seen.push_back("init");
    return CDialogEx::OnInitDialog();
  }
  win::BOOL OnCommand(win::WPARAM w, win::LPARAM l) override {
    // Written as "id:code", from the low word with the control's id and the high word with the
    // notification code. It is recorded before the base class acts, so the command that closes the
    // dialog is kept too.
    seen.push_back(std::to_string(win::LOWORD(w)) + ":" + std::to_string(win::HIWORD(w)));
    return CDialogEx::OnCommand(w, l);
  }
};

class DialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A template stays registered for the life of the process: a repeated
    // run finds it there already.
    if (qor_platform::FindDialogTemplate(ThisModule(), 700) != &kTemplate) {
      ASSERT_TRUE(qor_platform::RegisterDialogTemplate(ThisModule(), 700, &kTemplate));
    }
    // The dialogs name their template by number only, so the module to search has to be set before
    // a dialog runs.
    AfxSetResourceHandle(ThisModule());
  }
  // The hook is shared by the whole process and may capture a test's locals by reference, so it
  // must not outlast the test.
  ~DialogTest() override { qor_platform::SetModalDialogHook({}); }
};

TEST_F(DialogTest, TheModuleHandleNamesTheModuleAndTemplatesAreFoundUnderIt) {
  char path[4096];
  ASSERT_GT(win::GetModuleFileName(ThisModule(), path, sizeof path), 0u);
  EXPECT_EQ(std::string(path), qor_platform::GetModulePath(reinterpret_cast<const void*>(&ThisModule)));
  EXPECT_EQ(qor_platform::FindDialogTemplate(ThisModule(), 700), &kTemplate);
  // A number already taken in this module is refused.
  EXPECT_FALSE(qor_platform::RegisterDialogTemplate(ThisModule(), 700, &kTemplate));
  EXPECT_EQ(qor_platform::FindDialogTemplate(ThisModule(), 701), nullptr);
  CDialogEx missing(701);
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(DialogTest, UserInputNotifiesTheDialogAndMessagesDoNot) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", win::WS_POPUP, 0, 0, 50, 50, nullptr, 0));
  Recorder dialog(&owner);
  // The hook runs while DoModal is in its loop, so its checks see the live dialog with its owner
  // disabled.
  qor_platform::SetModalDialogHook([&](win::HWND hwnd) {
    EXPECT_EQ(hwnd, dialog.GetSafeHwnd());
    EXPECT_FALSE(owner.IsWindowEnabled());
    EXPECT_TRUE(dialog.IsWindowVisible());
    win::RECT r{};
    dialog.GetDlgItem(30)->GetWindowRect(&r);
    // A horizontal dialog unit is a quarter of the font's base width. 60 units giving 90 pixels
    // means 1.5 pixels a unit, a base width of 6.
    EXPECT_EQ(r.right - r.left, 90);  // 60 dialog units
    dialog.list.SetCurSel(0);         // no notification
    // The second item of each list box: only the one with LBS_NOTIFY tells.
    for (int id : {30, 31})
      qor_platform::InjectMouse(dialog.GetDlgItem(id)->GetSafeHwnd(), win::WM_LBUTTONDOWN,
                                win::POINT{5, qor_platform::kListItemHeight + 3}, win::MK_LBUTTON);
    // The key below is meant for the combo box, so that needs the focus first. With nothing
    // selected yet, one step down picks entry 0.
    dialog.GetDlgItem(32)->SetFocus();
    qor_platform::InjectKey(hwnd, win::WM_KEYDOWN, win::VK_DOWN);
    win::HWND pick = dialog.GetDlgItem(33)->GetSafeHwnd();
    // A button reports a click after both press and release, so this pair adds the single "33:0".
    qor_platform::InjectMouse(pick, win::WM_LBUTTONDOWN, win::POINT{3, 3}, win::MK_LBUTTON);
    qor_platform::InjectMouse(pick, win::WM_LBUTTONUP, win::POINT{3, 3}, 0);
    // The input is worked off here, so that the checks below see its effect.
    Pump();
    EXPECT_EQ(dialog.list.GetCurSel(), 1);
    EXPECT_EQ(dialog.combo.GetCurSel(), 0);
    CString text;
    dialog.combo.GetLBText(2, text);
    EXPECT_STREQ(text, "c");
    // Entry 5 does not exist. `text` still held "c" from the call before, so this shows that it is
    // emptied.
    dialog.list.GetText(5, text);
    EXPECT_TRUE(text.IsEmpty());
    // This is left for the dialog's own loop, which turns it into the cancel command, seen below
    // as "2:0".
    qor_platform::InjectKey(hwnd, win::WM_KEYDOWN, win::VK_ESCAPE);
  });
  EXPECT_EQ(dialog.DoModal(), win::IDCANCEL);
  // Neither SetCurSel nor the click on list box 31 appears here: the first came from code, the
  // second from a control without LBS_NOTIFY.
  EXPECT_EQ(dialog.seen, (std::vector<std::string>{"init", "30:1", "32:1", "33:0", "2:0"}));
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  owner.DestroyWindow();
}

TEST_F(DialogTest, EnterEndsWithOkAndAQuitRequestCancelsAndStays) {
  Recorder ok;
  qor_platform::SetModalDialogHook(
      [](win::HWND hwnd) { qor_platform::InjectKey(hwnd, win::WM_KEYDOWN, win::VK_RETURN); });
  // Enter presses the default button, which has id 1, the value of IDOK.
  EXPECT_EQ(ok.DoModal(), win::IDOK);

  Recorder quit;
  qor_platform::SetModalDialogHook([](win::HWND) { win::PostQuitMessage(3); });
  EXPECT_EQ(quit.DoModal(), win::IDCANCEL);
  win::MSG m;
  // The dialog ends but leaves the quit message with its code 3 for the loop outside. Taking it
  // out here also keeps it from reaching a later test.
  ASSERT_TRUE(win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE));
  EXPECT_EQ(m.message, win::WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
}

TEST(CommonDialogs, AreCancelledWithoutAHookAndAnsweredByIt) {
  gdi::COLORREF custom[16] = {};
  win::CHOOSECOLOR cc{sizeof cc, nullptr, 0x123456, custom, win::CC_RGBINIT};
  // Without a hook the dialog counts as cancelled, and the colour passed in stays unchanged.
  EXPECT_FALSE(win::ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, 0x123456u);
  std::vector<qor_platform::ChooseColorCall> calls;
  qor_platform::SetChooseColorHook([&](const qor_platform::ChooseColorCall& call) {
    calls.push_back(call);
    return std::optional<gdi::COLORREF>(0xABCDEF);
  });
  EXPECT_TRUE(win::ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, 0xABCDEFu);
  // This replaces the flags, so CC_RGBINIT is gone and the second call starts from 0, although
  // rgbResult still holds 0xABCDEF.
  cc.Flags = win::CC_SOLIDCOLOR;
  EXPECT_TRUE(win::ChooseColor(&cc));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].initial, 0x123456u);
  EXPECT_EQ(calls[1].initial, 0u) << "without CC_RGBINIT";
  // This test has no fixture to clear the hook, and the hook refers to the local `calls`.
  qor_platform::SetChooseColorHook({});

  CFontDialog cancelled;
  EXPECT_EQ(cancelled.DoModal(), win::IDCANCEL);
  qor_platform::SetFontDialogHook([](const qor_platform::FontDialogCall& call) {
    EXPECT_EQ(call.flags, win::CF_SCREENFONTS);
    // The size is in tenths of a point, so 105 is 10.5 points, and GetSize gives it back in the
    // same unit.
    return std::optional<qor_platform::FontDialogAnswer>({"宋体", 105, 700, true});
  });
  CFontDialog chosen(nullptr, win::CF_SCREENFONTS);
  ASSERT_EQ(chosen.DoModal(), win::IDOK);
  EXPECT_STREQ(chosen.GetFaceName(), "宋体");
  EXPECT_EQ(chosen.GetSize(), 105);
  EXPECT_EQ(chosen.GetWeight(), 700);
  EXPECT_TRUE(chosen.IsItalic());
  qor_platform::SetFontDialogHook({});
}

}  // namespace
}  // namespace mfc
