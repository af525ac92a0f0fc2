// The style manager over a style list: the default style and its lookups,
// switching styles, the font fallback, and the failures that leave the
// manager painting with no colour. Each case runs in a process of its own
// (the manager is process-wide).
#include "skin/style/qor_style_mgr.h"

#include <gtest/gtest.h>

#include <string>

#include "skin/style/tests/style_tree.h"

namespace {

using qor_skin::QorStyleMgr;
using qor_skin::StyleList;

// Four style elements, one of them nameless, so the list keeps three records. The first is not the
// default and has blanks inside its name, and "BROKEN" names a colour file that no test writes.
// The paths mix both kinds of slash, while the records are expected with backslashes alone.
const char kList[] = R"(<?xml version="1.0" encoding="GB2312"?>
<styles>
  <style name=" 白色 " des="white"><colorfont file="white\colorfont.xml"/><img file="white\images.xml"/></style>
  <other name="IGNORED" default="1"/>
  <style name="黑色" default="1" des="black">
    <colorfont file="black/colorfont.xml"/><img file="black\images.xml"/><misc file="x"/>
  </style>
  <style name="" default="0"/>
  <style name="BROKEN"><colorfont file="missing.xml"/><img file="black\images.xml"/></style>
</styles>
)";

// "DEFCOLOR" and the "DEFAULT" font answer for names left out here: "AXIS" gives 0x00123456 and
// "SMALL" the height -13. No other entry has these values, so a match proves the fallback.
const char kBlack[] = R"(<globals>
  <colors>
    <color name="BACKGROUND" value="0x00000000"/>
    <color name="PLUG_TEXT" value="0x00C0C0C0"/>
    <color name="DEFCOLOR" value="0x00123456"/>
  </colors>
  <fonts>
    <font qorfontname="PLUG_TITLE" height="-12"/>
    <font qorfontname="DEFAULT" height="-13"/>
  </fonts>
</globals>)";

// Has no "PLUG_TEXT", "DEFCOLOR" or "DEFAULT" font, so after a switch to it a lookup shows what
// remains of the black style and what is gone.
const char kWhite[] = R"(<globals>
  <colors><color name="BACKGROUND" value="0x00FFFFFF"/></colors>
  <fonts><font qorfontname="PLUG_TITLE" height="-14"/></fonts>
</globals>)";

const char kImages[] = R"(<images><image name="QOR_DOT" file="img\dot.bmp" mask="255,0,255"/></images>)";

// A 2 x 1 bitmap file, 24 bits.
const char kDot[] =
    "BM\x3E\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0"
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xFF\0\0\0\xFF\0\0\0";

// Returns 0 for a null font or one whose data cannot be read. The heights in the style files are
// negative, so 0 matches none of them.
int HeightOf(const mfc::CFont* font) {
  gdi::LOGFONT lf{};
  if (!font || !font->GetLogFont(&lf)) return 0;
  return lf.lfHeight;
}

class StyleMgrTest : public StyleTree {
 protected:
  StyleMgrTest() {
    // The length is passed because the data holds zero bytes, at which a plain char pointer would
    // end the string; the -1 drops the literal's own terminator.
    Write("img/dot.bmp", std::string(kDot, sizeof kDot - 1));
    WriteStyleFile("black/colorfont.xml", kBlack);
    WriteStyleFile("black/images.xml", kImages);
    WriteStyleFile("white/colorfont.xml", kWhite);
    WriteStyleFile("white/images.xml", "<images/>");
  }
  // Runs after the base constructor has set the folders and read config.xml, but before the
  // constructor body writes the style files, so the instance exists before they do.
  QorStyleMgr* mgr_ = QorStyleMgr::GetInstance();
};

