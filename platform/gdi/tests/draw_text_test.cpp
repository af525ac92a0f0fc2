// DrawText's flags on the test face, where every advance is known: ASCII 8
// pixels, CJK 16, lines 16 high (ascent 12). The lines drawn are read from
// the recording DC's log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas.h"

namespace {

using namespace gditest;

HFONT TestFont(int height = -16, LONG weight = FW_NORMAL) {
  return CreateFont(height, 0, 0, 0, weight, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0,
                    qor_platform::kTestFace);
}

// The " line" entries of a log.
std::vector<std::string> DrawnLines(const qor_platform::CallLog& log) {
  std::vector<std::string> lines;
  for (const std::string& l : log.Lines()) {
    if (l.rfind("  line ", 0) == 0) lines.push_back(l.substr(7));
  }
  return lines;
}

// The expected lines are narrow (GBK) literals; the log is UTF-8.
std::vector<std::string> Utf8(const std::vector<std::string>& gbk) {
  std::vector<std::string> out;
  for (const std::string& line : gbk) out.push_back(qor_platform::GbkToUtf8(line));
  return out;
}

struct Case {
  const char16_t* text;
  RECT rect;
  UINT format;
  int height;  // returned
  std::vector<std::string> lines;
};

// clang-format off
const Case kCases[] = {
    {u"Hello", {0, 0, 100, 40}, DT_LEFT, 16, {"(0,0) \"Hello\""}},
    {u"Hello", {0, 0, 100, 40}, DT_CENTER, 16, {"(30,0) \"Hello\""}},
    {u"Hello", {0, 0, 100, 40}, DT_RIGHT, 16, {"(60,0) \"Hello\""}},
    {u"Hello", {0, 0, 101, 40}, DT_CENTER, 16, {"(30,0) \"Hello\""}},  // (101 - 40) / 2 truncates
    // Vertical placement only for a single line; the result reaches the line's bottom.
    {u"Hello", {0, 0, 100, 40}, DT_SINGLELINE | DT_VCENTER, 28, {"(0,12) \"Hello\""}},
    {u"Hello", {0, 0, 100, 40}, DT_SINGLELINE | DT_BOTTOM, 40, {"(0,24) \"Hello\""}},
    {u"Hello", {0, 0, 100, 40}, DT_VCENTER, 16, {"(0,0) \"Hello\""}},
    {u"Hello", {0, 0, 100, 10}, DT_SINGLELINE | DT_VCENTER | DT_CENTER, 13, {"(30,-3) \"Hello\""}},
    // Hard line breaks: CR, LF and CR LF; a break at the end starts no line.
    {u"a\r\nb\nc\rd", {0, 0, 100, 100}, 0, 64,
     {"(0,0) \"a\"", "(0,16) \"b\"", "(0,32) \"c\"", "(0,48) \"d\""}},
    {u"a\n", {0, 0, 100, 100}, 0, 16, {"(0,0) \"a\""}},
    {u"a\nb", {0, 0, 100, 100}, DT_SINGLELINE, 16, {"(0,0) \"a\nb\""}},
    // Word breaks after blanks, which the break drops.
    {u"one two three", {0, 0, 60, 100}, DT_WORDBREAK, 32, {"(0,0) \"one two\"", "(0,16) \"three\""}},
    {u"one two three", {0, 0, 60, 100}, DT_WORDBREAK | DT_CENTER, 32,
     {"(2,0) \"one two\"", "(10,16) \"three\""}},
    {u"one   two", {0, 0, 40, 100}, DT_WORDBREAK, 32, {"(0,0) \"one\"", "(0,16) \"two\""}},
    {u"fits four", {0, 0, 32, 100}, DT_WORDBREAK, 32, {"(0,0) \"fits\"", "(0,16) \"four\""}},
    // Between any two CJK characters, and between CJK and Latin.
    {u"浦发银行涨停", {0, 0, 40, 100}, DT_WORDBREAK, 48,
     {"(0,0) \"浦发\"", "(0,16) \"银行\"", "(0,32) \"涨停\""}},
    {u"ab浦发", {0, 0, 40, 100}, DT_WORDBREAK, 32, {"(0,0) \"ab浦\"", "(0,16) \"发\""}},
    {u"浦发银行 涨停", {0, 0, 40, 100}, DT_WORDBREAK | DT_NOFULLWIDTHCHARBREAK, 48,
     {"(0,0) \"浦发\"", "(0,16) \"银行\"", "(0,32) \"涨停\""}},
    // A word wider than the line is broken between its characters.
    {u"abcdefghij", {0, 0, 40, 100}, DT_WORDBREAK, 32, {"(0,0) \"abcde\"", "(0,16) \"fghij\""}},
    // End ellipsis: what fits with "..." after it, on lines that end a paragraph.
    {u"abcdefghij", {0, 0, 44, 20}, DT_SINGLELINE | DT_END_ELLIPSIS, 16, {"(0,0) \"ab...\""}},
    {u"浦发银行涨停", {0, 0, 60, 20}, DT_CENTER | DT_END_ELLIPSIS, 16, {"(2,0) \"浦发...\""}},
    {u"abc\nabcdefghij", {0, 0, 44, 40}, DT_END_ELLIPSIS, 32, {"(0,0) \"abc\"", "(0,16) \"ab...\""}},
    {u"abcdef", {0, 0, 20, 20}, DT_SINGLELINE | DT_END_ELLIPSIS, 16, {"(0,0) \"...\""}},
    {u"abc", {0, 0, 24, 20}, DT_SINGLELINE | DT_END_ELLIPSIS, 16, {"(0,0) \"abc\""}},
    // With word breaks a too-long word stays whole: clipped inside, cut at the end.
    {u"abcdefghij klm", {0, 0, 44, 100}, DT_WORDBREAK | DT_END_ELLIPSIS, 32,
     {"(0,0) \"abcdefghij\"", "(0,16) \"klm\""}},
    {u"ab abcdefghij", {0, 0, 44, 100}, DT_WORDBREAK | DT_END_ELLIPSIS, 32,
     {"(0,0) \"ab\"", "(0,16) \"ab...\""}},
    // Prefixes.
    {u"&File", {0, 0, 100, 20}, 0, 16, {"(0,0) \"File\""}},
    {u"a&&b", {0, 0, 100, 20}, 0, 16, {"(0,0) \"a&b\""}},
    {u"&File", {0, 0, 100, 20}, DT_NOPREFIX, 16, {"(0,0) \"&File\""}},
    {u"&File", {0, 0, 100, 20}, DT_CENTER, 16, {"(34,0) \"File\""}},
    // Tabs drawn as blanks up to 8 average widths.
    {u"a\tb", {0, 0, 100, 20}, DT_EXPANDTABS, 16, {"(0,0) \"a b\""}},
    {u"a\tb", {0, 0, 100, 20}, DT_EXPANDTABS | DT_RIGHT, 16, {"(28,0) \"a b\""}},
    {u"a\tb", {0, 0, 100, 20}, DT_EXPANDTABS | DT_TABSTOP | (2 << 8) | DT_RIGHT, 16, {"(76,0) \"a b\""}},
};
// clang-format on

TEST(DrawTextTest, FlagsPlaceAndBreakTheLines) {
  Canvas c(120, 120);
  Selected font(c.dc(), TestFont());
  auto log = std::make_shared<qor_platform::CallLog>();
  ASSERT_TRUE(qor_platform::SetDcCallLog(c.dc(), log));
  for (const Case& k : kCases) {
    std::u16string text(k.text);
    SCOPED_TRACE(qor_platform::Utf16ToUtf8(text) + " format " + std::to_string(k.format));
    RECT r = k.rect;
    log->Clear();
    EXPECT_EQ(DrawTextW(c.dc(), text.data(), static_cast<int>(text.size()), &r, k.format), k.height);
    EXPECT_EQ(DrawnLines(*log), Utf8(k.lines));
    EXPECT_EQ(r.right, k.rect.right);  // the rectangle is left alone
    // The GBK form lays out the same.
    std::string gbk = qor_platform::Utf16ToGbk(text);
    log->Clear();
    r = k.rect;
    EXPECT_EQ(DrawText(c.dc(), gbk.c_str(), -1, &r, k.format), k.height);
    EXPECT_EQ(DrawnLines(*log), Utf8(k.lines));
  }
}

struct CalcCase {
  const char16_t* text;
  RECT rect;
  UINT format;
  RECT result;
  int height;
};

// clang-format off
const CalcCase kCalcCases[] = {
    {u"Hello", {10, 10, 20, 20}, DT_SINGLELINE, {10, 10, 50, 26}, 16},
    {u"Hello", {10, 10, 200, 20}, DT_SINGLELINE | DT_CENTER | DT_VCENTER, {10, 10, 50, 26}, 16},
    {u"one two three", {0, 0, 60, 0}, DT_WORDBREAK, {0, 0, 56, 32}, 32},
    {u"a\nlonger line", {0, 0, 0, 0}, 0, {0, 0, 88, 32}, 32},
    {u"a\tb", {0, 0, 0, 0}, DT_EXPANDTABS | DT_SINGLELINE, {0, 0, 72, 16}, 16},
    {u"abcdefghij", {0, 0, 44, 0}, DT_SINGLELINE | DT_END_ELLIPSIS, {0, 0, 40, 16}, 16},
    {u"", {5, 5, 50, 50}, DT_SINGLELINE, {5, 5, 5, 21}, 0},
    {u"", {5, 5, 50, 50}, DT_WORDBREAK, {5, 5, 5, 5}, 0},
    {u"&&&x", {0, 0, 0, 0}, DT_SINGLELINE, {0, 0, 16, 16}, 16},
};
// clang-format on

TEST(DrawTextTest, CalcRectMeasuresWithoutDrawing) {
  Canvas c(60, 60);
  Selected font(c.dc(), TestFont());
  auto log = std::make_shared<qor_platform::CallLog>();
  qor_platform::SetDcCallLog(c.dc(), log);
  for (const CalcCase& k : kCalcCases) {
    std::u16string text(k.text);
    SCOPED_TRACE(qor_platform::Utf16ToUtf8(text));
    RECT r = k.rect;
    log->Clear();
    EXPECT_EQ(DrawTextW(c.dc(), text.data(), -1, &r, k.format | DT_CALCRECT), k.height);
    EXPECT_EQ(r.left, k.result.left);
    EXPECT_EQ(r.top, k.result.top);
    EXPECT_EQ(r.right, k.result.right);
    EXPECT_EQ(r.bottom, k.result.bottom);
    EXPECT_TRUE(DrawnLines(*log).empty());
  }
  // Nothing was drawn.
  for (const std::string& row : c.Picture()) EXPECT_EQ(row, std::string(60, '.'));
}

TEST(DrawTextTest, ClipsToTheRectangleUnlessNoClip) {
  for (UINT noclip : {0u, static_cast<UINT>(DT_NOCLIP)}) {
    Canvas c(40, 20);
    Selected font(c.dc(), TestFont());
    SetBkMode(c.dc(), TRANSPARENT);
    RECT r{0, 0, 12, 16};
    DrawTextW(c.dc(), u"ab", 2, &r, DT_SINGLELINE | noclip);
    Rows p = c.Picture();
    // The second box starts at x 8; its right edge (x 14) lies beyond the rectangle.
    EXPECT_EQ(p[0].substr(0, 16), noclip ? "#######.#######." : "#######.####....");
    EXPECT_EQ(p[16].substr(0, 16), "................");
  }
}

TEST(DrawTextTest, PrefixUnderlinesTheNextCharacter) {
  Canvas c(40, 20);
  Selected font(c.dc(), TestFont());
  SetBkMode(c.dc(), TRANSPARENT);
  RECT r{0, 0, 40, 20};
  DrawTextW(c.dc(), u" &b", -1, &r, DT_SINGLELINE);
  // The underline of "b" is one row below the baseline (12 + 1), under its advance.
  EXPECT_EQ(c.Picture()[13].substr(0, 18), "........########..");
  Canvas hidden(40, 20);
  Selected font2(hidden.dc(), TestFont());
  SetBkMode(hidden.dc(), TRANSPARENT);
  DrawTextW(hidden.dc(), u" &b", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
  EXPECT_EQ(hidden.Picture()[13].substr(0, 18), "........#.....#...");
  Canvas only(40, 20);
  Selected font3(only.dc(), TestFont());
  DrawTextW(only.dc(), u" &b", -1, &r, DT_SINGLELINE | DT_PREFIXONLY);
  Rows p = only.Picture();
  EXPECT_EQ(p[13].substr(0, 18), "........########..");
  EXPECT_EQ(p[0].substr(0, 18), "..................");
}

TEST(DrawTextTest, ExFormTakesMarginsAndTellsTheLength) {
  Canvas c(100, 20);
  Selected font(c.dc(), TestFont());
  auto log = std::make_shared<qor_platform::CallLog>();
  qor_platform::SetDcCallLog(c.dc(), log);
  DRAWTEXTPARAMS params{sizeof(DRAWTEXTPARAMS), 0, 10, 20, 0};
  RECT r{0, 0, 100, 20};
  std::string gbk = "浦发ab";  // six bytes, four characters
  EXPECT_EQ(DrawTextEx(c.dc(), gbk.c_str(), -1, &r, DT_RIGHT, &params), 16);
  EXPECT_EQ(params.uiLengthDrawn, 6u);
  EXPECT_EQ(DrawnLines(*log), Utf8({"(32,0) \"浦发ab\""}));
  log->Clear();
  params.iTabLength = 1;
  EXPECT_EQ(DrawTextExW(c.dc(), u"\tx", -1, &r, DT_EXPANDTABS | DT_CALCRECT, &params), 16);
  EXPECT_EQ(r.right, 10 + 16 + 20);
  EXPECT_EQ(params.uiLengthDrawn, 2u);
}

TEST(DrawTextTest, RefusesBadArguments) {
  Canvas c(10, 10);
  EXPECT_EQ(DrawTextW(c.dc(), u"a", 1, nullptr, 0), 0);
  RECT r{0, 0, 10, 10};
  EXPECT_EQ(DrawTextW(c.dc(), u"a", -2, &r, 0), 0);
  EXPECT_EQ(DrawTextW(c.dc(), nullptr, 3, &r, 0), 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  HDC gone = CreateCompatibleDC(nullptr);
  DeleteDC(gone);
  EXPECT_EQ(DrawTextW(gone, u"a", 1, &r, 0), 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

}  // namespace
