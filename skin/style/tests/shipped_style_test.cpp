// The style the runtime ships (demo/cfg/system/qor_skin, converted to GBK in
// build/runtime/cfg), copied into the test's own tree: it loads at start-up
// and answers every colour, font and image name the controls ask for.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "base/config/config_manager.h"
#include "platform/testing/scratch_test.h"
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
  EXPECT_NE(mgr->GetImageList("QOR_BTN"), nullptr);
  EXPECT_EQ(mgr->GetTransparentColor("IDB_IMAGES"), gdi::RGB(255, 0, 255));
  EXPECT_EQ(Shell("xmllint --noout cfg/system/qor_skin/style.xml cfg/system/qor_skin/default/*.xml"), 0);
}

}  // namespace
