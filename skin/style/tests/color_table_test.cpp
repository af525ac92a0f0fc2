// Colours of a style file: how values and names read, the default colour,
// sections that load nothing, and saves that touch only what a load took.
#include "skin/style/color_table.h"

#include <gtest/gtest.h>

#include <string>

#include "skin/style/tests/style_tree.h"

namespace {

using qor_skin::ColorTable;

// Eleven elements, each there for one reading rule: a repeated name, blanks around a name, an
// empty name, a foreign element name, and values that are missing, too long or not hexadecimal.
// The comment, the "other" element and the fonts section show what a save leaves alone. Several
// tests count entries or use their positions, so adding or moving an element changes their
// expected numbers.
const char kColors[] = R"(<?xml version="1.0" encoding="GB2312"?>
<!-- 配色 -->
<globals>
  <other/>
  <colors>
    <color name="RED" value="0x000000FF" des="红色"/>
    <color name="TOPBYTE" value="0x7F0000FF"/>
    <color name="DECIMAL" value="255"/>
    <color name="NOVALUE"/>
    <color name="  BLANKS  " value="0x00010203"/>
    <color name="" value="0x00000001"/>
    <colour name="SKIPPED" value="0x00000002"/>
    <color name="RED" value="0x0000FF00" des="second"/>
    <color name="DEFCOLOR" value="0x00ABCDEF"/>
    <color name="HUGE" value="0x123456789ABCDEF"/>
    <color name="NOTHEX" value="zz0x12"/>
  </colors>
  <fonts><font qorfontname="STD"/></fonts>
</globals>
)";

class ColorTableTest : public StyleTree {
 protected:
  // The key is set before a test loads or saves, as StyleData::Load does, and is the one the style
  // list uses.
  ColorTableTest() { table_.SetConfigKeyName("qor_skin\\style"); }
  ColorTable table_;
};

