// Buttons, tabs, splitters, lines and window boxes driven through the test
// host: clicks and double clicks, toggling, bitmaps, selection, dragging
// and the native window of a window box.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control_harness.h"
#include "platform/gdi/call_log.h"
#include "skin/controls/qor_button.h"
#include "skin/controls/qor_line.h"
#include "skin/controls/qor_row.h"
#include "skin/controls/qor_splitter.h"
#include "skin/controls/qor_tab.h"
#include "skin/controls/qor_wnd_box.h"

namespace {

using qor_skin::DockStyles;
using qor_skin::QorControl;
using skin_test::ControlCall;

// Every test starts with a 200 x 200 top panel whose host records the commands that controls send.
// The codes seen below are 1 for taking the capture, 2 for releasing it, 3 for a click, 4 for a
// double click and 6 for a splitter's resize.
class WidgetTest : public skin_test::ControlHarness {
 protected:
  WidgetTest() : ControlHarness(200, 200) {}

  template <typename T>
  T* Add(T* c, DockStyles::EnumType dock, mfc::CRect rect, qor_skin::QorPanel* into = nullptr) {
    c->Create(0, rect, dock, qor_skin::kStyleDefault);
    (into ? into : top_.get())->Insert(c, nullptr);
    return c;
  }
  // Keeps the order of sending, so a test can check that a click comes between capture and
  // release, and leaves out what other controls sent.
  std::vector<int> CommandsOf(const QorControl* c) const {
    std::vector<int> out;
    for (const ControlCall& call : CallsOf(c)) out.push_back(call.command);
    return out;
  }
  // The text colours of the DrawText calls of one painting.
  std::vector<std::string> TextColours() {
    auto log = std::make_shared<qor_platform::CallLog>();
    paint_log_ = log;
    const int before = paints_;
    Paint();
    // Without a real painting the log would be empty and the colours would prove nothing.
    EXPECT_EQ(paints_, before + 1);
    paint_log_ = nullptr;
    std::vector<std::string> out;
    for (const std::string& line : log->Lines())
      if (line.rfind("DrawText", 0) == 0 && line.find("\"\"") == std::string::npos) {
        // The marker is 8 characters long, so the six hex digits after it are the colour as
        // RRGGBB. A line without the marker yields "?", which makes the comparison in the test
        // fail visibly. Empty texts were filtered out above.
        const size_t at = line.find(" color=#");
        out.push_back(at == std::string::npos ? "?" : line.substr(at + 8, 6));
      }
    return out;
  }
};

TEST_F(WidgetTest, AButtonClicksOncePerClickAndDoubleClicksOnTheSecondPress) {
  auto* button = Add(new qor_skin::QorButton(), DockStyles::None, mfc::CRect(10, 10, 60, 30));
  Mouse(win::WM_LBUTTONDOWN, 20, 20, win::MK_LBUTTON);
  EXPECT_TRUE(button->Pressed);
  Mouse(win::WM_LBUTTONUP, 20, 20);
  EXPECT_FALSE(button->Pressed);
  // The click (3) is sent on the release, before the capture is given up (2).
  EXPECT_EQ(CommandsOf(button), (std::vector<int>{1, 3, 2}));

  Mouse(win::WM_LBUTTONDOWN, 20, 20, win::MK_LBUTTON);  // the second press of a double click
  Mouse(win::WM_LBUTTONUP, 20, 20);
  // The second press sends 4 ahead of its capture, and its release still counts as a click, so a
  // double click gives two 3s and one 4.
  EXPECT_EQ(CommandsOf(button), (std::vector<int>{1, 3, 2, 4, 1, 3, 2}));

  // Pressed, then released outside while it holds the capture: no click.
  Mouse(win::WM_LBUTTONDOWN, 40, 25, win::MK_LBUTTON);
  Mouse(win::WM_MOUSEMOVE, 150, 150, win::MK_LBUTTON);
  Mouse(win::WM_LBUTTONUP, 150, 150);
  EXPECT_EQ(CommandsOf(button), (std::vector<int>{1, 3, 2, 4, 1, 3, 2, 1, 2}));
  EXPECT_FALSE(host_.redraws.empty());
}

TEST_F(WidgetTest, AToggleButtonShowsItsStateInTheTextColour) {
  auto* button = Add(new qor_skin::QorButton(), DockStyles::None, mfc::CRect(10, 10, 60, 30));
  button->Text = "OK";
  // With this set, each click switches between the normal and the hilight text colour. The first
  // click leaves ToggleState false and the text hilighted.
  button->AllowHiText(1);
  EXPECT_EQ(TextColours(), std::vector<std::string>{"E0E0E0"});
  Click(20, 20);
  EXPECT_FALSE(button->ToggleState);
  // Colours are set as 0x00BBGGRR but logged as RRGGBB, so 0x0000FFFF reads FFFF00, and 0x000000FF
  // further down reads FF0000.
  EXPECT_EQ(TextColours(), std::vector<std::string>{"FFFF00"});  // the hilight colour 0x0000FFFF
  Click(40, 25);
  EXPECT_EQ(TextColours(), std::vector<std::string>{"E0E0E0"});

  // Hovered: the hover colours.
  button->HoverTextColor = 0x000000FF;
  Mouse(win::WM_MOUSEMOVE, 30, 20);
  EXPECT_TRUE(button->Hover);
  EXPECT_EQ(TextColours(), std::vector<std::string>{"FF0000"});
  Mouse(win::WM_MOUSEMOVE, 150, 150);
  EXPECT_FALSE(button->Hover);
}

TEST_F(WidgetTest, AButtonBitmapIsSqueezedWholeIntoTheButton) {
  // 16 x 32: red above blue on the left, green above white on the right.
  mfc::CBitmap bitmap;
  // The rows are 32-bit 0x00RRGGBB values, unlike the colour properties of the controls, which
  // have red in the low byte.
  std::vector<uint32_t> bits(16 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 16; ++x)
      bits[static_cast<size_t>(y * 16 + x)] =
          x < 8 ? (y < 16 ? 0x00FF0000u : 0x000000FFu) : (y < 16 ? 0x0000FF00u : 0x00FFFFFFu);
  ASSERT_TRUE(bitmap.CreateBitmap(16, 32, 1, 32, bits.data()));
  auto* button = Add(new qor_skin::QorButton(), DockStyles::None, mfc::CRect(0, 0, 40, 20));
  button->NormalBitmap = &bitmap;
  const gdi::Bitmap pixels = Paint();
  struct Probe {
    int x, y;
    uint32_t rgb;
  };
  // Scaling 16 x 32 to 40 x 20 moves the colour borders from x = 8 to 8 * 40 / 16 = 20 and from y
  // = 16 to 16 * 20 / 32 = 10. The probes sit on both sides of these borders and in the corners;
  // (40,0) is the first pixel right of the button and must keep the background.
  const Probe probes[] = {{0, 0, 0xFF0000},   {19, 9, 0xFF0000},  {20, 0, 0x00FF00},
                          {39, 9, 0x00FF00},  {0, 10, 0x0000FF},  {19, 19, 0x0000FF},
                          {20, 10, 0xFFFFFF}, {39, 19, 0xFFFFFF}, {40, 0, 0x202020}};
  for (const Probe& p : probes)
    EXPECT_EQ(pixels.GetPixel(p.x, p.y) & 0xFFFFFF, p.rgb) << p.x << "," << p.y;
  // Nothing of the background colour is left inside the button.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_NE(pixels.GetPixel(x, y) & 0xFFFFFF, 0x202020u) << x << "," << y;
}

TEST_F(WidgetTest, ClickingATabSelectsItAndTheTabControlTellsTheView) {
  auto* tabs = Add(new qor_skin::QorTabCtrl(), DockStyles::Top, mfc::CRect(0, 0, 0, 20));
  tabs->SelectedTextColor = 0x000000FF;
  // The third argument comes back as UserParam and the last is the tab's width here, so the tabs
  // lie at 0..50 and 50..100.
  tabs->InsertTabs("One", DockStyles::Left, 11, false, 50);
  tabs->InsertTabs("Two", DockStyles::Left, 12, false, 50);
  auto* one = static_cast<qor_skin::QorTab*>(*tabs->begin());
  auto* two = static_cast<qor_skin::QorTab*>(*(tabs->begin() + 1));
  EXPECT_EQ(two->UserParam, 12);
  EXPECT_EQ(two->PaintRect.Get(), mfc::CRect(50, 0, 100, 20));
  // Inserting tabs selects none of them; it takes a click.
  EXPECT_EQ(tabs->SelectedTab, nullptr);

  Click(70, 10);
  EXPECT_EQ(tabs->SelectedTab, two);
  EXPECT_TRUE(two->Selected);
  Click(20, 12);
  EXPECT_EQ(tabs->SelectedTab, one);
  EXPECT_TRUE(one->Selected);
  EXPECT_FALSE(two->Selected);
  // Only the tab control's clicks reach the view; nothing from the tabs goes further.
  EXPECT_EQ(CommandsOf(tabs), (std::vector<int>{3, 3}));
  EXPECT_TRUE(CallsOf(one).empty());
  EXPECT_TRUE(CallsOf(two).empty());
  EXPECT_TRUE(host_.captures.empty());
  // The colours come in the order of insertion: "One" is selected and red, "Two" has the default
  // colour.
  EXPECT_EQ(TextColours(), (std::vector<std::string>{"FF0000", "E0E0E0"}));

  // An auto-sized tab is as wide as its text in the font the DC has selected, plus 2.
  tabs->InsertTabs("Three", DockStyles::Left, 13, true, 50);
  // The tab is measured with a DC, so its size is checked only after a painting.
  Paint();
  // A new memory DC has the default font selected, which gives the width to expect independently
  // of the tab.
  mfc::CDC fresh;
  fresh.CreateCompatibleDC(nullptr);
  const int text = fresh.GetTextExtent("Three").cx;
  EXPECT_GT(text, 0);
  // The size goes into both width and height of ControlRect, and the 50 passed in does not count
  // for an auto-sized tab.
  EXPECT_EQ((*(tabs->begin() + 2))->ControlRect.Get(), mfc::CRect(0, 0, text + 2, text + 2));
}

TEST_F(WidgetTest, ASplitterDragSizesTheControlBeforeIt) {
  auto* left = Add(new QorControl(), DockStyles::Left, mfc::CRect(0, 0, 100, 0));
  // Insertion order matters: the splitter resizes the control docked before it on the same side,
  // here the one 100 pixels wide.
  auto* splitter = Add(new qor_skin::QorSplitter(), DockStyles::Left, mfc::CRect(0, 0, 1, 0));
  Add(new QorControl(), DockStyles::Fill, mfc::CRect());
  EXPECT_TRUE(splitter->Vertical);
  EXPECT_EQ(splitter->PaintRect.Get(), mfc::CRect(100, 0, 101, 200));

  Mouse(win::WM_LBUTTONDOWN, 100, 50, win::MK_LBUTTON);
  Mouse(win::WM_MOUSEMOVE, 140, 50, win::MK_LBUTTON);
  // The new width is the distance from the control's start edge to the mouse, 140 - 0, and the
  // splitter follows in the layout.
  EXPECT_EQ(left->ControlRect.Get().Width(), 140);
  EXPECT_EQ(splitter->PaintRect.Get(), mfc::CRect(140, 0, 141, 200));
  // The move lies outside the view and still arrives, because the press gave the splitter the
  // capture. The distance is taken without its sign, so -20 gives 20.
  Mouse(win::WM_MOUSEMOVE, -20, 50, win::MK_LBUTTON);
  EXPECT_EQ(left->ControlRect.Get().Width(), 20);  // past the start edge it grows again
  Mouse(win::WM_LBUTTONUP, -20, 50);
  Mouse(win::WM_MOUSEMOVE, 60, 50);  // not dragging any more
  EXPECT_EQ(left->ControlRect.Get().Width(), 20);
  // Each of the two dragged moves sent a 6; the move after the release sent nothing.
  EXPECT_EQ(CommandsOf(splitter), (std::vector<int>{1, 6, 6, 2}));

  // A double click on it is a command of its own.
  Mouse(win::WM_LBUTTONDOWN, 20, 50, win::MK_LBUTTON);
  // The splitter now lies at x = 20, where the drag left it. Unlike a button it sends no 3 on
  // release.
  Mouse(win::WM_LBUTTONUP, 20, 50);
  Mouse(win::WM_LBUTTONDOWN, 20, 50, win::MK_LBUTTON);
  Mouse(win::WM_LBUTTONUP, 20, 50);
  EXPECT_EQ(CommandsOf(splitter), (std::vector<int>{1, 6, 6, 2, 1, 2, 4, 1, 2}));
}

TEST_F(WidgetTest, APercentSplitterAndOneWithoutANeighbour) {
  auto* top = Add(new QorControl(), DockStyles::Top, mfc::CRect(0, 0, 0, 25));
  // ControlRect now holds a percentage of the panel, while PaintRect stays in pixels, so a drag
  // has to convert the mouse position back.
  top->PixelMode = false;  // 25% of 200 = 50
  auto* splitter = Add(new qor_skin::QorSplitter(), DockStyles::Top, mfc::CRect(0, 0, 0, 1));
  EXPECT_FALSE(splitter->Vertical);
  ASSERT_EQ(top->PaintRect.Get().Height(), 50);
  Mouse(win::WM_LBUTTONDOWN, 50, 50, win::MK_LBUTTON);
  Mouse(win::WM_MOUSEMOVE, 50, 100, win::MK_LBUTTON);
  Mouse(win::WM_LBUTTONUP, 50, 100);
  EXPECT_EQ(top->ControlRect.Get().Height(), 50);  // 100 of 200 pixels: 50%
  EXPECT_EQ(top->PaintRect.Get().Height(), 100);

  // Nothing else is docked on the right, so this splitter has no control to size.
  auto* lonely = Add(new qor_skin::QorSplitter(), DockStyles::Right, mfc::CRect(0, 0, 1, 0));
  const mfc::CRect before = lonely->PaintRect;
  // The events go straight to the splitter, past the top panel's routing, so no capture command is
  // sent either. It still answers true to both, but stays where it is and sends no 6.
  const _DMouseEvent press{before.left, 150, qor_skin::kMouseLeftDown, 1, 0, 0, 0};
  const _DMouseEvent move{before.left - 30, 150, qor_skin::kMouseMove, 1, 0, 0, 0};
  EXPECT_TRUE(lonely->OnMouseEvent(&press));
  EXPECT_TRUE(lonely->OnMouseEvent(&move));
  EXPECT_EQ(lonely->PaintRect.Get(), before);
  EXPECT_TRUE(CallsOf(lonely).empty());
}

TEST_F(WidgetTest, ASplitterWhoseNeighbourWentAwayResizesNothing) {
  auto* left = Add(new QorControl(), DockStyles::Left, mfc::CRect(0, 0, 100, 0));
  auto* splitter = Add(new qor_skin::QorSplitter(), DockStyles::Left, mfc::CRect(0, 0, 1, 0));
  Mouse(win::WM_LBUTTONDOWN, 100, 50, win::MK_LBUTTON);
  // The neighbour goes in the middle of the drag. The splitter keeps the capture and receives the
  // move and the release, but must not resize the removed control.
  top_->Remove(left, true);
  Mouse(win::WM_MOUSEMOVE, 140, 50, win::MK_LBUTTON);
  Mouse(win::WM_LBUTTONUP, 140, 50);
  // With the neighbour gone the layout puts the splitter at the left edge, and the move to 140
  // does not shift it.
  EXPECT_EQ(splitter->PaintRect.Get(), mfc::CRect(0, 0, 1, 200));
  EXPECT_EQ(CommandsOf(splitter), (std::vector<int>{1, 2}));
}

TEST_F(WidgetTest, ValidLineLimitsWhereASplitterReacts) {
  auto* left = Add(new QorControl(), DockStyles::Left, mfc::CRect(0, 0, 100, 0));
  auto* splitter = Add(new qor_skin::QorSplitter(), DockStyles::Left, mfc::CRect(0, 0, 1, 0));
  (void)left;
  struct Case {
    int valid_line;
    int y;
    bool reacts;
  };
  // A positive value n allows y from 0 to n, 0 allows the whole length, and a negative one allows
  // the last n pixels: -10 in a height of 200 starts at 200 - 10 = 190.
  const Case cases[] = {{10, 0, true},     {10, 10, true},   {10, 11, false}, {0, 199, true},
                        {-10, 189, false}, {-10, 190, true}, {-10, 200, true}};
  for (const Case& c : cases) {
    splitter->ValidLine = c.valid_line;
    const _DMouseEvent move{100, c.y, qor_skin::kMouseMove, 1, 0, 0, 0};
    EXPECT_EQ(splitter->OnMouseEvent(&move), c.reacts) << c.valid_line << " at " << c.y;
  }
}

TEST_F(WidgetTest, LinesFillTheirRectangle) {
  qor_skin::QorLine* line = top_->InsertLine(0x000000FF, DockStyles::Bottom, 2);
  // A hidden line would show as 00FF00 in the top pixel rows, where the background is expected
  // below.
  auto* invisible = top_->InsertLine(0x0000FF00, DockStyles::Top, 2);
  invisible->Visible = false;
  auto* row = Add(new qor_skin::QorRow(), DockStyles::Top, mfc::CRect());
  row->Height = 18;
  // Setting Height writes the same size to both width and height of ControlRect.
  EXPECT_EQ(row->ControlRect.Get(), mfc::CRect(0, 0, 18, 18));
  EXPECT_EQ(row->Height.Get(), 18);
  EXPECT_EQ(row->RecordIndex, -1);
  EXPECT_EQ(line->PaintRect.Get(), mfc::CRect(0, 198, 200, 200));
  const gdi::Bitmap pixels = Paint();
  EXPECT_EQ(pixels.GetPixel(5, 199) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixels.GetPixel(5, 197) & 0xFFFFFF, 0x202020u);
  EXPECT_EQ(pixels.GetPixel(5, 0) & 0xFFFFFF, 0x202020u);
  // Pixel row 10 lies inside the 18-pixel row whether or not the hidden line above it still takes
  // its 2 pixels.
  EXPECT_EQ(pixels.GetPixel(5, 10) & 0xFFFFFF, 0x202020u);  // the row draws nothing of its own
}

TEST_F(WidgetTest, AWindowBoxKeepsItsWindowOverItself) {
  win::WNDCLASS wc{};
  wc.lpfnWndProc = &win::DefWindowProc;
  wc.lpszClassName = "qor_skin_test_child";
  win::RegisterClass(&wc);
  win::HWND child =
      win::CreateWindowEx(0, "qor_skin_test_child", "box", 0, 0, 0, 10, 10, nullptr, 0, nullptr, nullptr);
  ASSERT_TRUE(win::IsWindow(child));
  // The offset of (5,7) shows that the native window is placed in the container's coordinates, not
  // the panel's.
  top_->PluginRect = mfc::CRect(5, 7, 205, 207);
  auto* box = Add(new qor_skin::QorWndBox(), DockStyles::None, mfc::CRect(20, 30, 80, 70));
  // Setting the handle is enough to make the window a child of the container and to show it; its
  // position is checked after the painting.
  box->Handle = child;
  EXPECT_EQ(win::GetParent(child), window_);
  EXPECT_TRUE(win::IsWindowVisible(child));
  Paint();
  win::RECT r{};
  win::GetWindowRect(child, &r);
  win::POINT origin{0, 0};
  win::ClientToScreen(window_, &origin);
  // GetWindowRect answers in screen coordinates, so the container's client origin is subtracted: 5
  // + 20 = 25 across and 7 + 30 = 37 down.
  EXPECT_EQ(r.left - origin.x, 25);
  EXPECT_EQ(r.top - origin.y, 37);
  EXPECT_EQ(r.right - r.left, 60);
  EXPECT_EQ(r.bottom - r.top, 40);

  box->Visible = false;
  EXPECT_FALSE(win::IsWindowVisible(child));
  box->Visible = true;
  EXPECT_TRUE(win::IsWindowVisible(child));

  // A window that is gone: the box draws its background instead.
  win::DestroyWindow(child);
  box->BackColor = 0x000000FF;
  const gdi::Bitmap pixels = Paint();
  // The point (50,50) of the panel lies inside the box at (20,30)-(80,70); the offset of the panel
  // is added to reach the pixel.
  EXPECT_EQ(pixels.GetPixel(5 + 50, 7 + 50) & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
