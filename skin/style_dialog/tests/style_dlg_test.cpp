// The style dialog, driven from inside its modal loop through posted and
// sent commands, injected clicks and the desktop hooks, and SetQorStyle's
// reloads after it. Each case runs in a process of its own (the style
// manager and the style list are process-wide).
#include "skin/style_dialog/style_dlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/font_dialog.h"
#include "platform/win/clock.h"
#include "platform/win/color_dialog.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "skin/style/qor_style_mgr.h"
#include "skin/style/tests/style_tree.h"

namespace {

using qor_skin::CStyleDlg;
using qor_skin::QorStyleMgr;

// Three schemes in list order, so combo index 0 is A, 1 is B and 2 is C. A carries the default
// mark, and each scheme has a colour file of its own, so that a save or reload of one can be told
// from the others.
const char kList[] = R"(<?xml version="1.0" encoding="GB2312"?>
<styles>
  <style name="A" default="1" des="甲"><colorfont file="a.xml"/><img file="images.xml"/></style>
  <style name="B" des="乙"><colorfont file="b.xml"/><img file="images.xml"/></style>
  <style name="C" des="丙"><colorfont file="c.xml"/><img file="images.xml"/></style>
</styles>
)";

// Builds a colour file whose first entry, PLUG_BGCOLOR, is the one the dialog shows and edits when
// nothing else has been picked. Values are written as COLORREF, with red in the low byte:
// "0x000000FF" for `second` is pure red, and "0x00102030" is red 0x30, green 0x20, blue 0x10.
std::string ColourFile(const char* first, const char* second) {
  return std::string(R"(<?xml version="1.0" encoding="GB2312"?>
<globals>
  <colors>
    <color name="PLUG_BGCOLOR" value=")") +
         first + R"(" des="背景"/>
    <color name="PLUG_SELCOLOR" value=")" +
         second + R"(" des="选中"/>
    <color name="PLUG_FRAME" value="0x00808080" des="边框"/>
  </colors>
  <fonts>
    <font qorfontname="DEFAULT" height="-12" des="缺省"/>
    <font qorfontname="PLUG_STDFONT" height="-12" des="标准"/>
  </fonts>
</globals>)";
}

// C has an empty colour section but one font. That count differs from the two fonts of A, so a
// font list that still holds two entries proves it was not refilled.
const char kNoColours[] = R"(<?xml version="1.0" encoding="GB2312"?>
<globals><colors/><fonts><font qorfontname="SMALL" height="-9"/></fonts></globals>)";

// Reads what the window really shows. The bitmap holds 0xRRGGBB, so the bytes are swapped into
// COLORREF order: 0x302010 comes back as 0x00102030. The failure value 0xFFFFFFFF can't equal a
// colour made by RGB, whose top byte is zero.
gdi::COLORREF PixelAt(win::HWND hwnd, int x, int y) {
  gdi::Bitmap px(0, 0);
  if (!qor_platform::CopyWindowPixels(hwnd, &px)) return 0xFFFFFFFF;
  uint32_t rgb = px.GetPixel(x, y);
  return gdi::RGB(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                  static_cast<uint8_t>(rgb));
}

// Sent, not posted: the dialog's handler, with any hook it calls, has finished by the time this
// returns, so the effect can be checked on the next line.
win::LRESULT Command(win::HWND dialog, int id, win::WORD code) {
  return win::SendMessage(dialog, win::WM_COMMAND, win::MAKEWPARAM(static_cast<win::WORD>(id), code), 0);
}

// Only posts the change notice, so the switch takes effect once messages are dispatched, by Pump
// or by the dialog's own loop. A failed ASSERT leaves this helper alone, not the calling test.
void SelectScheme(win::HWND dialog, int index) {
  win::HWND combo = win::GetWindow(dialog, win::GW_CHILD);
  while (combo && win::GetWindowLongPtr(combo, win::GWLP_ID) != CStyleDlg::kSchemeCombo)
    combo = win::GetWindow(combo, win::GW_HWNDNEXT);
  ASSERT_NE(combo, nullptr);
  // CB_SETCURSEL moves the selection without notifying the parent, hence the CBN_SELCHANGE posted
  // by hand below.
  win::SendMessage(combo, win::CB_SETCURSEL, static_cast<win::WPARAM>(index), 0);
  win::PostMessage(dialog, win::WM_COMMAND, win::MAKEWPARAM(CStyleDlg::kSchemeCombo, win::CBN_SELCHANGE),
                   reinterpret_cast<win::LPARAM>(combo));
}

