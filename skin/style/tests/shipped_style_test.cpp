// The style the runtime ships (demo/cfg/system/qor_skin, converted to GBK in
// build/runtime/cfg), copied into the test's own tree: it loads at start-up,
// answers every colour, font and image name the controls ask for, and its
// images are cut as the routines that draw them read them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "base/config/config_manager.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/bitmaps.h"
#include "platform/testing/scratch_test.h"
#include "skin/draw/memo_dc.h"
#include "skin/draw/qor_draw.h"
#include "skin/link/qor_link_controls.h"
#include "skin/style/qor_style_mgr.h"

namespace {

class ShippedStyleTest : public qor_test::ScratchTest {
 protected:
  ShippedStyleTest() {
    setenv("QOR_MODULE_DIR", (dir_ + "/").c_str(), 1);
    setenv("QOR_EXE_DIR", (dir_ + "/").c_str(), 1);
    EXPECT_EQ(Shell(std::string("cp -r '") + QOR_RUNTIME_DIR + "/cfg' '" + QOR_RUNTIME_DIR + "/skin' ."),
              0);
  }
};

TEST_F(ShippedStyleTest, TheDefaultStyleAnswersEveryNameTheControlsAsk) {
  qor_skin::QorStyleMgr* mgr = qor_skin::QorStyleMgr::GetInstance();
  ASSERT_EQ(mgr->InitStyleMgr(), 1);
  EXPECT_STREQ(mgr->GetCurrentStyle(), "经典黑");
  for (const char* name :
       {"BACKGROUND", "AXIS", "PLUG_BGCOLOR", "PLUG_FRAME", "PLUG_TEXT", "TEXTHILIGHT", "PLUG_SELCOLOR",
        "PLUG_TITLE_BGCOLOR", "PLUG_TITLE_TEXT", "PLUG_TIME_COLOR1", "UPTEXT", "EQUTEXT", "DOWNTEXT",
        "SCROLLBARTEXT", "SCROLLBARLINE", "SCROLLBARBACK", "DEFCOLOR"})
    EXPECT_NE(mgr->GetColor(name), 0xFFFFFFFFu) << name;
  for (const char* name : {"PLUG_TITLE", "PLUG_STDFONT", "SMALL", "STD", "DEFAULT"}) {
    const mfc::CFont* font = mgr->GetFont(name);
    gdi::LOGFONT lf{};
    ASSERT_TRUE(font && font->GetLogFont(&lf)) << name;
    EXPECT_STREQ(lf.lfFaceName, "宋体") << name;
    EXPECT_EQ(lf.lfCharSet, 134) << name;
  }
  for (const char* name : {"QOR_DOT", "QOR_FRAME", "QOR_MARK", "IDB_ICONS", "IDB_ICONREV",
                           "IDB_ICONREVBLACK", "IDB_IMAGES", "IMAGE_NOTSELECTED", "IMAGE_SELECTED_DARK"})
    EXPECT_NE(mgr->GetBitmap(name), nullptr) << name;
  EXPECT_NE(mgr->GetBitmap("QOR_BTN"), nullptr);
  EXPECT_EQ(mgr->GetTransparentColor("IDB_IMAGES"), 0x00808000u);
  EXPECT_EQ(Shell("xmllint --noout cfg/system/qor_skin/style.xml cfg/system/qor_skin/default/*.xml"), 0);
}

// The pixels of a style bitmap, 0x00RRGGBB.
gdi::Bitmap Pixels(const char* name) {
  gdi::Bitmap px(0, 0);
  const mfc::CBitmap* bitmap = qor_skin::QorStyleMgr::GetInstance()->GetBitmap(name);
  if (bitmap) qor_platform::CopyBitmapPixels(static_cast<gdi::HBITMAP>(bitmap->GetSafeHandle()), &px);
  return px;
}

// A 32-bit surface filled with one colour.
struct Surface {
  Surface(int cx, int cy, gdi::COLORREF fill) {
    bitmap.CreateBitmap(8, 8, 1, 32, nullptr);
    target.CreateCompatibleDC(nullptr);
    target.SelectObject(&bitmap);
    dc = std::make_unique<qor_skin::CMemoDC>(&target, cx, cy, fill);
  }
  mfc::CBitmap bitmap;
  mfc::CDC target;
  std::unique_ptr<qor_skin::CMemoDC> dc;
};

// The scroll bars copy cell 1 of "QOR_BTN" (a bitmap) on dark backgrounds
// and cell 5 on light ones, and stretch its last row and column: both cells
// are faces, flat past their edge and bevel, the dark one the darker.
TEST_F(ShippedStyleTest, TheButtonStripHoldsAFaceForDarkAndForLightStyles) {
  ASSERT_EQ(qor_skin::QorStyleMgr::GetInstance()->InitStyleMgr(), 1);
  const gdi::Bitmap strip = Pixels("QOR_BTN");
  ASSERT_GE(strip.width(), 6 * 21);
  ASSERT_EQ(strip.height(), 21);
  uint32_t fills[2] = {};
  for (const int cell : {1, 5}) {
    const int x0 = 21 * cell;
    const uint32_t fill = strip.GetPixel(x0 + 20, 20);
    int uneven = 0;
    for (int y = 2; y < 21; ++y)
      for (int x = 2; x < 21; ++x) uneven += strip.GetPixel(x0 + x, y) != fill;
    EXPECT_EQ(uneven, 0) << "cell " << cell;
    EXPECT_NE(strip.GetPixel(x0, 0), fill) << "cell " << cell << ": its closing line would not show";
    fills[cell == 5] = fill;
  }
  auto brightness = [](uint32_t c) { return ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3; };
  EXPECT_LT(brightness(fills[0]), brightness(fills[1]));
}

// The check box copies its images with the fixed transparent key 0x00808000
// and the rich text's icons with the key of "IDB_IMAGES": on a black surface
// neither leaves a pixel of the images' background.
TEST_F(ShippedStyleTest, CheckBoxesAndTextIconsShowNoBackgroundOfTheirImages) {
  qor_skin::QorStyleMgr* mgr = qor_skin::QorStyleMgr::GetInstance();
  ASSERT_EQ(mgr->InitStyleMgr(), 1);
  for (const char* name : {"IDB_IMAGES", "IMAGE_NOTSELECTED", "IMAGE_SELECTED_DARK"}) {
    const gdi::Bitmap image = Pixels(name);
    ASSERT_GE(image.width(), 16) << name;
    ASSERT_GE(image.height(), 17) << name;
  }
  Surface s(80, 20, 0);
  mfc::CString font = "PLUG_STDFONT", colour = "PLUG_TEXT";
  qor_skin::QorControlContainer boxes;
  auto* empty = new qor_skin::QorCheckBox(nullptr, nullptr, mfc::CRect(0, 0, 16, 17), "", font, colour,
                                          static_cast<qor_skin::QorControlOption::CMDTYPE>(1), 0);
  auto* ticked = new qor_skin::QorCheckBox(nullptr, nullptr, mfc::CRect(20, 0, 36, 17), "", font, colour,
                                           static_cast<qor_skin::QorControlOption::CMDTYPE>(1), 0);
  ticked->state = true;
  boxes.AddControls(empty);
  boxes.AddControls(ticked);
  boxes.OnDraw(s.dc.get());
  boxes.RemoveAll();
  const win::RECT line{40, 0, 80, 20};
  qor_skin::QorDraw::DrawRichText(s.dc.get(), &line, "<*si=IMAGE_SELECTED_DARK*><*si=IDB_IMAGES*>",
                                  mfc::CRect(0, 0, 0, 0), 0, 100);
  gdi::Bitmap px(0, 0);
  ASSERT_TRUE(qor_platform::CopyBitmapPixels(*s.dc->GetCurrentBitmap(), &px));
  const uint32_t backgrounds[] = {Pixels("IMAGE_NOTSELECTED").GetPixel(0, 0),
                                  Pixels("IMAGE_SELECTED_DARK").GetPixel(0, 0),
                                  Pixels("IDB_IMAGES").GetPixel(0, 0)};
  int shown = 0, drawn = 0;
  for (int y = 0; y < px.height(); ++y)
    for (int x = 0; x < px.width(); ++x) {
      drawn += px.GetPixel(x, y) != 0;
      for (const uint32_t b : backgrounds) shown += px.GetPixel(x, y) == b;
    }
  EXPECT_EQ(shown, 0);
  EXPECT_GT(drawn, 4 * 100);  // the two boxes and the two icons are there
  EXPECT_EQ(px.GetPixel(0, 0), 0u);
  EXPECT_EQ(px.GetPixel(20, 0), 0u);
}

// Each toolbar icon at scale 2 is its scale-1 picture enlarged, on a dark
// surface (the dark mask) and a light one.
TEST_F(ShippedStyleTest, ToolbarIconsAtScaleTwoAreTheirScaleOnePictures) {
  ASSERT_EQ(qor_skin::QorStyleMgr::GetInstance()->InitStyleMgr(), 1);
  for (const gdi::COLORREF background : {gdi::RGB(0, 0, 0), gdi::RGB(240, 240, 240)}) {
    Surface one(19 * 28, 19, background), big(38 * 28, 38, background);
    for (int icon = 0; icon < 28; ++icon) {
      qor_skin::QorDraw::DrawKwbIcons(one.dc.get(), icon, 19 * icon, 0, 1, 1);
      qor_skin::QorDraw::DrawKwbIcons(big.dc.get(), icon, 38 * icon, 0, 2, 1);
    }
    gdi::Bitmap small_px(0, 0), big_px(0, 0);
    ASSERT_TRUE(qor_platform::CopyBitmapPixels(*one.dc->GetCurrentBitmap(), &small_px));
    ASSERT_TRUE(qor_platform::CopyBitmapPixels(*big.dc->GetCurrentBitmap(), &big_px));
    for (int icon = 0; icon < 28; ++icon) {
      int differing = 0;
      for (int y = 0; y < 38; ++y)
        for (int x = 0; x < 38; ++x)
          differing += big_px.GetPixel(38 * icon + x, y) != small_px.GetPixel(19 * icon + x / 2, y / 2);
      EXPECT_EQ(differing, 0) << "icon " << icon << " on " << std::hex << background;
    }
  }
}

}  // namespace
