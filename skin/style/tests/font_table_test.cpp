// Fonts of a style file: defaults, the first of a name, skipped elements,
// numbers and face names cut to their fields, and saves in name order.
#include "skin/style/font_table.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <string>

#include "skin/style/tests/style_tree.h"

namespace {

using qor_skin::FontTable;

// Seven elements that give four fonts: the second PLUG_TITLE, the element without a name and the
// one with an empty name drop out. BYTES carries numbers that do not fit a byte, and ONLY has no
// attributes beyond its name, so it shows the defaults.
const char kFonts[] = R"(<?xml version="1.0" encoding="GB2312"?>
<globals>
  <colors><color name="A" value="0x00000001"/></colors>
  <fonts>
    <font qorfontname="PLUG_TITLE" facename="Arial" height="-12" weight="700" charset="134" des="标题"/>
    <font qorfontname="PLUG_TITLE" facename="Courier" height="-20"/>
    <font qorfontname="ONLY"/>
    <font/>
    <font qorfontname="" height="-30"/>
    <typeface qorfontname="BYTES" itatic="257" underline="1" quality="3" outprecision="-1"
              pitchandfamily="49" width="6"/>
    <font qorfontname="DEFAULT" des="缺省"/>
  </fonts>
  <!-- 结束 -->
</globals>
)";

// Uses EXPECT because ASSERT needs a function returning void. For a null font the zeroed LOGFONT
// comes back, so the caller's comparisons go on without a crash.
gdi::LOGFONT LogFontOf(const mfc::CFont* font) {
  gdi::LOGFONT lf{};
  EXPECT_TRUE(font && font->GetLogFont(&lf));
  return lf;
}

class FontTableTest : public StyleTree {
 protected:
  FontTableTest() { table_.SetConfigKeyName("qor_skin\\style"); }
  FontTable table_;
};

TEST_F(FontTableTest, FieldsDefaultsAndTheFirstOfAName) {
  const std::string file = WriteStyleFile("fonts.xml", kFonts);
  ASSERT_TRUE(table_.Load(file.c_str()));
  EXPECT_EQ(table_.GetPath(), file.c_str());
  ASSERT_EQ(table_.GetNames().size(), 4u);  // BYTES, DEFAULT, ONLY, PLUG_TITLE

  gdi::LOGFONT title = LogFontOf(table_.GetFont("PLUG_TITLE"));
  EXPECT_STREQ(title.lfFaceName, "Arial");
  EXPECT_EQ(title.lfHeight, -12);
  EXPECT_EQ(title.lfWeight, 700);
  EXPECT_EQ(title.lfCharSet, 134);
  EXPECT_STREQ(table_.GetDescription("PLUG_TITLE"), "标题");

  gdi::LOGFONT only = LogFontOf(table_.GetFont("ONLY"));
  // These are the values of absent attributes: face name, height and weight have defaults of their
  // own, the other fields checked here are 0.
  EXPECT_STREQ(only.lfFaceName, "宋体");
  EXPECT_EQ(only.lfHeight, -16);
  EXPECT_EQ(only.lfWeight, 400);
  EXPECT_EQ(only.lfWidth, 0);
  EXPECT_EQ(only.lfCharSet, 0);

  gdi::LOGFONT bytes = LogFontOf(table_.GetFont("BYTES"));  // any element name counts
  // The field is one byte, so 257 keeps its low eight bits, 1.
  EXPECT_EQ(bytes.lfItalic, 1);
  EXPECT_EQ(bytes.lfUnderline, 1);
  EXPECT_EQ(bytes.lfQuality, 3);
  // In the same way -1 becomes 255.
  EXPECT_EQ(bytes.lfOutPrecision, 255);
  EXPECT_EQ(bytes.lfPitchAndFamily, 49);
  EXPECT_EQ(bytes.lfWidth, 6);
  EXPECT_EQ(table_.GetFont("MISSING"), nullptr);
  EXPECT_EQ(table_.GetFont(nullptr), nullptr);
}

TEST_F(FontTableTest, NumbersSaturateAndFaceNamesEndOnACharacter) {
  TiXmlDocument doc;
  std::string face40;
  // Each of these characters takes two bytes in GBK, so the name has 40 bytes, more than the 31
  // that fit.
  for (int i = 0; i < 20; ++i) face40 += "宋";
  std::string face_ascii(40, 'F');
  std::string text = "<font height=\"99999999999\" weight=\"-99999999999\" charset=\"-122\" facename=\"" +
                     face40 + "\"/><font facename=\"" + face_ascii + "\"/>";
  // The legacy encoding keeps TinyXML from reading the GBK bytes as UTF-8.
  doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  const TiXmlElement* first = doc.FirstChildElement();
  ASSERT_NE(first, nullptr);
  gdi::LOGFONT lf = FontTable::ReadLogFont(*first);
  EXPECT_EQ(lf.lfHeight, INT32_MAX);
  EXPECT_EQ(lf.lfWeight, INT32_MIN);
  EXPECT_EQ(lf.lfCharSet, 134);  // -122 in 8 bits
  EXPECT_EQ(std::string(lf.lfFaceName),
            face40.substr(0, 30));  // 15 characters; a 16th would need 32 bytes
  lf = FontTable::ReadLogFont(*first->NextSiblingElement());
  // Single-byte characters fill all 31 places; the last byte of the field is left for the
  // terminator.
  EXPECT_EQ(std::string(lf.lfFaceName), face_ascii.substr(0, 31));
}