// Gives -1 when the dialog has no such child, which keeps a missing control apart from an empty
// list.
int Count(win::HWND dialog, int id, win::UINT message) {
  win::HWND child = win::GetWindow(dialog, win::GW_CHILD);
  while (child && win::GetWindowLongPtr(child, win::GWLP_ID) != id)
    child = win::GetWindow(child, win::GW_HWNDNEXT);
  return child ? static_cast<int>(win::SendMessage(child, message, 0, 0)) : -1;
}

// Dispatches what is queued and returns without waiting for more. It runs nested inside the
// dialog's modal loop, so posted commands can be checked before the drive function ends.
void Pump() {
  win::MSG m;
  while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
}

class StyleDlgTest : public StyleTree {
 protected:
  // The files must exist before InitStyleMgr, which loads the default scheme A from them.
  StyleDlgTest() {
    WriteStyleFile("style.xml", kList);
    WriteStyleFile("a.xml", ColourFile("0x00102030", "0x000000FF"));
    WriteStyleFile("b.xml", ColourFile("0x00405060", "0x0000FF00"));
    WriteStyleFile("c.xml", kNoColours);
    WriteStyleFile("images.xml", "<images/>");
    EXPECT_EQ(mgr_->InitStyleMgr(), 1);
  }
  // Some hooks capture the fixture or locals of a test, so they are removed before those can be
  // called after their lifetime. The clock reset undoes the scaling done by the clock test.
  ~StyleDlgTest() override {
    qor_platform::SetModalDialogHook({});
    qor_platform::SetChooseColorHook({});
    qor_platform::SetMessageBoxHook({});
    qor_platform::SetFontDialogHook({});
    qor_platform::ResetClock(qor_platform::ClockKind::kTick);
  }

  // Runs SetQorStyle with `drive` called inside the dialog's modal loop.
  int Run(std::function<void(CStyleDlg&, win::HWND)> drive, mfc::CString& out) {
    // The hook keeps its own copy of `drive`. Each drive function ends by posting IDOK or
    // IDCANCEL, since SetQorStyle returns only when the modal loop ends; posting lets the function
    // finish before the dialog closes.
    qor_platform::SetModalDialogHook([drive](win::HWND hwnd) {
      auto* dialog = dynamic_cast<CStyleDlg*>(mfc::CWnd::FromHandlePermanent(hwnd));
      ASSERT_NE(dialog, nullptr);
      drive(*dialog, hwnd);
    });
    return mgr_->SetQorStyle(out);
  }

  static gdi::COLORREF Swatch(CStyleDlg& dialog, win::HWND hwnd) {
    return PixelAt(hwnd, dialog.ColorBox().CenterPoint().x, dialog.ColorBox().CenterPoint().y);
  }

  QorStyleMgr* mgr_ = QorStyleMgr::GetInstance();
  std::vector<gdi::COLORREF> offered_;  // the colours the colour dialog started from
  int questions_ = 0;
};