TEST_F(StyleMgrTest, TheDefaultStyleAnswersByName) {
  WriteStyleFile("style.xml", kList);
  EXPECT_EQ(mgr_, QorStyleMgr::GetInstance());
  EXPECT_EQ(mgr_->GetColor("BACKGROUND"), 0xFFFFFFFFu);  // nothing loaded yet
  EXPECT_EQ(mgr_->GetFont("DEFAULT"), nullptr);
  EXPECT_EQ(mgr_->GetBitmap("QOR_DOT"), nullptr);
  EXPECT_EQ(mgr_->GetTransparentColor("QOR_DOT"), 0u);
  EXPECT_EQ(mgr_->LoadStyle("黑色"), 0);  // the list is not read yet

  ASSERT_EQ(mgr_->InitStyleMgr(), 1);
  EXPECT_EQ(mgr_->InitStyleMgr(), 1);
  EXPECT_STREQ(mgr_->GetCurrentStyle(), "黑色");
  StyleList* list = StyleList::GetInstance();
  // White, black and "BROKEN" in file order: the other element is no style and the nameless one is
  // dropped. Index 1 below is therefore the black style.
  ASSERT_EQ(list->Records().size(), 3u);
  EXPECT_STREQ(list->Records()[1].colorfont_file, (StylePath("") + "black/colorfont.xml").c_str());
  EXPECT_STREQ(list->Records()[1].image_file, StylePath("black/images.xml").c_str());
  EXPECT_STREQ(list->Records()[1].description, "black");

  EXPECT_EQ(mgr_->GetColor("BACKGROUND"), 0u);
  EXPECT_EQ(mgr_->GetColor("PLUG_TEXT"), 0x00C0C0C0u);
  EXPECT_EQ(mgr_->GetColor("AXIS"), 0x00123456u);  // the default colour
  EXPECT_EQ(HeightOf(mgr_->GetFont("PLUG_TITLE")), -12);
  EXPECT_EQ(HeightOf(mgr_->GetFont("SMALL")), -13);  // the "DEFAULT" font
  ASSERT_NE(mgr_->GetBitmap("QOR_DOT"), nullptr);
  EXPECT_EQ(mgr_->GetImageList("QOR_DOT"), nullptr);
  EXPECT_EQ(mgr_->GetTransparentColor("QOR_DOT"), gdi::RGB(255, 0, 255));

  // Names with blanks around them find the style; a style without "DEFAULT" has no fallback.
  ASSERT_EQ(mgr_->LoadStyle("\t白色  "), 1);
  EXPECT_EQ(mgr_->GetColor("BACKGROUND"), 0x00FFFFFFu);
  EXPECT_EQ(mgr_->GetColor("PLUG_TEXT"), 0x00123456u);  // the earlier default stays
  EXPECT_EQ(HeightOf(mgr_->GetFont("PLUG_TITLE")), -14);
  EXPECT_EQ(mgr_->GetFont("SMALL"), nullptr);
  EXPECT_EQ(mgr_->GetBitmap("QOR_DOT"), nullptr);

  EXPECT_EQ(mgr_->LoadStyle(""), 0);
  EXPECT_EQ(mgr_->LoadStyle("IGNORED"), 0);
  EXPECT_EQ(mgr_->LoadStyle("BROKEN"), 0);
  // The name is kept as it was passed, blanks included, and the three refused loads above do not
  // change it.
  EXPECT_STREQ(mgr_->GetCurrentStyle(), "\t白色  ");
}

TEST_F(StyleMgrTest, ADefaultStyleThatDoesNotLoadLeavesNoColour) {
  std::string list = kList;
  // 19 is the length of "black/colorfont.xml". The image path stays as it is, so only the colour
  // and font file is missing.
  list.replace(list.find("black/colorfont.xml"), 19, "black/nowhere.xml");
  WriteStyleFile("style.xml", list);
  EXPECT_EQ(mgr_->InitStyleMgr(), 0);
  EXPECT_FALSE(mgr_->IsInitialised());
  EXPECT_EQ(mgr_->LoadStyle("白色"), 1);  // listed, but not loaded before initialisation
  EXPECT_EQ(mgr_->GetColor("BACKGROUND"), 0xFFFFFFFFu);
  EXPECT_EQ(mgr_->InitStyleMgr(), 1);  // the retry counts the earlier style data
  // Names that kBlack defines answer "no colour" too, so a return of 1 from the retry does not
  // prove that colours were loaded.
  for (const char* name : {"BACKGROUND", "PLUG_TEXT", "DEFCOLOR"})
    EXPECT_EQ(mgr_->GetColor(name), 0xFFFFFFFFu);
  EXPECT_EQ(mgr_->GetFont("PLUG_TITLE"), nullptr);
}

TEST_F(StyleMgrTest, ADefaultBeforeTheNameLeavesNoDefault) {
  // Only the order of the attributes matters here: with default ahead of name the style is still
  // listed, but no default name is recorded and initialisation fails.
  WriteStyleFile("style.xml", R"(<styles>
    <style default="1" name="黑色"><colorfont file="black\colorfont.xml"/><img file="black\images.xml"/></style>
  </styles>)");
  EXPECT_EQ(mgr_->InitStyleMgr(), 0);
  EXPECT_TRUE(StyleList::GetInstance()->DefaultName().IsEmpty());
  EXPECT_EQ(StyleList::GetInstance()->Records().size(), 1u);
}

TEST_F(StyleMgrTest, WithoutAStyleListNothingLoads) {
  // No style.xml is written in this case; the fixture provides just config.xml and the files a
  // list would name.
  EXPECT_EQ(mgr_->InitStyleMgr(), 0);
  EXPECT_FALSE(StyleList::GetInstance()->Read());
  EXPECT_EQ(mgr_->GetColor("BACKGROUND"), 0xFFFFFFFFu);
}

}  // namespace
