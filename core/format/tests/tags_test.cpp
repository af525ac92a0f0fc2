// The tag writers and the in-place wrapping of the format buffer.
#include "core/format/tags.h"

#include <gtest/gtest.h>

#include <string>

#include "core/format/format_buffer_internal.h"

namespace {

using namespace qor_core;

// These tests check the markup at two levels: the free tag writers, which put one opening and
// closing tag around a text in a std::string, and FormatBuffer, which wraps the text it already
// holds. Both can be applied repeatedly to nest tags, the latest outermost. The writers return 1
// on success and 0 for a null text.
TEST(Tags, EachWriterReplacesTheOutputWithOneTag) {
  struct Case {
    std::function<int(std::string&)> write;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {[](std::string& o) { return TagFontColor(o, "x", 0x1000FF); },   "<*c=FF 010*>x<*c*>"},
      {[](std::string& o) { return TagBkColor(o, "x", 0xABCDEF); },     "<*bk=EFCDAB*>x<*bk*>"},
      {[](std::string& o) { return TagSysFontColor(o, "x", kUpText); }, "<*sc=UPTEXT*>x<*sc*>"},
      {[](std::string& o) { return TagSysBkColor(o, "x", kGrid); },     "<*bk=GRID*>x<*bk*>"},
      {[](std::string& o) { return TagFont(o, "x", "宋体"); },          "<*f=宋体*>x<*f*>"},
      {[](std::string& o) { return TagSysFont(o, "x", kSmallFont); },   "<*f=SMALLFONT*>x<*f*>"},
      {[](std::string& o) { return TagFontSize(o, "x", -12); },         "<*s=-12*>x<*s*>"},
      {[](std::string& o) { return TagIcon(o, "x", 3); },               "<*i=3*>x<*i*>"},
      {[](std::string& o) { return TagFontBold(o, "x", false); },       "<*b=0*>x<*b*>"},
      {[](std::string& o) { return TagFontItalic(o, "x", true); },      "<*it=1*>x<*it*>"},
      {[](std::string& o) { return TagUnderLine(o, "", true); },        "<*u=1*><*u*>"},
      {[](std::string& o) { return TagSysFontColor(o, "x", kTradeInfo); }, "<*sc=TRADEINFO*>x<*sc*>"},
      {[](std::string& o) { return TagSysFontColor(o, "x", kIndiLine1); }, "<*sc=INDILINE1*>x<*sc*>"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Old content shows that a writer replaces the output and doesn't append to it.
    std::string out = "old";
    EXPECT_EQ(c.write(out), 1);
    // Colours come out lowest byte first, each padded with a space to two places: 0x1000FF becomes
    // FF, then a space and 0, then 10.
    EXPECT_EQ(out, c.expected);
  }
  EXPECT_STREQ(SysColorName(static_cast<SysColor>(22)), "INDILINE16");
  // A value outside the named colours gives an empty string, not null.
  EXPECT_STREQ(SysColorName(static_cast<SysColor>(41)), "");
}

TEST(Tags, ANullTextChangesNothingAndTagsNest) {
  std::string out = "kept";
  EXPECT_EQ(TagFontColor(out, nullptr, 0), 0);
  EXPECT_EQ(TagUnderLine(out, nullptr, true), 0);
  EXPECT_EQ(out, "kept");
  std::string inner;
  TagSysFontColor(inner, "1", kDownText);
  // The text points into the output string itself, so the writer must finish reading it before it
  // changes the output.
  EXPECT_EQ(TagUnderLine(inner, inner.c_str(), true), 1) << "the output may be the text";
  EXPECT_EQ(inner, "<*u=1*><*sc=DOWNTEXT*>1<*sc*><*u*>");
}

TEST(FormatBuffer, GrowsPastItsFirstBlockAndWrapsInPlace) {
  FormatBuffer b;
  EXPECT_EQ(b.capacity(), FormatBuffer::kFirstBlock);
  b.AppendF("%s", std::string(1500, 'a').c_str());
  EXPECT_EQ(b.size(), 1500u);
  EXPECT_EQ(b.capacity(), 2048u) << "each growth doubles";
  b.Clear();
  b.Append("12");
  b.WrapSmallFont();
  // Applied second, so it lands outside the small-font tag.
  b.WrapSysColor(kText);
  EXPECT_STREQ(b.c_str(), "<*sc=TEXT*><*f=SMALLFONT*>12<*f*><*sc*>");
  b.Clear();
  b.WrapLink("go");
  EXPECT_STREQ(b.c_str(), "<*a=go*><*a*>");
  // A wrap that crosses the first block's end.
  b.Clear();
  // The tags add 18 bytes in front and 6 behind, 1039 in all, so the text has to be moved and
  // still come out whole.
  b.Append(std::string(1015, 'x').c_str());
  b.WrapSysColor(kLstStkName);
  EXPECT_EQ(std::string(b.c_str()), "<*sc=LST_STKNAME*>" + std::string(1015, 'x') + "<*sc*>");
}

}  // namespace