// Two edits in one run: A's colour becomes RGB(1, 2, 3), saved as 0x00030201 when the switch is
// confirmed, and B's becomes RGB(4, 5, 6), saved as 0x00060504 on OK. The manager must end on B
// with B's edited colour.
TEST_F(StyleDlgTest, AnEditConfirmedOnSwitchingIsSavedAndReloadedBeforeTheFinalScheme) {
  qor_platform::SetChooseColorHook([this](const qor_platform::ChooseColorCall& call) {
    offered_.push_back(call.initial);
    EXPECT_EQ(call.flags, win::CC_RGBINIT | win::CC_SOLIDCOLOR);
    // The push comes first, so the size is 1 during the first call and 2 during the second.
    return std::optional<gdi::COLORREF>(offered_.size() == 1 ? gdi::RGB(1, 2, 3) : gdi::RGB(4, 5, 6));
  });
  qor_platform::SetMessageBoxHook([this](const qor_platform::MessageBoxCall& call) {
    ++questions_;
    EXPECT_EQ(call.text, "颜色或字体已经改变，要确认修改吗？");
    EXPECT_EQ(call.type, win::MB_OKCANCEL | win::MB_ICONINFORMATION);
    return win::IDOK;
  });
  mfc::CString out;
  int result = Run(
      [this](CStyleDlg& dialog, win::HWND hwnd) {
        EXPECT_EQ(Swatch(dialog, hwnd), 0x00102030u) << "A's first colour";
        Command(hwnd, CStyleDlg::kCustomColor, win::BN_CLICKED);
        EXPECT_EQ(Swatch(dialog, hwnd), gdi::RGB(1, 2, 3));
        EXPECT_TRUE(dialog.ColorsChanged());
        SelectScheme(hwnd, 1);
        Pump();
        EXPECT_EQ(questions_, 1);
        // The save on switching clears the flag, so from here on it stands for edits to B only.
        EXPECT_FALSE(dialog.ColorsChanged());
        EXPECT_EQ(Swatch(dialog, hwnd), 0x00405060u) << "B's first colour";
        Command(hwnd, CStyleDlg::kCustomColor, win::BN_CLICKED);  // edits B's first colour
        EXPECT_EQ(Swatch(dialog, hwnd), gdi::RGB(4, 5, 6));
        win::PostMessage(hwnd, win::WM_COMMAND, win::MAKEWPARAM(win::IDOK, win::BN_CLICKED), 0);
      },
      out);
  ASSERT_EQ(offered_.size(), 2u);
  EXPECT_EQ(offered_[0], 0x00102030u);
  EXPECT_EQ(offered_[1], 0x00405060u);
  EXPECT_NE(UserCopy("a.xml").find("0x00030201"), std::string::npos) << UserCopy("a.xml");
  EXPECT_NE(UserCopy("b.xml").find("0x00060504"), std::string::npos) << UserCopy("b.xml");
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(out, "B");
  EXPECT_STREQ(mgr_->GetCurrentStyle(), "B");
  EXPECT_EQ(mgr_->GetColor("PLUG_BGCOLOR"), gdi::RGB(4, 5, 6));
}

// A is edited and saved on the way to B, and B is left as it was. The result is 1 because a saved
// scheme was reloaded, yet that scheme is A: `out` names the dialog's choice, B, while the manager
// stays on A with its new colour.
TEST_F(StyleDlgTest, ASchemeSavedOnSwitchingIsTheOneLoadedWhenTheFinalSchemeIsUnchanged) {
  qor_platform::SetChooseColorHook([](const qor_platform::ChooseColorCall&) {
    return std::optional<gdi::COLORREF>(gdi::RGB(1, 2, 3));
  });
  qor_platform::SetMessageBoxHook([](const qor_platform::MessageBoxCall&) { return win::IDOK; });
  mfc::CString out;
  int result = Run(
      [](CStyleDlg&, win::HWND hwnd) {
        Command(hwnd, CStyleDlg::kCustomColor, win::BN_CLICKED);
        SelectScheme(hwnd, 1);
        // No Pump is needed here: both messages are queued in order, so the modal loop handles the
        // scheme change, question included, before the OK.
        win::PostMessage(hwnd, win::WM_COMMAND, win::MAKEWPARAM(win::IDOK, win::BN_CLICKED), 0);
      },
      out);
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(out, "B");
  EXPECT_STREQ(mgr_->GetCurrentStyle(), "A");  // B itself is not reloaded
  EXPECT_EQ(mgr_->GetColor("PLUG_BGCOLOR"), gdi::RGB(1, 2, 3));
}