TEST_F(FontTableTest, FailedLoads) {
  ASSERT_TRUE(table_.Load(WriteStyleFile("fonts.xml", kFonts).c_str()));
  EXPECT_FALSE(table_.Load(StylePath("missing.xml").c_str()));
  EXPECT_NE(table_.GetFont("ONLY"), nullptr);  // unchanged
  // Unlike a missing file, a file that opens but has no fonts section empties the table.
  EXPECT_FALSE(table_.Load(WriteStyleFile("nofonts.xml", "<g><colors/></g>").c_str()));
  EXPECT_TRUE(table_.GetNames().empty());
}

TEST_F(FontTableTest, SavesRewriteTheSectionInNameOrder) {
  const std::string file = WriteStyleFile("fonts.xml", kFonts);
  ASSERT_TRUE(table_.Load(file.c_str()));
  mfc::CFont replacement;
  // The replacement starts from ONLY, so it differs from the defaults just in height and charset;
  // the saved DEFAULT element below shows both.
  gdi::LOGFONT lf = LogFontOf(table_.GetFont("ONLY"));
  lf.lfHeight = -14;
  lf.lfCharSet = 134;
  ASSERT_TRUE(replacement.CreateFontIndirect(&lf));
  ASSERT_TRUE(table_.ReplaceFont("DEFAULT", &replacement, ""));
  EXPECT_STREQ(table_.GetDescription("DEFAULT"), "缺省");  // kept
  // Replacing an unknown name adds it, whereas setting an unknown colour does nothing.
  ASSERT_TRUE(table_.ReplaceFont("NEW", &replacement, "新"));
  ASSERT_TRUE(table_.Save(file.c_str()));

  const std::string saved = UserCopy("fonts.xml");
  const char* order[] = {"\"BYTES\"", "\"DEFAULT\"", "\"NEW\"", "\"ONLY\"", "\"PLUG_TITLE\""};
  size_t at = 0;
  for (const char* name : order) {
    // Each search starts at the previous hit, so a name standing earlier in the file is not found
    // and the test stops there.
    size_t next = saved.find(name, at);
    ASSERT_NE(next, std::string::npos) << name << "\n" << saved;
    at = next;
  }
  // The section is written anew from the table, so BYTES, read from a typeface element, is saved
  // as a font element.
  EXPECT_EQ(saved.find("<typeface"), std::string::npos);
  // Each field is written out, also those the source element lacked, so later loads of this file
  // no longer depend on the defaults.
  EXPECT_NE(
      saved.find(R"(<font qorfontname="DEFAULT" facename="宋体" height="-14" width="0" weight="400" )"
                 R"(itatic="0" underline="0" quality="0" charset="134" outprecision="0" )"
                 R"(pitchandfamily="0" des="缺省" />)"),
      std::string::npos)
      << saved;
  // Text outside the fonts section stays, here the colours and the closing comment.
  EXPECT_NE(saved.find(R"(<color name="A" value="0x00000001" />)"), std::string::npos);
  EXPECT_NE(saved.find("<!-- 结束 -->"), std::string::npos);
  EXPECT_EQ(Shell("xmllint --noout cfg/user/qor_skin/fonts.xml"), 0);

  FontTable again;
  again.SetConfigKeyName("qor_skin\\style");
  ASSERT_TRUE(again.Load(file.c_str()));
  ASSERT_EQ(again.GetNames(), table_.GetNames());
  for (const auto& name : table_.GetNames()) {
    gdi::LOGFONT a = LogFontOf(again.GetFont(name)), b = LogFontOf(table_.GetFont(name));
    // memcmp also compares the bytes behind the face name's terminator, so these must be equal in
    // both fonts, not just the visible name.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << name.GetString();
    EXPECT_EQ(again.GetDescription(name), table_.GetDescription(name));
  }
}

TEST_F(FontTableTest, FontsAreNeverSavedIntoANewFile) {
  ASSERT_TRUE(table_.Load(WriteStyleFile("fonts.xml", kFonts).c_str()));
  // Fonts need an existing file with a fonts section to go into; colours, by contrast, can create
  // both the file and their section.
  EXPECT_FALSE(table_.Save(StylePath("new.xml").c_str()));
  EXPECT_FALSE(table_.Save(WriteStyleFile("nofonts.xml", "<g/>").c_str()));
}

}  // namespace
