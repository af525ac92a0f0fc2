// Rich-text markup: parsing, the colour, font and icon tags and what an
// empty value restores, alignment, lines, colour mixing and margins, by the
// calls on the recording DC (the test face: 6 x 12 pixels a character at
// height -12, 10 x 20 at -20).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "skin/draw/qor_draw.h"
#include "skin/draw/rich_text_internal.h"
#include "skin/draw/tests/draw_style.h"

namespace {

using qor_skin::QorDraw;

class RichTextTest : public draw_test::DrawStyle {
 protected:
  // The text calls of drawing `text` in (0, 0, width, 40), one line each.
  std::vector<std::string> Draw(const char* text, int width = 200, int lines = 1, int percent = 100,
                                mfc::CRect margins = mfc::CRect()) {
    win::RECT r{0, 0, width, 40};
    QorDraw::DrawRichText(s_.dc.get(), &r, lines, text, margins, 0, percent);
    std::vector<std::string> out;
    for (const std::string& line : s_.log->Lines())
      if (line.rfind("ExtTextOut", 0) == 0 || line.rfind("TransparentBlt", 0) == 0) out.push_back(line);
    s_.log->Clear();
    return out;
  }
  static bool Has(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
  }

  draw_test::DrawSurface s_{200, 40};
};

TEST(RichTextParseTest, ElementsInOrder) {
  const struct {
    const char* text;
    std::vector<std::pair<std::string, std::string>> elements;
  } cases[] = {
      {"ab<*c=FF*>cd", {{"text", "ab"}, {"c", "FF"}, {"text", "cd"}}},
      {"<*b*><*a href=x=y*>", {{"b", ""}, {"a href", "x=y"}}},
      {"ab<*c=FF", {{"text", "ab"}}},
      {"ab<*c*>cd<*", {{"text", "ab"}, {"c", ""}, {"text", "cd"}}},
      {"<**>*>", {{"", ""}, {"text", "*>"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& e : qor_skin::ParseRichText(c.text)) got.emplace_back(e.name_, e.value_);
    EXPECT_EQ(got, c.elements) << c.text;
  }
  EXPECT_TRUE(qor_skin::ParseRichText(nullptr).empty());
  EXPECT_EQ(qor_skin::FindRichTextHandler(" c"), nullptr);
  EXPECT_EQ(qor_skin::FindRichTextHandler("/c"), nullptr);
  EXPECT_NE(qor_skin::FindRichTextHandler("sysicon"), nullptr);
}

TEST_F(RichTextTest, ColourTagsAndWhatAnEmptyValueRestores) {
  s_.dc->SetTextColor(gdi::RGB(1, 2, 3));
  std::vector<std::string> calls = Draw("<*sc=UPTEXT*>12<*sc*>34");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(Has(calls[0], "\"12\"") && Has(calls[0], "color=#FF0000")) << calls[0];
  EXPECT_TRUE(Has(calls[1], "(12,0)") && Has(calls[1], "color=#010203")) << calls[1];
  EXPECT_EQ(s_.dc->GetTextColor(), gdi::RGB(1, 2, 3));

  calls = Draw("<*c=0000FF*>a<*c=zz*>b<*color=00FF00*>c<*sc=NO_SUCH*>d");
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_TRUE(Has(calls[0], "color=#FF0000")) << calls[0];
  EXPECT_TRUE(Has(calls[1], "color=#010203")) << calls[1];
  EXPECT_TRUE(Has(calls[2], "color=#00FF00")) << calls[2];
  EXPECT_TRUE(Has(calls[3], "color=#C0C0C0")) << calls[3];  // the style's DEFCOLOR

  s_.dc->SetBkMode(gdi::TRANSPARENT);
  calls = Draw("<*bk=00FFFF*>a<*bk*>b<*sysbk=UPTEXT*>c");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_TRUE(Has(calls[0], "bk=OPAQUE #FFFF00")) << calls[0];
  EXPECT_TRUE(Has(calls[1], "bk=TRANSPARENT #FFFFFF")) << calls[1];
  EXPECT_TRUE(Has(calls[2], "bk=OPAQUE #FF0000")) << calls[2];
  EXPECT_EQ(s_.dc->GetBkMode(), gdi::TRANSPARENT);
}

TEST_F(RichTextTest, FontTagsChangeOneFieldAndTheFontComesBack) {
  mfc::CFont* before = s_.dc->GetCurrentFont();
  std::vector<std::string> calls = Draw(
      "<*b*>a<*b=0*>b<*u=1*>c<*u*>d<*u=0*><*s=20*>e<*s=x*>f<*it*><*sf=BIG*>g<*f=Other*>h<*f*>i<*u*><*sc*"
      ">");
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_TRUE(Has(calls[0], "-12 w700")) << calls[0];
  EXPECT_TRUE(Has(calls[1], "-12 w400 color")) << calls[1];
  EXPECT_TRUE(Has(calls[2], "underline")) << calls[2];
  EXPECT_TRUE(Has(calls[3], "underline")) << calls[3];
  EXPECT_TRUE(Has(calls[4], "\"e\" font=\"Qor Test\" 20 w400 color")) << calls[4];
  EXPECT_TRUE(Has(calls[5], "-12 w400 color")) << calls[5];
  EXPECT_TRUE(Has(calls[6], "-20")) << calls[6];
  EXPECT_TRUE(Has(calls[7], "font=\"Other\" -20")) << calls[7];
  EXPECT_TRUE(Has(calls[8], "font=\"Qor Test\" -20")) << calls[8];
  // "e" is 20 high (a cell height), measured in its own font: "f" follows at 7 + 6 + 6 + 6 + 10.
  EXPECT_TRUE(Has(calls[5], "(35,0)")) << calls[5];
  EXPECT_EQ(s_.dc->GetCurrentFont(), before);

  // A face name too long for a LOGFONT is cut to its whole characters.
  calls = Draw("<*f=ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567*>a");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(Has(calls[0], "font=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234\"")) << calls[0];
  // Numbers beyond the range saturate as strtol does.
  calls = Draw("<*s=99999999999999999999*>a<*b=99999999999999999999*>b");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(Has(calls[1], "w700")) << calls[1];
}

TEST_F(RichTextTest, AnUnclosedTagEndsTheText) {
  std::vector<std::string> calls = Draw("ab<*c=0000FF cd");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(Has(calls[0], "\"ab\"")) << calls[0];
}

TEST_F(RichTextTest, AlignmentLinesAndMargins) {
  mfc::CFont big;
  big.CreateFont(-20, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, "Qor Test");
  mfc::CFont* old = s_.dc->SelectObject(&big);
  s_.dc->SetTextAlign(gdi::TA_CENTER);
  std::vector<std::string> calls = Draw("abcd", 100);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(Has(calls[0], "at=(30,0)")) << calls[0];
  calls = Draw("abcdefghijklmn", 100);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(Has(calls[0], "at=(0,0)")) << calls[0];
  s_.dc->SetTextAlign(gdi::TA_RIGHT);
  calls = Draw("ab<*b*>cd", 100);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(Has(calls[0], "at=(58,0)")) << calls[0];  // 20 + 22 wide, the second bold
  s_.dc->SetTextAlign(gdi::TA_LEFT);
  s_.dc->SelectObject(old);

  calls = Draw("ab\ncde<*t=x*>", 200, 2);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_TRUE(Has(calls[0], "(0,0)") && Has(calls[0], "\"ab\"")) << calls[0];
  EXPECT_TRUE(Has(calls[1], "(0,20)") && Has(calls[1], "\"cde\"")) << calls[1];
  EXPECT_TRUE(Has(calls[2], "(18,0)")) << calls[2];  // after the wider line

  calls = Draw("ab", 200, 1, 100, mfc::CRect(1, 1, 0, 0));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(Has(calls[0], "ExtTextOut (1,1)")) << calls[0];
}

// Where the text's pixels land in (0, 0, 100, 40) for each alignment of the
// DC: the layout moves the run horizontally (a whole-value TA_CENTER or
// TA_RIGHT only), the alignment places each line in its element, bottom and
// baseline alignment on the band's bottom. "abcd" is four 5 x 12 boxes.
TEST_F(RichTextTest, TheTextIsDrawnWhereTheAlignmentPutsIt) {
  struct Box {
    int left, top, right, bottom;  // inclusive; left > right when nothing was drawn
    bool operator==(const Box& o) const {
      return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
  };
  auto drawn = [this](const char* text, win::UINT align, int lines) {
    s_.dc->FillSolidRect(0, 0, 200, 40, gdi::RGB(255, 255, 255));
    s_.dc->SetTextAlign(align);
    s_.dc->MoveTo(150, 30);
    Draw(text, 100, lines);
    EXPECT_EQ(s_.dc->GetTextAlign(), align);
    EXPECT_EQ(s_.dc->GetCurrentPosition(), mfc::CPoint(150, 30));
    Box box{200, 40, -1, -1};
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x)
        if (s_.dc->GetPixel(x, y) != gdi::RGB(255, 255, 255)) {
          box = Box{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                    std::max(box.bottom, y)};
        }
    return box;
  };
  const struct {
    win::UINT align;
    const char* text;
    int lines;
    Box box;
  } cases[] = {
      {gdi::TA_LEFT | gdi::TA_TOP, "abcd", 1, {0, 0, 22, 11}},
      {gdi::TA_CENTER, "abcd", 1, {38, 0, 60, 11}},
      {gdi::TA_RIGHT, "abcd", 1, {76, 0, 98, 11}},
      {gdi::TA_BOTTOM, "abcd", 1, {0, 28, 22, 39}},
      {gdi::TA_BASELINE, "abcd", 1, {0, 28, 22, 39}},
      {gdi::TA_CENTER | gdi::TA_BOTTOM, "abcd", 1, {0, 28, 22, 39}},
      {gdi::TA_RIGHT | gdi::TA_BASELINE, "ab<*b*>cd", 1, {0, 28, 24, 39}},
      {gdi::TA_UPDATECP, "abcd", 1, {0, 0, 22, 11}},
      // Two bands of 20: the lines sit on their bottoms, the shorter one
      // centred under the longer.
      {gdi::TA_BOTTOM, "ab\ncd", 2, {0, 8, 10, 39}},
      {gdi::TA_CENTER, "abcd\nab", 2, {38, 0, 60, 31}},
  };
  for (const auto& c : cases) {
    const Box got = drawn(c.text, c.align, c.lines);
    EXPECT_TRUE(got == c.box) << "align " << c.align << " \"" << c.text << "\": drawn in (" << got.left
                              << "," << got.top << ")-(" << got.right << "," << got.bottom << ")";
  }
  // The lines of the two-band cases, row by row.
  drawn("ab\ncd", gdi::TA_BOTTOM, 2);
  EXPECT_EQ(s_.dc->GetPixel(0, 7), gdi::RGB(255, 255, 255));
  EXPECT_NE(s_.dc->GetPixel(0, 8), gdi::RGB(255, 255, 255));
  EXPECT_NE(s_.dc->GetPixel(0, 19), gdi::RGB(255, 255, 255));
  EXPECT_EQ(s_.dc->GetPixel(0, 20), gdi::RGB(255, 255, 255));
  EXPECT_NE(s_.dc->GetPixel(0, 28), gdi::RGB(255, 255, 255));
  drawn("abcd\nab", gdi::TA_CENTER, 2);
  EXPECT_NE(s_.dc->GetPixel(44, 20), gdi::RGB(255, 255, 255));  // "ab" from 44 to 54
  EXPECT_EQ(s_.dc->GetPixel(43, 20), gdi::RGB(255, 255, 255));
  EXPECT_EQ(s_.dc->GetPixel(55, 20), gdi::RGB(255, 255, 255));
  s_.dc->SetTextAlign(gdi::TA_LEFT);
}

TEST_F(RichTextTest, PercentMixesTagColoursWithTheBackground) {
  s_.dc->SetBkColor(gdi::RGB(255, 255, 255));
  std::vector<std::string> calls = Draw("a<*c=000000*>b<*c=zz*>c", 200, 1, 50);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_TRUE(Has(calls[0], "color=#000000")) << calls[0];
  EXPECT_TRUE(Has(calls[1], "color=#7F7F7F")) << calls[1];
  EXPECT_TRUE(Has(calls[2], "color=#000000")) << calls[2];
  calls = Draw("<*c=000000*>b", 200, 1, 250);
  EXPECT_TRUE(Has(calls[0], "color=#000000")) << calls[0];
  calls = Draw("<*c=000000*>b", 200, 1, -5);
  EXPECT_TRUE(Has(calls[0], "color=#FFFFFF")) << calls[0];
}

TEST_F(RichTextTest, StyleIconsAreSixteenByAtLeastSixteen) {
  s_.dc->SetTextAlign(gdi::TA_LEFT);
  std::vector<std::string> calls = Draw("a<*si=CHECK*>b<*si=NONE*>c<*si*>d");
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_TRUE(Has(calls[1], "TransparentBlt (7,0 16x17) src=(0,0 16x17)")) << calls[1];
  EXPECT_TRUE(Has(calls[2], "(22,0)")) << calls[2];
  EXPECT_TRUE(Has(calls[3], "(44,0)")) << calls[3];  // a missing image still takes its place
  EXPECT_TRUE(Has(calls[4], "(50,0)")) << calls[4];  // an empty one none
  // The check's border is transparent, its middle blue.
  EXPECT_EQ(s_.dc->GetPixel(7, 0), gdi::RGB(255, 255, 255));
  EXPECT_EQ(s_.dc->GetPixel(10, 5), gdi::RGB(0, 0, 255));

  // Bottom alignment puts a 16-pixel icon at the bottom of the 40-pixel line.
  s_.dc->SetTextAlign(gdi::TA_BASELINE);
  calls = Draw("<*si=CHECK*>");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(Has(calls[0], "TransparentBlt (1,24 16x17)")) << calls[0];
  s_.dc->SetTextAlign(gdi::TA_CENTER);
  calls = Draw("<*si=CHECK*>");
  EXPECT_TRUE(Has(calls[0], "TransparentBlt (93,12 16x17)")) << calls[0];
}

}  // namespace