// Cancel to the question, Cancel of the dialog, and an OK after only picking
// another scheme: nothing is written and nothing is loaded.
TEST_F(StyleDlgTest, EditsNotConfirmedAreLost) {
  qor_platform::SetChooseColorHook([](const qor_platform::ChooseColorCall&) {
    return std::optional<gdi::COLORREF>(gdi::RGB(1, 2, 3));
  });
  qor_platform::SetMessageBoxHook([](const qor_platform::MessageBoxCall&) { return win::IDCANCEL; });
  // The runs are an edit refused at the question and then OK, an edit dropped by cancelling the
  // dialog, and a switch with no edit followed by OK.
  const struct {
    bool edit;
    int end;
  } runs[] = {{true, win::IDOK}, {true, win::IDCANCEL}, {false, win::IDOK}};
  for (const auto& run : runs) {
    // Starts with text so that the check for an empty string shows SetQorStyle clears it even when
    // it returns 0.
    mfc::CString out = "old";
    int result = Run(
        [&run](CStyleDlg& dialog, win::HWND hwnd) {
          if (run.edit) Command(hwnd, CStyleDlg::kCustomColor, win::BN_CLICKED);
          if (run.end == win::IDOK) {
            SelectScheme(hwnd, 1);
            Pump();
            // Refusing the question drops the edit and its flag, so the OK that follows has
            // nothing to save.
            EXPECT_FALSE(dialog.ColorsChanged());
          }
          win::PostMessage(hwnd, win::WM_COMMAND,
                           win::MAKEWPARAM(static_cast<win::WORD>(run.end), win::BN_CLICKED), 0);
        },
        out);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(UserCopy("a.xml"), "");
    EXPECT_EQ(UserCopy("b.xml"), "");
    EXPECT_STREQ(mgr_->GetCurrentStyle(), "A");
    EXPECT_EQ(mgr_->GetColor("PLUG_BGCOLOR"), 0x00102030u);
  }
}

TEST_F(StyleDlgTest, AClickOnTheMiddleRowHighlightsItAndTheClockKeepsRepainting) {
  // Scales the tick clock, so the timer waits below need not take their full real time.
  qor_platform::ScaleClock(qor_platform::ClockKind::kTick, 20);
  mfc::CString out;
  Run(
      [](CStyleDlg& dialog, win::HWND hwnd) {
        // A copy, because RowRect returns a reference to a rectangle that is set again when the
        // preview is drawn, while the same pixel must be probed before and after.
        const mfc::CRect row = dialog.RowRect(1);
        ASSERT_GT(row.Height(), 8);
        // The height check above keeps this point inside the row. With a row top of 100 the probe
        // is at y 102 and the click is injected at y 79.
        const int x = row.right - 8, y = row.top + 2;
        EXPECT_EQ(PixelAt(hwnd, x, y), 0x00102030u) << "the background before";
        // The dialog takes a click 23 pixels above the point it means.
        ASSERT_TRUE(
            qor_platform::InjectMouse(hwnd, win::WM_LBUTTONDOWN, win::POINT{x, y - 23}, win::MK_LBUTTON));
        Pump();
        EXPECT_EQ(dialog.SelectedRow(), 1);
        EXPECT_EQ(PixelAt(hwnd, x, y), gdi::RGB(255, 0, 0)) << "PLUG_SELCOLOR";
        // A few ticks of timer 1 later the highlight is still drawn.
        win::UINT_PTR ticks = 0;
        // A timer without a window: its WM_TIMER messages carry a null hwnd and the id returned
        // here, which tells them from the dialog's own timer.
        const win::UINT_PTR probe = win::SetTimer(nullptr, 0, 1000, nullptr);
        win::MSG m;
        // The count is tested first, so the loop doesn't block for another message after the third
        // tick. Messages that are not the probe's are dispatched too, which is what lets the
        // dialog's clock repaint the preview.
        while (ticks < 3 && win::GetMessage(&m, nullptr, 0, 0) > 0) {
          if (m.message == win::WM_TIMER && m.hwnd == nullptr && m.wParam == probe) ++ticks;
          win::DispatchMessage(&m);
        }
        // The probe belongs to the thread and not to the dialog, so closing the dialog would not
        // stop it.
        win::KillTimer(nullptr, probe);
        EXPECT_EQ(PixelAt(hwnd, x, y), gdi::RGB(255, 0, 0));
        win::PostMessage(hwnd, win::WM_COMMAND, win::MAKEWPARAM(win::IDCANCEL, win::BN_CLICKED), 0);
      },
      out);
}

