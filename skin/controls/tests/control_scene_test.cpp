// A tree of controls painted through the test host in the test face, kept
// as an exact reference picture (data/control_scene.png, looked at when it
// was made): tabs with one selected, a header of sort titles with both
// arrows and a filling title, a bordered side panel of buttons (one
// toggled, one with a bitmap), a splitter, lines, a scrolled panel and a
// free control with its border. QOR_UPDATE_SCENE=1 writes the reference
// anew after a deliberate change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/reference_picture.h"
#include "skin/controls/qor_button.h"
#include "skin/controls/qor_head_ctrl.h"
#include "skin/controls/qor_line.h"
#include "skin/controls/qor_splitter.h"
#include "skin/controls/qor_tab.h"
#include "skin/controls/qor_title.h"
#include "skin/controls/tests/control_harness.h"

namespace {

using qor_skin::DockStyles;
using qor_skin::QorControl;
using qor_skin::QorPanel;

// Build hangs the controls under top_, which the harness sizes to 320 by 200, and Paint then draws
// that tree. Docked children take their space in the order they were inserted, so moving an Add
// call in Build moves the controls after it in the picture as well.
class ControlSceneTest : public skin_test::ControlHarness {
 protected:
  ControlSceneTest() : ControlHarness(320, 200) {}

  // Create comes before Insert, so the control has its rectangle, dock and style when it joins the
  // panel. The null second argument of Insert appends it, which makes call order the docking
  // order. The typed pointer is handed back so the caller can set properties of the derived class.
  template <typename T>
  T* Add(T* c, QorPanel* into, DockStyles::EnumType dock, mfc::CRect rect,
         unsigned style = qor_skin::kStyleDefault) {
    c->Create(0, rect, dock, style);
    into->Insert(c, nullptr);
    return c;
  }

