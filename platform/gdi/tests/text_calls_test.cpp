// The text calls' rules: options, alignment, background, advances, metrics,
// synthesis and the fallback family. The test face's boxes (8 pixels for
// ASCII, 16 for CJK at an em of 16, 16 rows from the cell's top, ascent 12)
// show exactly where each character went.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "canvas.h"

namespace {

using namespace gditest;

HFONT Font(const char* face, int height, LONG weight = FW_NORMAL, BYTE italic = 0, BYTE underline = 0,
           BYTE strike = 0, BYTE quality = DEFAULT_QUALITY) {
  return CreateFont(height, 0, 0, 0, weight, italic, underline, strike, GB2312_CHARSET, 0, 0, quality, 0,
                    face);
}
HFONT TestFont(int height = -16) { return Font(qor_platform::kTestFace, height); }

// The columns of row y that are not white, as a run of letters.
std::string Row(const Canvas& c, int y, int from, int count) {
  return c.Picture()[y].substr(from, count);
}

TEST(TextCallsTest, TestFaceMetricsAndWidths) {
  Canvas c(8, 8);
  {
    Selected f(c.dc(), TestFont(-16));
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(c.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmAscent, 12);
    EXPECT_EQ(tm.tmDescent, 4);
    EXPECT_EQ(tm.tmInternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, 8);
    EXPECT_EQ(tm.tmMaxCharWidth, 16);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_EQ(tm.tmCharSet, GB2312_CHARSET);
    // GBK codes: single bytes, then lead << 8 | trail; a lone lead byte is '?'.
    int widths[3];
    ASSERT_TRUE(GetCharWidth(c.dc(), 'A', 'C', widths));
    EXPECT_EQ(widths[0] + widths[1] + widths[2], 24);
    ASSERT_TRUE(GetCharWidth(c.dc(), 0xC6D6, 0xC6D6, widths));  // 浦
    EXPECT_EQ(widths[0], 16);
    ASSERT_TRUE(GetCharWidth(c.dc(), 0x845A, 0x845A, widths));  // 刏: its trail byte is 'Z'
    EXPECT_EQ(widths[0], 16);
    ASSERT_TRUE(GetCharWidth(c.dc(), 0x81, 0x81, widths));
    EXPECT_EQ(widths[0], 8);
    ASSERT_TRUE(GetCharWidthW(c.dc(), 0x6D66, 0x6D66, widths));  // 浦
    EXPECT_EQ(widths[0], 16);
    EXPECT_FALSE(GetCharWidth(c.dc(), 'C', 'A', widths));
  }
  // A positive height is the cell.
  Selected f(c.dc(), TestFont(20));
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
  EXPECT_EQ(tm.tmHeight, 20);
  EXPECT_EQ(tm.tmAscent, 15);
}

TEST(TextCallsTest, GbkTextIsReadCharacterByCharacter) {
  Canvas c(8, 8);
  Selected f(c.dc(), TestFont());
  // "刏" is 0x84 0x5A: its trail byte, read alone, would be "Z".
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32(c.dc(), "刏a", 3, &size));
  EXPECT_EQ(size.cx, 24);
  // A lead byte at the end stands alone as '?'.
  ASSERT_TRUE(GetTextExtentPoint32(c.dc(), "a\x84", 2, &size));
  EXPECT_EQ(size.cx, 16);
  ASSERT_TRUE(GetTextExtentPoint32W(c.dc(), u"\U00020000", 2, &size));  // one character
  EXPECT_EQ(size.cx, 16);
  ASSERT_TRUE(GetTextExtentPoint32(c.dc(), "", 0, &size));
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(size.cy, 16);
}