// Switching to C makes it the current scheme and clears the colour list, but the fonts and the
// painted swatch are still those of A.
TEST_F(StyleDlgTest, ASchemeWithoutColoursOnlyEmptiesTheColourList) {
  mfc::CString out;
  Run(
      [](CStyleDlg& dialog, win::HWND hwnd) {
        EXPECT_EQ(Count(hwnd, CStyleDlg::kColorList, win::LB_GETCOUNT), 3);
        EXPECT_EQ(Count(hwnd, CStyleDlg::kFontList, win::LB_GETCOUNT), 2);
        SelectScheme(hwnd, 2);
        Pump();
        EXPECT_STREQ(dialog.CurrentScheme(), "C");
        EXPECT_EQ(Count(hwnd, CStyleDlg::kColorList, win::LB_GETCOUNT), 0);
        EXPECT_EQ(Count(hwnd, CStyleDlg::kFontList, win::LB_GETCOUNT), 2) << "the font list stays";
        EXPECT_EQ(Swatch(dialog, hwnd), 0x00102030u) << "not repainted";
        win::PostMessage(hwnd, win::WM_COMMAND, win::MAKEWPARAM(win::IDCANCEL, win::BN_CLICKED), 0);
      },
      out);
}

TEST_F(StyleDlgTest, AListWithoutSchemesLeavesTheDialogEmpty) {
  // Replaces the list after the manager has started on A. The file is well formed but has no style
  // element, so the dialog opens with no scheme while the manager keeps what it loaded.
  WriteStyleFile("style.xml", "<styles><other name=\"A\"/></styles>");
  mfc::CString out;
  int result = Run(
      [](CStyleDlg& dialog, win::HWND hwnd) {
        EXPECT_EQ(Count(hwnd, CStyleDlg::kSchemeCombo, win::CB_GETCOUNT), 0);
        EXPECT_EQ(Count(hwnd, CStyleDlg::kColorList, win::LB_GETCOUNT), 0);
        EXPECT_TRUE(dialog.CurrentScheme().IsEmpty());
        win::PostMessage(hwnd, win::WM_COMMAND, win::MAKEWPARAM(win::IDOK, win::BN_CLICKED), 0);
      },
      out);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_STREQ(mgr_->GetCurrentStyle(), "A");
}

// No font is picked first, so the change lands on DEFAULT, the first font of A. Its description 缺省
// must survive the rewrite of the file, and the reloaded font must have the new face but not the
// weight of 700.
TEST_F(StyleDlgTest, ACustomFontIsSavedWithItsDescription) {
  qor_platform::SetFontDialogHook([](const qor_platform::FontDialogCall& call) {
    EXPECT_EQ(call.flags, win::CF_SCREENFONTS | win::CF_EFFECTS);
    qor_platform::FontDialogAnswer answer;
    answer.face_name = "宋体";
    answer.point_size = 120;
    answer.weight = 700;  // not used: only the size and the face count
    return std::optional<qor_platform::FontDialogAnswer>(answer);
  });
  mfc::CString out;
  int result = Run(
      [](CStyleDlg& dialog, win::HWND hwnd) {
        Command(hwnd, CStyleDlg::kCustomFont, win::BN_CLICKED);
        EXPECT_TRUE(dialog.FontsChanged());
        win::PostMessage(hwnd, win::WM_COMMAND, win::MAKEWPARAM(win::IDOK, win::BN_CLICKED), 0);
      },
      out);
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(out, "A");
  const std::string saved = UserCopy("a.xml");
  EXPECT_NE(saved.find("宋体"), std::string::npos) << saved;
  EXPECT_NE(saved.find("缺省"), std::string::npos) << saved;
  gdi::LOGFONT lf{};
  ASSERT_NE(mgr_->GetFont("DEFAULT"), nullptr);
  ASSERT_TRUE(mgr_->GetFont("DEFAULT")->GetLogFont(&lf));
  EXPECT_STREQ(lf.lfFaceName, "宋体");
  EXPECT_NE(lf.lfWeight, 700);
}

}  // namespace