  void Build() {
    // With auto-layout off, the inserts and property writes below place nothing. The single
    // RecalcLayout at the end of Build does it, and without that call the paint rectangles would
    // stay empty.
    top_->AutoLayout = false;
    // A control docked at the top takes its width from the parent, so of this rectangle just the
    // height of 20 counts.
    auto* tabs = Add(new qor_skin::QorTabCtrl(), top_.get(), DockStyles::Top, mfc::CRect(0, 0, 0, 20));
    tabs->SelectedBackColor = 0x00606060;
    tabs->SelectedTextColor = 0x0000FFFF;
    tabs->InsertTabs("Day", DockStyles::Left, 1, false, 48);
    tabs->InsertTabs("Week", DockStyles::Left, 2, false, 48);
    tabs->InsertTabs("Month", DockStyles::Left, 3, false, 48);
    // The cast is unchecked and relies on "Week" being the second child. The selection is then
    // stored twice, as a flag on the tab and as a pointer in the tab control.
    auto* week = static_cast<qor_skin::QorTab*>(*(tabs->begin() + 1));
    week->Selected = true;
    tabs->SelectedTab = week;

    auto* header = Add(new qor_skin::QorHeadCtrl(), top_.get(), DockStyles::Top, mfc::CRect(0, 0, 0, 18));
    const char* names[] = {"Code", "Name", "Price"};
    for (int i = 0; i < 3; ++i) {
      auto* t = new qor_skin::QorSortTitle();
      t->Text = names[i];
      // Index 0 gets state 0 and no arrow, index 1 gets 1 and the up arrow, index 2 gets -1 and
      // the down arrow.
      t->State = i == 1 ? 1 : i == 2 ? -1 : 0;
      header->InsertColumn(t, 60);
    }
    auto* rest = new qor_skin::QorTitle();
    rest->Text = "Rest";
    rest->TextAlign = 0;
    // The width -1 makes this title fill what is left, so it has to come last. Three columns of 60
    // with a one-pixel splitter after each use 183 pixels, which leaves 183 to 320.
    header->InsertColumn(rest, -1);

    // The tabs and the header above use 20 + 18 pixels, so the panel covers y 38 to 200. Its
    // border takes one pixel on each side, which leaves its children 88 of the 90 pixels in width.
    auto* side = Add(new QorPanel(), top_.get(), DockStyles::Left, mfc::CRect(0, 0, 90, 0),
                     qor_skin::kStyleDefault | qor_skin::kStyleBorder);
    side->BackColor = 0x00303030;
    side->BorderColorLT = 0x00C0C0C0;
    side->BorderColorRB = 0x00404040;
    const char* labels[] = {"Buy", "Sell", "Toggle"};
    for (int i = 0; i < 3; ++i) {
      auto* b = Add(new qor_skin::QorButton(), side, DockStyles::Top, mfc::CRect(0, 0, 0, 22));
      b->Text = labels[i];
      // The lowest byte, red in a COLORREF, grows by 0x10 per button: 0x00503000, 0x00503010,
      // 0x00503020.
      b->NormalBackColor = 0x00503000 + static_cast<gdi::COLORREF>(i) * 0x10;
      if (i == 2) {
        b->AllowHiText(1);
        b->ToggleState = false;
        b->TextAlign = 2;
      }
      side->InsertLine(0x00808080, DockStyles::Top, 1);
    }
    std::vector<uint32_t> bits(16 * 32);
    // Cells of 4 by 8 pixels alternate between two colours. At x = 5, y = 0 the sum is 1 + 0, odd,
    // giving 0x00FFC000; at x = 5, y = 9 it is 1 + 1, even, giving 0x000040FF.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 16; ++x)
        bits[static_cast<size_t>(y * 16 + x)] = (x / 4 + y / 8) % 2 ? 0x00FFC000u : 0x000040FFu;
    bitmap_.CreateBitmap(16, 32, 1, 32, bits.data());
    auto* picture = Add(new qor_skin::QorButton(), side, DockStyles::Bottom, mfc::CRect(0, 0, 0, 20));
    picture->NormalBitmap = &bitmap_;

    // Inserted right after the side panel, the splitter lands on that panel's right edge, at x 90
    // to 93.
    Add(new qor_skin::QorSplitter(), top_.get(), DockStyles::Left, mfc::CRect(0, 0, 3, 0))->BackColor =
        0x0000C000;

    // The fill child comes last among the children of top_ and takes the remainder, x 93 to 320
    // and y 38 to 200. Its own rectangle is not used for that, so an empty one will do.
    auto* body = Add(new QorPanel(), top_.get(), DockStyles::Fill, mfc::CRect());
    body->BackColor = 0x00102040;
    // The offset lifts the rows docked at the top by 6 pixels. With 20 pixels per row and 1 per
    // line, row i starts at 21 * i - 6 below the top of the body, so the first row begins above
    // it.
    body->ScrollOffset = mfc::CPoint(0, 6);
    for (int i = 0; i < 4; ++i) {
      auto* row = Add(new QorControl(), body, DockStyles::Top, mfc::CRect(0, 0, 0, 20));
      row->Text.Format("Row %d", i);
      row->TextAlign = i % 3;
      row->BackColor = i % 2 ? 0x00202020 : 0x00282828;
      body->InsertLine(0x00505050, DockStyles::Top, 1);
    }
    // Without a dock the control keeps its own rectangle, takes no room from the rows and does not
    // move with the scroll offset.
    auto* note = Add(new QorControl(), body, DockStyles::None, mfc::CRect(120, 90, 210, 120),
                     qor_skin::kStyleDefault | qor_skin::kStyleBorder);
    note->Text = "Note";
    note->BackColor = 0x00000080;
    note->BorderColor = 0x0000FFFF;
    top_->RecalcLayout();
  }

  // A member and not a local of Build, because the picture button keeps its address and painting
  // happens after Build has returned.
  mfc::CBitmap bitmap_;
};

TEST_F(ControlSceneTest, MatchesTheReferencePicture) {
  Build();
  const gdi::Bitmap pixels = Paint();
  qor_test::ExpectMatchesReferencePicture(
      pixels, std::string(QOR_SOURCE_DIR) + "/skin/controls/tests/data/control_scene.png", 0xFFFFFF);
}

}  // namespace