TEST_F(ColorTableTest, ValuesNamesAndTheDefault) {
  ASSERT_TRUE(table_.Load(WriteStyleFile("colors.xml", kColors).c_str()));
  struct Case {
    const char* name;
    gdi::COLORREF value;
  };
  // clang-format off
  const Case cases[] = {
      {"RED", 0x000000FF},      // the first of two
      {"TOPBYTE", 0x000000FF},  // the top byte counts for nothing
      {"DECIMAL", 0xFFFFFFFF},  // no "0x": no colour
      {"NOVALUE", 0xFFFFFFFF},
      {"BLANKS", 0x00010203},
      {"HUGE", 0x00FFFFFF},     // saturated, then cut to 24 bits
      {"NOTHEX", 0},            // nothing readable before the "0x"
      {"SKIPPED", 0x00ABCDEF},  // another element name: the default
      {"red", 0x00ABCDEF},      // names compare exactly
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(table_.GetColor(c.name), c.value) << c.name;
  // The default comes from the entry named DEFCOLOR, which also stays an ordinary entry and is
  // part of the count below.
  EXPECT_EQ(table_.GetDefaultColor(), 0x00ABCDEFu);
  EXPECT_EQ(table_.Entries().size(), 9u);  // the empty name and "colour" are left out
  EXPECT_STREQ(table_.GetDescription("RED"), "红色");
  EXPECT_STREQ(table_.GetDescription("MISSING"), "");

  table_.SetColor("RED", 0x00112233);
  EXPECT_EQ(table_.GetColor("RED"), 0x00112233u);
  // Entries keep document order: RED, TOPBYTE, DECIMAL, NOVALUE and BLANKS take positions 0 to 4,
  // so the second RED is at 5.
  EXPECT_EQ(table_.Entries()[5].value, 0x0000FF00u);  // only the first entry changes
  // Setting an unknown name adds no entry; the lookup after it still falls back to the default.
  table_.SetColor("MISSING", 1);
  EXPECT_EQ(table_.GetColor("MISSING"), 0x00ABCDEFu);
}

TEST_F(ColorTableTest, ALoadWithoutDefaultKeepsTheEarlierOne) {
  ASSERT_TRUE(table_.Load(WriteStyleFile("a.xml", kColors).c_str()));
  ASSERT_TRUE(table_.Load(
      WriteStyleFile("b.xml", R"(<g><colors><color name="X" value="0x00000010"/></colors></g>)")
          .c_str()));
  // The second load replaced the entries, so RED is gone and answers with the default left from
  // a.xml, while X has its own value.
  EXPECT_EQ(table_.GetColor("RED"), 0x00ABCDEFu);
  EXPECT_EQ(table_.GetColor("X"), 0x10u);
}

TEST_F(ColorTableTest, SectionsThatLoadNothing) {
  // Filling the table first makes the empty entries after the first case meaningful: that load
  // must have dropped the earlier colours.
  ASSERT_TRUE(table_.Load(WriteStyleFile("a.xml", kColors).c_str()));
  struct Case {
    const char* text;
    bool loads;
  };
  // In the first case B is a proper colour but follows a foreign element that opens the section,
  // and then nothing loads. In kColors such an element stands in the middle and is merely skipped.
  // The last case does not parse, so the load fails, yet the old entries are gone too.
  const Case cases[] = {
      {R"(<g><colors><colour name="A" value="0x1"/><color name="B" value="0x2"/></colors></g>)", true},
      {R"(<g><colors/></g>)", true},
      {R"(<g><x/></g>)", true},
      {R"(<g><colors>)", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table_.Load(WriteStyleFile("b.xml", c.text).c_str()), c.loads) << c.text;
    EXPECT_TRUE(table_.Entries().empty()) << c.text;
  }
  EXPECT_FALSE(table_.Load(StylePath("missing.xml").c_str()));
}

TEST_F(ColorTableTest, SavingIntoTheFileRewritesOnlyWhatTheLoadTook) {
  // One path serves both copies: the first load reads the shipped file, the save writes under
  // cfg/user, and a later load of the same path finds the user's copy.
  const std::string file = WriteStyleFile("colors.xml", kColors);
  ASSERT_TRUE(table_.Load(file.c_str()));
  table_.SetColor("RED", 0x00112233);
  table_.SetColor("BLANKS", 0x00445566);
  ASSERT_TRUE(table_.Save(file.c_str()));
  EXPECT_EQ(Read("cfg/system/qor_skin/colors.xml"), kColors);  // the shipped copy stays

  const std::string saved = UserCopy("colors.xml");
  // TOPBYTE reads as 0x000000FF but keeps its text 0x7F0000FF, since its colour was not changed.
  // Writing back every table value would lose that top byte, and would also replace the texts of
  // DECIMAL and NOTHEX.
  for (const char* kept :
       {R"(<color name="RED" value="0x00112233" des="红色" />)",
        R"(<color name="  BLANKS  " value="0x00445566" />)", R"(<color name="" value="0x00000001" />)",
        R"(<colour name="SKIPPED" value="0x00000002" />)",
        R"(<color name="RED" value="0x00112233" des="红色" />)",  // the first entry's
        R"(<color name="DECIMAL" value="255" />)",                // reads as no colour still
        R"(<color name="NOTHEX" value="zz0x12" />)", R"(<color name="TOPBYTE" value="0x7F0000FF" />)",
        "<!-- 配色 -->", "<other />", R"(<font qorfontname="STD" />)", R"(encoding="GB2312")"})
    EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
  // xmllint exits with 0 only for well-formed XML, so it has to be installed where the tests run.
  EXPECT_EQ(Shell("xmllint --noout cfg/user/qor_skin/colors.xml"), 0);

  ColorTable again;
  again.SetConfigKeyName("qor_skin\\style");
  ASSERT_TRUE(again.Load(file.c_str()));  // the user's copy
  ASSERT_EQ(again.Entries().size(), table_.Entries().size());
  // Lookups go by name, so both RED entries compare the value of the first.
  for (const auto& entry : table_.Entries())
    EXPECT_EQ(again.GetColor(entry.name), table_.GetColor(entry.name));
}

TEST_F(ColorTableTest, ElementsTheTableLacksKeepTheirValue) {
  const std::string file = WriteStyleFile(
      "colors.xml", R"(<g><colors><color name="A" value="0x00000001" des="a"/></colors></g>)");
  ASSERT_TRUE(table_.Load(
      WriteStyleFile("other.xml", R"(<g><colors><color name="B" value="0x00000002"/></colors></g>)")
          .c_str()));
  // The table holds only B and the file only A, so the save finds no element to update and has to
  // leave A as it is.
  ASSERT_TRUE(table_.Save(file.c_str()));
  const std::string saved = UserCopy("colors.xml");
  EXPECT_NE(saved.find(R"(<color name="A" value="0x00000001" des="a" />)"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("\"B\""), std::string::npos) << saved;  // never added
}

TEST_F(ColorTableTest, AFileWithoutColoursGetsASectionOfEveryEntry) {
  ASSERT_TRUE(table_.Load(WriteStyleFile("a.xml", kColors).c_str()));
  const std::string file = WriteStyleFile("fonts_only.xml", "<g><fonts/></g>");
  // With no colours section to update, the save writes a whole one, which is why the entry counts
  // below agree; the file's fonts section has to survive.
  ASSERT_TRUE(table_.Save(file.c_str()));
  ColorTable again;
  again.SetConfigKeyName("qor_skin\\style");
  ASSERT_TRUE(again.Load(file.c_str()));
  EXPECT_EQ(again.Entries().size(), table_.Entries().size());
  EXPECT_NE(UserCopy("fonts_only.xml").find("<fonts />"), std::string::npos);
}

TEST_F(ColorTableTest, ANewFileHoldsEveryEntryAndReadsBackEqual) {
  ColorTable empty;
  empty.SetConfigKeyName("qor_skin\\style");
  // A table without entries refuses to save and must not leave an empty file behind.
  EXPECT_FALSE(empty.Save(StylePath("new.xml").c_str()));
  EXPECT_FALSE(Exists("cfg/user/qor_skin/new.xml"));

  ASSERT_TRUE(table_.Load(WriteStyleFile("a.xml", kColors).c_str()));
  ASSERT_TRUE(table_.Save(StylePath("new.xml").c_str()));
  const std::string saved = UserCopy("new.xml");
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // declaration comes first.
  EXPECT_EQ(saved.rfind(R"(<?xml version="1.0" encoding="GB2312" ?>)", 0), 0u) << saved;
  EXPECT_NE(saved.find("<globals>"), std::string::npos);
  // A new file is written from the entries, so the name appears trimmed and a missing description
  // becomes an empty one. A save into an existing file keeps the blanks instead.
  EXPECT_NE(saved.find(R"(<color name="BLANKS" value="0x00010203" des="" />)"), std::string::npos)
      << saved;
  // No colour, 0xFFFFFFFF, is written as an empty value. That has no "0x" either, so it reads back
  // as no colour.
  EXPECT_NE(saved.find(R"(<color name="DECIMAL" value="" des="" />)"), std::string::npos) << saved;
  EXPECT_EQ(Shell("xmllint --noout cfg/user/qor_skin/new.xml"), 0);

  ColorTable again;
  again.SetConfigKeyName("qor_skin\\style");
  ASSERT_TRUE(again.Load(StylePath("new.xml").c_str()));
  ASSERT_EQ(again.Entries().size(), table_.Entries().size());
  // Comparing by position also covers the second RED, which a lookup by name would never reach.
  for (size_t i = 0; i < again.Entries().size(); ++i) {
    EXPECT_EQ(again.Entries()[i].name, table_.Entries()[i].name);
    EXPECT_EQ(again.Entries()[i].value, table_.Entries()[i].value);
  }
  EXPECT_STREQ(again.GetDescription("RED"), "红色");
}

}  // namespace
