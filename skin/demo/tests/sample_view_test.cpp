// The sample view at 1000 x 600 in the test host: built from the sample
// layout script, its list drawn cell by cell by the view, then driven by
// injected input (a sort, a thumb drag, the wheel, a menu pick through the
// popup hook, a rest for the tooltip). The final picture, with the
// tooltip's window laid over it, is the reference; QOR_UPDATE_SCENE=1
// rewrites it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/object/object_manager.h"
#include "platform/gdi/call_log.h"
#include "platform/testing/reference_picture.h"
#include "platform/win/popup_menu.h"
#include "skin/controls/qor_head_ctrl.h"
#include "skin/demo/sample_view_internal.h"
#include "skin/list/tests/view_harness.h"
#include "skin/scroll/qor_scrollbar.h"

namespace {

using qor_skin::sample::kHeight;
using qor_skin::sample::kWidth;
using skin_test::ControlCall;

class SampleViewTest : public skin_test::ViewHarness {
 protected:
  SampleViewTest() : ViewHarness(kWidth, kHeight), data_(1000) {
    drawing_.on_command = [this](const ControlCall& call) {
      if (call.command == 8) {
        const qor_skin::ListCellInfo* cell =
            qor_skin::ListCellInfo::FromId(static_cast<qor_platform::HandleId>(call.lparam));
        mfc::CDC* dc =
            mfc::CDC::FromHandle(reinterpret_cast<gdi::HDC>(static_cast<uintptr_t>(call.wparam)));
        if (cell && dc) data_.DrawCell(dc, *cell);
        ++cells_;
      } else if (call.command == 12) {  // a sort title: wParam the column, lParam the state
        data_.Sort(call.wparam, call.lparam);
      }
    };
  }
  ~SampleViewTest() override { qor_platform::SetPopupMenuHook({}); }

  qor_skin::sample::SampleData data_;
  int cells_ = 0;
};

TEST_F(SampleViewTest, TheScriptedViewTakesInputAndMatchesTheReference) {
  const mfc::CString script =
      qor_skin::sample::ReadScript(std::string(QOR_RUNTIME_DIR) + "/layouts/sample_view.layout");
  ASSERT_FALSE(script.IsEmpty());
  const qor_skin::sample::SampleView view = qor_skin::sample::BuildSampleView(top_.get(), script, 1000);
  ASSERT_NE(view.list, nullptr);
  ASSERT_NE(view.menu, nullptr);
  ASSERT_NE(view.tabs, nullptr);
  Paint();
  const int rows = view.list->vsb()->PageValue;
  EXPECT_EQ(view.list->GetClientPanel()->PaintRect.Get(), mfc::CRect(0, 63, 985, 539));
  EXPECT_EQ(cells_, (rows + 1) * 12);  // whole rows and the cut one

  // Sort by the latest price, downwards on the second click.
  const mfc::CRect latest = view.list->GetHeadCtrl()->GetColumn(2)->PaintRect;
  Advance(1000);
  Click(latest.left + 10, latest.top + 5);
  Advance(1000);
  Click(latest.left + 10, latest.top + 5);
  EXPECT_GE(std::stod(data_.CellText(0, 2)), std::stod(data_.CellText(1, 2)));
  EXPECT_GE(std::stod(data_.CellText(1, 2)), std::stod(data_.CellText(999, 2)));

  // Drag the thumb a third of the way, then one wheel step up.
  qor_skin::QorScrollbar* bar = view.list->vsb();
  const mfc::CRect track = bar->PaintRect;
  Mouse(win::WM_LBUTTONDOWN, track.left + 7, track.top + 20, win::MK_LBUTTON);
  Mouse(win::WM_MOUSEMOVE, track.left + 7, track.top + track.Height() / 3, win::MK_LBUTTON);
  Mouse(win::WM_LBUTTONUP, track.left + 7, track.top + track.Height() / 3);
  const int dragged = bar->Position;
  EXPECT_GT(dragged, 250);
  EXPECT_LT(dragged, 400);
  Mouse(win::WM_MOUSEWHEEL, 500, 300, 0, 120);
  EXPECT_EQ(bar->Position, dragged - 1);

  // Pick the week from the menu, then rest on the button for its tip.
  qor_platform::SetPopupMenuHook([](const qor_platform::PopupMenuCall&) -> uintptr_t { return 101; });
  const mfc::CRect drop = view.menu->DropDownRect();
  Advance(1000);
  Click(drop.left + 5, drop.top + 10);
  EXPECT_EQ(view.menu->CurrentIndex, 1);
  Mouse(win::WM_MOUSEMOVE, drop.left - 40, drop.top + 12);
  Advance(600);
  ASSERT_TRUE(view.menu->ToolTip().IsWindowVisible());

  gdi::Bitmap pixels = Paint();
  // The tooltip's own window, laid over the view where it stands.
  gdi::Bitmap tip(0, 0);
  ASSERT_TRUE(qor_platform::CopyWindowPixels(view.menu->ToolTip().GetSafeHwnd(), &tip));
  win::RECT at{};
  win::GetWindowRect(view.menu->ToolTip().GetSafeHwnd(), &at);
  win::POINT origin{at.left, at.top};
  win::ScreenToClient(window_, &origin);
  for (int y = 0; y < tip.height(); ++y)
    for (int x = 0; x < tip.width(); ++x)
      if (origin.x + x < pixels.width() && origin.y + y < pixels.height())
        pixels.SetPixel(origin.x + x, origin.y + y, tip.GetPixel(x, y));

  qor_test::ExpectMatchesReferencePicture(
      pixels, std::string(QOR_SOURCE_DIR) + "/skin/demo/tests/data/sample_view.png", 0xFFFFFF);
}

// Each row's price columns take the colour of the change the row shows,
// in code order and after sorts either way.
TEST(SampleData, RowsAreColouredByTheChangeTheyShow) {
  qor_skin::sample::SampleData data(200);
  mfc::CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  auto log = std::make_shared<qor_platform::CallLog>();
  qor_platform::SetDcCallLog(dc.GetSafeHdc(), log);
  for (const int state : {0, 1, -1}) {
    data.Sort(2, state);
    for (int row = 0; row < 60; ++row) {
      const std::string change = data.CellText(row, 3);
      const char* want = change[0] == '-'   ? "color=#00C000"
                         : change == "0.00" ? "color=#E0E0E0"
                                            : "color=#FF4040";
      for (int column = 2; column <= 4; ++column) {
        log->Clear();
        const qor_skin::ListCellInfo cell{row, column, 0, 0, 80, 20, 0, 80, 0, 20, 0};
        data.DrawCell(&dc, cell);
        ASSERT_EQ(log->Lines().size(), 1u);
        EXPECT_NE(log->Lines()[0].find(want), std::string::npos)
            << "state " << state << " row " << row << " change " << change << ": " << log->Lines()[0];
      }
    }
  }
  qor_platform::SetDcCallLog(dc.GetSafeHdc(), nullptr);
}

}  // namespace