TEST(TextCallsTest, ExtTextOutOptionsAndAdvances) {
  {
    // ETO_OPAQUE fills the rectangle whatever the mode; with no text, only that.
    Canvas c(20, 12);
    SetBkMode(c.dc(), TRANSPARENT);
    SetBkColor(c.dc(), kRed);
    RECT r{2, 2, 6, 4};
    ASSERT_TRUE(ExtTextOutW(c.dc(), 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
    EXPECT_EQ(Row(c, 2, 0, 8), "..rrrr..");
    EXPECT_EQ(Row(c, 4, 0, 8), "........");
  }
  {
    // ETO_CLIPPED cuts the text at the rectangle.
    Canvas c(30, 20);
    Selected f(c.dc(), TestFont());
    RECT r{0, 0, 12, 16};
    ASSERT_TRUE(ExtTextOutW(c.dc(), 0, 0, ETO_CLIPPED, &r, u"ab", 2, nullptr));
    EXPECT_EQ(Row(c, 0, 0, 16), "#######.####....");
  }
  {
    // Advances: one a unit in the UTF-16 form, one a byte in the GBK form
    // (a double-byte character takes the sum of its two).
    Canvas c(40, 20);
    Selected f(c.dc(), TestFont());
    const int dx[] = {10, 20};
    ASSERT_TRUE(ExtTextOutW(c.dc(), 0, 0, 0, nullptr, u"ab", 2, dx));
    EXPECT_EQ(Row(c, 0, 0, 18), "#######...#######.");
    Canvas g(40, 20);
    Selected fg(g.dc(), TestFont());
    const int gdx[] = {20, 7, 9};
    ASSERT_TRUE(ExtTextOut(g.dc(), 0, 0, 0, nullptr, "浦a", 3, gdx));
    EXPECT_EQ(Row(g, 0, 0, 36), "###############............#######..");
  }
}

TEST(TextCallsTest, AlignmentPicksTheReferencePoint) {
  struct Case {
    UINT align;
    int x, y;
    int left, top;  // where the box of "a" starts
  };
  const Case cases[] = {
      {TA_LEFT | TA_TOP, 10, 2, 10, 2},     {TA_CENTER | TA_TOP, 10, 2, 6, 2},
      {TA_RIGHT | TA_TOP, 10, 2, 2, 2},     {TA_LEFT | TA_BASELINE, 10, 14, 10, 2},
      {TA_LEFT | TA_BOTTOM, 10, 18, 10, 2},
  };
  for (const Case& k : cases) {
    Canvas c(30, 24);
    Selected f(c.dc(), TestFont());
    SetTextAlign(c.dc(), k.align);
    ASSERT_TRUE(TextOutW(c.dc(), k.x, k.y, u"a", 1));
    Rows p = c.Picture();
    EXPECT_EQ(p[k.top].substr(k.left, 8), "#######.") << k.align;
    EXPECT_EQ(p[k.top - 1].substr(k.left, 8), "........") << k.align;
    EXPECT_EQ(p[k.top].substr(k.left - 1, 1), ".") << k.align;
  }
}

TEST(TextCallsTest, UpdateCpStartsAndMovesTheCurrentPosition) {
  Canvas c(60, 20);
  Selected f(c.dc(), TestFont());
  MoveToEx(c.dc(), 10, 2, nullptr);
  SetTextAlign(c.dc(), TA_UPDATECP);
  ASSERT_TRUE(TextOutW(c.dc(), 0, 0, u"ab", 2));
  POINT p{};
  GetCurrentPositionEx(c.dc(), &p);
  EXPECT_EQ(p.x, 26);
  EXPECT_EQ(p.y, 2);
  ASSERT_TRUE(TextOutW(c.dc(), 0, 0, u"c", 1));
  EXPECT_EQ(Row(c, 2, 10, 24), "#######.#######.#######.");
  SetTextAlign(c.dc(), TA_UPDATECP | TA_RIGHT);
  ASSERT_TRUE(TextOutW(c.dc(), 0, 0, u"d", 1));  // ends at 34, which moves to its left
  GetCurrentPositionEx(c.dc(), &p);
  EXPECT_EQ(p.x, 26);
}

TEST(TextCallsTest, OpaqueModeFillsTheCell) {
  Canvas c(20, 20);
  Selected f(c.dc(), TestFont());
  SetBkColor(c.dc(), kGreen);
  ASSERT_TRUE(TextOutW(c.dc(), 0, 0, u"a", 1));
  EXPECT_EQ(Row(c, 1, 0, 9), "#ggggg#g.");
  EXPECT_EQ(Row(c, 16, 0, 9), ".........");
  SetBkMode(c.dc(), TRANSPARENT);
  ASSERT_TRUE(TextOutW(c.dc(), 10, 0, u"a", 1));
  EXPECT_EQ(Row(c, 1, 10, 8), "#.....#.");
}

TEST(TextCallsTest, LinesAndSynthesisOnTheTestFace) {
  {
    Canvas c(20, 20);
    Selected f(c.dc(), Font(qor_platform::kTestFace, -16, FW_NORMAL, 0, 1, 1));
    SetBkMode(c.dc(), TRANSPARENT);
    ASSERT_TRUE(TextOutW(c.dc(), 0, 0, u"a", 1));
    EXPECT_EQ(Row(c, 13, 0, 9), "########.");  // underline: a row below the baseline
    EXPECT_EQ(Row(c, 6, 0, 9), "########.");   // strike-out: half the ascent up
    EXPECT_EQ(Row(c, 5, 0, 9), "#.....#..");
  }
  // Bold: drawn twice one pixel apart, each advance one wider.
  Canvas c(30, 20);
  Selected f(c.dc(), Font(qor_platform::kTestFace, -16, FW_BOLD));
  SetBkMode(c.dc(), TRANSPARENT);
  ASSERT_TRUE(TextOutW(c.dc(), 0, 0, u"ab", 2));
  EXPECT_EQ(Row(c, 1, 0, 19), "##....##.##....##..");
  SIZE size{};
  GetTextExtentPoint32W(c.dc(), u"ab", 2, &size);
  EXPECT_EQ(size.cx, 18);
}

// What the installed faces draw when made bold, slanted or smoothed.
TEST(TextCallsTest, SynthesisAndQualityOnInstalledFaces) {
  auto draw = [](HFONT font, Rows* picture, int* width) {
    Canvas c(80, 30);
    Selected f(c.dc(), font);
    SetBkMode(c.dc(), TRANSPARENT);
    TextOutW(c.dc(), 2, 2, u"浦发Ag", 4);
    SIZE size{};
    GetTextExtentPoint32W(c.dc(), u"浦发Ag", 4, &size);
    *width = size.cx;
    *picture = c.Picture();
  };
  auto grey = [](const Rows& p) {
    int n = 0;
    for (const std::string& row : p) n += static_cast<int>(std::count(row.begin(), row.end(), '?'));
    return n;
  };
  for (const char* face : {"宋体", "微软雅黑"}) {
    SCOPED_TRACE(face);
    Rows plain, bold, italic, smooth;
    int w_plain, w_bold, w_italic, w_smooth;
    draw(Font(face, -20), &plain, &w_plain);
    draw(Font(face, -20, FW_BOLD), &bold, &w_bold);
    draw(Font(face, -20, FW_NORMAL, 1), &italic, &w_italic);
    draw(Font(face, -20, FW_NORMAL, 0, 0, 0, ANTIALIASED_QUALITY), &smooth, &w_smooth);
    EXPECT_EQ(grey(plain), 0);  // no antialiasing by default
    EXPECT_EQ(w_bold, w_plain + 4);
    EXPECT_NE(bold, plain);
    EXPECT_EQ(w_italic, w_plain);
    EXPECT_NE(italic, plain);
    EXPECT_GT(grey(smooth), 0);
    EXPECT_GT(w_smooth, 0);
  }
}

// A character the family lacks comes from the other one: the same glyph on
// the same baseline.
TEST(TextCallsTest, MissingGlyphsComeFromTheOtherFamily) {
  struct Case {
    const char16_t* text;
    const char* lacking;  // a face whose family lacks the character
    const char* having;
  };
  const Case cases[] = {{u"ɑ", "微软雅黑", "宋体"}, {u"刏", "宋体", "微软雅黑"}};
  for (const Case& k : cases) {
    Rows pictures[2];
    int i = 0;
    for (const char* face : {k.lacking, k.having}) {
      Canvas c(40, 40);
      Selected f(c.dc(), Font(face, -20));
      SetTextAlign(c.dc(), TA_BASELINE);
      TextOutW(c.dc(), 4, 30, k.text, 1);
      pictures[i++] = c.Picture();
    }
    EXPECT_EQ(pictures[0], pictures[1]) << k.lacking;
    EXPECT_NE(pictures[0], Canvas(40, 40).Picture());
  }
}

TEST(TextCallsTest, MonochromeBitmapsTakeTheNearestColour) {
  Canvas c(20, 20, true);
  Selected f(c.dc(), TestFont());
  SetBkMode(c.dc(), TRANSPARENT);
  SetTextColor(c.dc(), RGB(40, 40, 40));
  ASSERT_TRUE(TextOutW(c.dc(), 0, 0, u"a", 1));
  EXPECT_EQ(Row(c, 1, 0, 8), "#.....#.");
}

TEST(TextCallsTest, TabbedTextOutStops) {
  struct Case {
    const char16_t* text;
    std::vector<int> tabs;
    int origin;
    std::vector<std::string> lines;
    int width;
  };
  const Case cases[] = {
      {u"a\tb", {}, 0, {"(0,0) \"a\"", "(64,0) \"b\""}, 72},
      {u"a\tb\tc", {30}, 0, {"(0,0) \"a\"", "(30,0) \"b\"", "(60,0) \"c\""}, 68},
      {u"a\tb\tc", {20, 50}, 0, {"(0,0) \"a\"", "(20,0) \"b\"", "(50,0) \"c\""}, 58},
      {u"a\tb\tc\td", {10, -20}, 0, {"(0,0) \"a\"", "(10,0) \"b\"", "(20,0) \"c\"", "(84,0) \"d\""}, 92},
      {u"a\tb", {20}, 5, {"(0,0) \"a\"", "(25,0) \"b\""}, 33},
  };
  Canvas c(120, 20);
  Selected f(c.dc(), TestFont());
  auto log = std::make_shared<qor_platform::CallLog>();
  qor_platform::SetDcCallLog(c.dc(), log);
  for (const Case& k : cases) {
    std::u16string text(k.text);
    log->Clear();
    LONG r = TabbedTextOutW(c.dc(), 0, 0, text.data(), static_cast<int>(text.size()),
                            static_cast<int>(k.tabs.size()), k.tabs.empty() ? nullptr : k.tabs.data(),
                            k.origin);
    EXPECT_EQ(win::LOWORD(static_cast<uint32_t>(r)), k.width) << qor_platform::Utf16ToUtf8(text);
    EXPECT_EQ(win::HIWORD(static_cast<uint32_t>(r)), 16);
    std::vector<std::string> lines;
    for (const std::string& l : log->Lines())
      if (l.rfind("  line ", 0) == 0) lines.push_back(l.substr(7));
    EXPECT_EQ(lines, k.lines) << qor_platform::Utf16ToUtf8(text);
  }
  // The GBK form.
  EXPECT_EQ(win::LOWORD(static_cast<uint32_t>(TabbedTextOut(c.dc(), 0, 0, "浦\ta", 4, 0, nullptr, 0))),
            72);
}

BOOL SquareOutput(HDC dc, LPARAM, int) {
  RECT r{0, 0, 3, 2};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  return TRUE;
}
BOOL FailingOutput(HDC, LPARAM, int) { return FALSE; }

TEST(TextCallsTest, GrayStringPaintsTheCoveredPixelsWithTheBrush) {
  Canvas c(30, 24);
  Selected f(c.dc(), TestFont());
  HBRUSH red = CreateSolidBrush(kRed);
  ASSERT_TRUE(GrayString(c.dc(), red, nullptr, reinterpret_cast<LPARAM>("a"), 0, 2, 2, 0, 0));
  EXPECT_EQ(Row(c, 2, 0, 10), "..rrrrrrr.");
  EXPECT_EQ(Row(c, 3, 0, 10), "..r.....r.");
  ASSERT_TRUE(GrayStringW(c.dc(), red, nullptr, reinterpret_cast<LPARAM>(u"a"), 1, 12, 2, 0, 0));
  EXPECT_EQ(Row(c, 2, 12, 8), "rrrrrrr.");
  // An output function draws into the bitmap; one that fails draws nothing.
  ASSERT_TRUE(GrayString(c.dc(), red, SquareOutput, 0, 0, 22, 2, 4, 4));
  EXPECT_EQ(Row(c, 2, 22, 5), "rrr..");
  EXPECT_FALSE(GrayString(c.dc(), red, FailingOutput, 0, 0, 22, 10, 4, 4));
  EXPECT_EQ(Row(c, 10, 22, 5), ".....");
  DeleteObject(red);
  // Without a brush, the grey of disabled text.
  ASSERT_TRUE(GrayString(c.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>("a"), 1, 2, 20, 0, 0));
  EXPECT_EQ(GetPixel(c.dc(), 2, 20), GetSysColor(COLOR_GRAYTEXT));
}

TEST(TextCallsTest, FailuresSetTheLastError) {
  Canvas c(8, 8);
  EXPECT_FALSE(TextOutW(c.dc(), 0, 0, u"a", -1));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(TextOut(c.dc(), 0, 0, nullptr, 2));
  EXPECT_FALSE(GetTextMetrics(c.dc(), nullptr));
  HDC gone = CreateCompatibleDC(nullptr);
  DeleteDC(gone);
  TEXTMETRIC tm;
  SIZE size;
  EXPECT_FALSE(TextOutW(gone, 0, 0, u"a", 1));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  EXPECT_FALSE(GetTextMetrics(gone, &tm));
  EXPECT_FALSE(GetTextExtentPoint32(gone, "a", 1, &size));
  EXPECT_EQ(TabbedTextOut(gone, 0, 0, "a", 1, 0, nullptr, 0), 0);
  // A screen DC has no pixels: drawing succeeds and shows nothing.
  HDC screen = GetDC(nullptr);
  EXPECT_TRUE(TextOutW(screen, 0, 0, u"a", 1));
  ReleaseDC(nullptr, screen);
}

}  // namespace
