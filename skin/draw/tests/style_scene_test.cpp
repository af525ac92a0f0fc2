// Scenes drawn in the style the runtime ships, kept as exact reference
// pictures (looked at when they were made). data/style_scene.png: the title
// band, percent bars both ways, marks at scales 1 and 2, arrow buttons,
// icons on both backgrounds, underlined numbers, an axis and a line of rich
// text with icons. data/shipped_images_scene.png: what the style's images
// make of scroll bars, check boxes and toolbar icons at scales 1 and 2, on
// the style's dark background and on a light one. QOR_UPDATE_SCENE=1 writes
// the references anew after a deliberate change.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/bitmaps.h"
#include "platform/testing/reference_picture.h"
#include "platform/testing/scratch_test.h"
#include "skin/draw/memo_dc.h"
#include "skin/draw/plugin_title.h"
#include "skin/draw/qor_draw.h"
#include "skin/link/qor_link_controls.h"
#include "skin/scroll/plugin_scroll_bar.h"
#include "skin/scroll/scroll_draw_internal.h"
#include "skin/style/qor_style_mgr.h"

namespace {

using qor_skin::QorDraw;

// Points both folder variables at the test's own scratch folder and copies the runtime's cfg and
// skin there. A fixture's constructor runs before the test body, so all of this is in place when
// the body calls InitStyleMgr.
class StyleSceneTest : public qor_test::ScratchTest {
 protected:
  StyleSceneTest() {
    setenv("QOR_MODULE_DIR", (dir_ + "/").c_str(), 1);
    setenv("QOR_EXE_DIR", (dir_ + "/").c_str(), 1);
    // An ASSERT cannot stand in a constructor, so a failed copy is only recorded here and the test
    // body still runs.
    EXPECT_EQ(Shell(std::string("cp -r '") + QOR_RUNTIME_DIR + "/cfg' '" + QOR_RUNTIME_DIR + "/skin' ."),
              0);
  }
};

// Draws from the back to the front: the fill covers the whole 320 x 200 surface first, and each
// later call paints over what is already there. The order of the calls is thus part of the
// reference picture.
void DrawScene(mfc::CDC* dc) {
  qor_skin::QorStyleMgr* style = qor_skin::QorStyleMgr::GetInstance();
  QorDraw draw;
  QorDraw::FillRect(dc, 0, 0, 320, 200, 0xFFFFFFFF);
  qor_skin::PluginTitle(u8"浦发银行 600000").Draw(dc, mfc::CRect(0, 0, 320, 200));

  // One bar is 16 wide and 60 high, the other 120 wide and 16 high. The last argument of the calls
  // below goes with the shape: 0 for the upright bar, 1 for the lying ones.
  const win::RECT upright{8, 24, 24, 84}, lying{32, 24, 152, 40};
  QorDraw::Draw3DPercentBar(dc, &upright, 44, style->GetColor("UPTEXT"), style->GetColor("DOWNTEXT"), 0);
  QorDraw::Draw3DPercentBar(dc, &lying, 110, style->GetColor("UPTEXT"), style->GetColor("DOWNTEXT"), 1);
  // Only 4 pixels high and in fixed colours, so this bar does not change with the style's colours.
  const win::RECT thin{32, 46, 152, 50};
  QorDraw::Draw3DPercentBar(dc, &thin, 70, gdi::RGB(255, 200, 0), gdi::RGB(60, 60, 60), 1);

  draw.DrawArrow(dc, 42, 64, 3, style->GetColor("UPTEXT"), false, 1, false);
  draw.DrawArrow(dc, 58, 64, 2, style->GetColor("DOWNTEXT"), true, 1, false);
  draw.DrawArrow(dc, 82, 66, 3, style->GetColor("UPTEXT"), false, 2, false);
  draw.DrawArrow(dc, 112, 66, 2, style->GetColor("DOWNTEXT"), false, 2, false);
  // One 16 x 16 button for each direction 0 to 3, with 2 pixels between them: d = 3 spans x 214 to
  // 230.
  for (int d = 0; d < 4; ++d) {
    const win::RECT box{160 + d * 18, 24, 176 + d * 18, 40};
    draw.DrawArrowButton(dc, &box, style->GetColor("SCROLLBARLINE"), style->GetColor("SCROLLBARBACK"), d,
                         false);
  }
  for (int i = 0; i < 5; ++i) QorDraw::DrawKwbIcons(dc, i, 160 + i * 22, 46, 1, 1);
  QorDraw::FillRect(dc, 160, 70, 150, 22, gdi::RGB(240, 240, 240));
  // Subtracting 5 starts the second row at x 160 again, so icon 9 stands at 160 + 4 * 22 = 248,
  // right under icon 4.
  for (int i = 5; i < 10; ++i) QorDraw::DrawKwbIcons(dc, i, 160 + (i - 5) * 22, 71, 1, 0);

  dc->SetBkMode(gdi::TRANSPARENT);
  // SelectObject takes a pointer to a non-const font, hence the cast. The font stays selected when
  // the scene ends; Drawn puts the earlier one back.
  dc->SelectObject(const_cast<mfc::CFont*>(style->GetFont("PLUG_STDFONT")));
  dc->SetTextColor(style->GetColor("UPTEXT"));
  draw.DrawUL(dc, 8, 96, "+12.34", true);
  dc->SetTextColor(style->GetColor("DOWNTEXT"));
  draw.DrawUL(dc, 80, 96, "-5.6", true);
  dc->SetTextColor(style->GetColor("EQUTEXT"));
  draw.DrawUL(dc, 140, 96, "100", false);
  draw.HoriDotLine(dc, 8, 312, 114);
  draw.VertFrameLine(dc, 200, 94, 112);

  // Both axes share this band, rows 116 to 176, which lies between the number row above and the
  // rich text line that starts at 178.
  const win::RECT clip{0, 116, 320, 176};
  QorDraw::DrawAxis(dc, true, win::POINT{8, 150}, win::POINT{300, 150}, 0, 100, 10, "Vol", 0xFFFFFFFF,
                    &clip, true, 0);
  QorDraw::DrawAxis(dc, false, win::POINT{40, 170}, win::POINT{40, 120}, 9.5f, 10.5f, 4, nullptr,
                    0xFFFFFFFF, &clip, false, 0);

  const win::RECT line{4, 178, 316, 198};
  QorDraw::DrawRichText(dc, &line,
                        "<*si=IMAGE_SELECTED_DARK*><*sc=UPTEXT*>涨 <*b*>+1.25<*b=0*><*sc*> "
                        "<*si=IMAGE_NOTSELECTED*><*c=00FFFF*>提示<*c*> <*si=IDB_IMAGES*><*u*>详情",
                        mfc::CRect(0, 0, 0, 0), 0, 100);
}

// A plug-in scroll bar beside a view, `total` lines of 10 pixels scrolled to
// `pos`.
void DrawPluginBar(mfc::CDC* dc, const mfc::CRect& view, int orientation, int total, int pos) {
  // The range has to be known before a position in it means anything, so SetScrollInfo comes
  // before SetScrollPos. With 40 lines of 10 pixels in a view 112 pixels high, 400 pixels of
  // content stand against 112 and there is something to scroll.
  qor_skin::PluginScrollBar bar;
  bar.Create(nullptr, qor_skin::PluginScrollBar::kBorderDefault, orientation);
  bar.SetScrollInfo(view, 10, total, 0);
  bar.SetScrollPos(pos);
  bar.Draw(dc);
}

// A bar with the shared drawing in the colours of a light style.
void DrawLightBar(mfc::CDC* dc, const mfc::CRect& rect, bool vertical, int pos, int page, int total) {
  const qor_skin::ScrollColors light{gdi::RGB(240, 240, 240), gdi::RGB(128, 128, 128),
                                     gdi::RGB(160, 160, 160), gdi::RGB(96, 96, 96),
                                     gdi::RGB(228, 228, 228)};
  // The callback holds this function's parameters by reference, so it is good only while this call
  // runs. It passes on the same pos, page and total that the drawing gets, which keeps the
  // computed positions in step with the bar drawn.
  qor_skin::DrawScrollBar(dc, rect, pos, page, total, vertical, light,
                          [&](const mfc::CRect& r, int out[4]) {
                            qor_skin::PluginScrollBar::CalcScrollPos(r, out, pos, page, total, vertical);
                          });
}

// Draws an unticked box, a ticked one 22 pixels below it and one without a label. With a null clip
// rectangle the labels are drawn unclipped.
void DrawCheckBoxes(mfc::CDC* dc, int x, int y, const char* colour_name) {
  // Named variables are needed here, as the check box takes font and colour by non-const reference
  // and a temporary would not bind.
  mfc::CString font = "PLUG_STDFONT", colour = colour_name;
  // The action matters only when a click is handled, which never happens in this scene; any value
  // would draw the same.
  const auto click = static_cast<qor_skin::QorControlOption::CMDTYPE>(1);
  qor_skin::QorControlContainer boxes;
  boxes.AddControls(new qor_skin::QorCheckBox(nullptr, nullptr, mfc::CRect(x, y, x + 60, y + 17), "未选",
                                              font, colour, click, 0));
  auto* ticked = new qor_skin::QorCheckBox(nullptr, nullptr, mfc::CRect(x, y + 22, x + 60, y + 39),
                                           "选中", font, colour, click, 0);
  ticked->state = true;
  boxes.AddControls(ticked);
  // An empty label has width 0, so the box image stands exactly at x + 50 instead of after a text.
  boxes.AddControls(new qor_skin::QorCheckBox(nullptr, nullptr, mfc::CRect(x + 50, y, x + 66, y + 17), "",
                                              font, colour, click, 0));
  boxes.OnDraw(dc);
  // Deletes the three boxes made with new above; ticked must not be used after this.
  boxes.RemoveAll();
}

// Two halves, each 160 wide: the left in the style's background colour, the right in a fixed light
// grey. The fills come first, as they would cover anything drawn before them.
void DrawImagesScene(mfc::CDC* dc) {
  qor_skin::QorStyleMgr* style = qor_skin::QorStyleMgr::GetInstance();
  QorDraw::FillRect(dc, 0, 0, 160, 176, style->GetColor("PLUG_BGCOLOR"));
  QorDraw::FillRect(dc, 160, 0, 160, 176, gdi::RGB(240, 240, 240));
  dc->SetBkMode(gdi::TRANSPARENT);

  // The shipped style's own background: the dark face.
  DrawPluginBar(dc, mfc::CRect(0, 8, 40, 120), 1, 40, 12);
  DrawPluginBar(dc, mfc::CRect(0, 8, 64, 120), 1, 40, 0);
  DrawPluginBar(dc, mfc::CRect(70, 8, 156, 60), 0, 30, 5);
  DrawCheckBoxes(dc, 72, 72, "PLUG_TEXT");
  for (int i = 0; i < 3; ++i) QorDraw::DrawKwbIcons(dc, i, 4 + i * 22, 130, 1, 1);
  // At scale 2 the icons are 42 pixels apart instead of 22, which leaves room for the doubled
  // size.
  QorDraw::DrawKwbIcons(dc, 3, 72, 130, 2, 1);
  QorDraw::DrawKwbIcons(dc, 4, 114, 130, 2, 1);

  // A light background: the light face and the light icon mask.
  DrawLightBar(dc, mfc::CRect(166, 8, 183, 121), true, 12, 11, 40);
  DrawLightBar(dc, mfc::CRect(190, 44, 316, 61), false, 20, 8, 30);
  DrawCheckBoxes(dc, 232, 72, "PLUG_TITLE_BGCOLOR");
  for (int i = 5; i < 8; ++i) QorDraw::DrawKwbIcons(dc, i, 166 + (i - 5) * 22, 130, 1, 1);
  QorDraw::DrawKwbIcons(dc, 8, 234, 130, 2, 1);
  QorDraw::DrawKwbIcons(dc, 9, 276, 130, 2, 1);
}

// The scene drawn on a 32-bit surface of width x height.
gdi::Bitmap Drawn(int width, int height, void (*scene)(mfc::CDC*)) {
  // Declared before target so that it is destroyed after it: a bitmap should not go while a device
  // context still has it selected.
  mfc::CBitmap bitmap;
  bitmap.CreateBitmap(8, 8, 1, 32, nullptr);
  mfc::CDC target;
  target.CreateCompatibleDC(nullptr);
  // A new memory device context holds a monochrome bitmap in GDI. Selecting a 32-bit one gives the
  // surface made from target its colour depth; the 8 x 8 size has no bearing on the scene's size.
  target.SelectObject(&bitmap);
  gdi::Bitmap px(0, 0);
  qor_skin::CMemoDC dc(&target, width, height, 0);
  // The scenes leave a font of the style manager selected, so the first one is kept here and put
  // back before dc goes.
  mfc::CFont* font = dc.GetCurrentFont();
  scene(&dc);
  dc.SelectObject(font);
  // The pixels are copied out while dc still holds its bitmap; px is what outlives this function.
  EXPECT_TRUE(qor_platform::CopyBitmapPixels(*dc.GetCurrentBitmap(), &px));
  return px;
}

TEST_F(StyleSceneTest, TheShippedStyleDrawsTheReferenceScene) {
  // The scene reads its colours and fonts from this manager, so a failed start ends the test here
  // rather than in a puzzling picture difference.
  ASSERT_EQ(qor_skin::QorStyleMgr::GetInstance()->InitStyleMgr(), 1);
  qor_test::ExpectMatchesReferencePicture(
      Drawn(320, 200, DrawScene), std::string(QOR_SOURCE_DIR) + "/skin/draw/tests/data/style_scene.png");
}

TEST_F(StyleSceneTest, TheShippedImagesDrawScrollBarsCheckBoxesAndIcons) {
  ASSERT_EQ(qor_skin::QorStyleMgr::GetInstance()->InitStyleMgr(), 1);
  // The size has to match the two fills of DrawImagesScene, which together cover 320 x 176.
  qor_test::ExpectMatchesReferencePicture(
      Drawn(320, 176, DrawImagesScene),
      std::string(QOR_SOURCE_DIR) + "/skin/draw/tests/data/shipped_images_scene.png");
}

}  // namespace
