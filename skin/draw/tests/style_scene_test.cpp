// A scene drawn in the style the runtime ships, kept as an exact reference
// picture (data/style_scene.png, looked at when it was made): the title
// band, percent bars both ways, marks at scales 1 and 2, arrow buttons,
// icons on both backgrounds, underlined numbers, an axis and a line of rich
// text with icons. QOR_UPDATE_SCENE=1 writes the reference anew after a
// deliberate change.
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
#include "skin/style/qor_style_mgr.h"

namespace {

using qor_skin::QorDraw;

class StyleSceneTest : public qor_test::ScratchTest {
 protected:
  StyleSceneTest() {
    setenv("QOR_MODULE_DIR", (dir_ + "/").c_str(), 1);
    setenv("QOR_EXE_DIR", (dir_ + "/").c_str(), 1);
    EXPECT_EQ(Shell(std::string("cp -r '") + QOR_RUNTIME_DIR + "/cfg' '" + QOR_RUNTIME_DIR + "/skin' ."),
              0);
  }
};

void DrawScene(mfc::CDC* dc) {
  qor_skin::QorStyleMgr* style = qor_skin::QorStyleMgr::GetInstance();
  QorDraw draw;
  QorDraw::FillRect(dc, 0, 0, 320, 200, 0xFFFFFFFF);
  qor_skin::PluginTitle(u8"浦发银行 600000").Draw(dc, mfc::CRect(0, 0, 320, 200));

  const win::RECT upright{8, 24, 24, 84}, lying{32, 24, 152, 40};
  QorDraw::Draw3DPercentBar(dc, &upright, 44, style->GetColor("UPTEXT"), style->GetColor("DOWNTEXT"), 0);
  QorDraw::Draw3DPercentBar(dc, &lying, 110, style->GetColor("UPTEXT"), style->GetColor("DOWNTEXT"), 1);
  const win::RECT thin{32, 46, 152, 50};
  QorDraw::Draw3DPercentBar(dc, &thin, 70, gdi::RGB(255, 200, 0), gdi::RGB(60, 60, 60), 1);

  draw.DrawArrow(dc, 42, 64, 3, style->GetColor("UPTEXT"), false, 1, false);
  draw.DrawArrow(dc, 58, 64, 2, style->GetColor("DOWNTEXT"), true, 1, false);
  draw.DrawArrow(dc, 82, 66, 3, style->GetColor("UPTEXT"), false, 2, false);
  draw.DrawArrow(dc, 112, 66, 2, style->GetColor("DOWNTEXT"), false, 2, false);
  for (int d = 0; d < 4; ++d) {
    const win::RECT box{160 + d * 18, 24, 176 + d * 18, 40};
    draw.DrawArrowButton(dc, &box, style->GetColor("SCROLLBARLINE"), style->GetColor("SCROLLBARBACK"), d,
                         false);
  }
  for (int i = 0; i < 5; ++i) QorDraw::DrawKwbIcons(dc, i, 160 + i * 22, 46, 1, 1);
  QorDraw::FillRect(dc, 160, 70, 150, 22, gdi::RGB(240, 240, 240));
  for (int i = 5; i < 10; ++i) QorDraw::DrawKwbIcons(dc, i, 160 + (i - 5) * 22, 71, 1, 0);

  dc->SetBkMode(gdi::TRANSPARENT);
  dc->SelectObject(const_cast<mfc::CFont*>(style->GetFont("PLUG_STDFONT")));
  dc->SetTextColor(style->GetColor("UPTEXT"));
  draw.DrawUL(dc, 8, 96, "+12.34", true);
  dc->SetTextColor(style->GetColor("DOWNTEXT"));
  draw.DrawUL(dc, 80, 96, "-5.6", true);
  dc->SetTextColor(style->GetColor("EQUTEXT"));
  draw.DrawUL(dc, 140, 96, "100", false);
  draw.HoriDotLine(dc, 8, 312, 114);
  draw.VertFrameLine(dc, 200, 94, 112);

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

TEST_F(StyleSceneTest, TheShippedStyleDrawsTheReferenceScene) {
  ASSERT_EQ(qor_skin::QorStyleMgr::GetInstance()->InitStyleMgr(), 1);
  mfc::CBitmap bitmap;
  bitmap.CreateBitmap(8, 8, 1, 32, nullptr);
  mfc::CDC target;
  target.CreateCompatibleDC(nullptr);
  target.SelectObject(&bitmap);
  gdi::Bitmap px(0, 0);
  {
    qor_skin::CMemoDC dc(&target, 320, 200, 0);
    mfc::CFont* font = dc.GetCurrentFont();
    DrawScene(&dc);
    dc.SelectObject(font);
    ASSERT_TRUE(qor_platform::CopyBitmapPixels(*dc.GetCurrentBitmap(), &px));
  }
  qor_test::ExpectMatchesReferencePicture(
      px, std::string(QOR_SOURCE_DIR) + "/skin/draw/tests/data/style_scene.png");
}

}  // namespace
