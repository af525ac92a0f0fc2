// Series records and titles: ranges, lines, title text and order, line
// colours from the style, blending on a device context, picture styles.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/mfc/dc.h"
#include "platform/mfc/gdi_object.h"
#include "plugin_view/chart_data/indice_title.h"
#include "plugin_view/chart_data/series.h"
#include "plugin_view/chart_data/series_style.h"
#include "plugin_view/chart_data/tests/chart_tree.h"

namespace {

using namespace qor_chart;

// Each value gets its index as its time, so {5, 3, 8} becomes records at times 0, 1 and 2.
QorSeries Values(std::initializer_list<float> values) {
  QorSeries s;
  int32_t t = 0;
  for (float v : values) s.emplace_back(t++, v);
  return s;
}

// The fallback -7 comes back only when the range holds no record. A range whose records are all
// NaN is not empty: it yields the starting values of the search, 1e30 for the minimum and -1e30
// for the maximum. A negative first index moves to 0 without shortening the count, so first -3
// with count 2 reads 5 and 3. A count of -1 means up to the end.
TEST(SeriesRange, MinimumAndMaximumOverTheRangeAsked) {
  const float nan = std::nanf("");
  const QorSeries five = Values({5, 3, 8, 1, 9});
  struct Case {
    QorSeries series;
    int first, count;
    float min, max;
  } const cases[] = {
      {five, 0, -1, 1, 9},
      {five, -3, 2, 3, 5},  // a negative first index starts at 0
      {five, 1, 2, 3, 8},
      {five, 3, 100, 1, 9},   // cut at the end
      {five, 5, -1, -7, -7},  // at the end: the fallback
      {five, 2, -2, -7, -7},  // negative counts other than -1 are empty
      {five, 2, 0, -7, -7},
      {QorSeries(), 0, -1, -7, -7},
      {Values({2e30f, 3e30f}), 0, -1, 1e30f, 3e30f},  // 1e30 even above every value
      {Values({-2e30f}), 0, -1, -2e30f, -1e30f},
      {Values({4, nan, 2, nan}), 0, -1, 2, 4},  // NaN passed over
      {Values({nan}), 0, -1, 1e30f, -1e30f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.first << " count " << c.count << " size "
                                    << c.series.size());
    EXPECT_EQ(GetMinValue(c.series, c.first, c.count, -7), c.min);
    EXPECT_EQ(GetMaxValue(c.series, c.first, c.count, -7), c.max);
  }
}

// An index outside the lines, on either side, yields one empty series shared by the process. The
// test compares addresses to prove that, and the one from the temporary set stays usable because
// the set does not own it.
TEST(IndiceData, LinesOffsetsAndTheSharedEmptyLine) {
  QorIndiceData data;
  data.historyCount = 4;
  data.SetLineCount(2);
  data.lines[1] = Values({1, 2});
  data.offsets[1] = 7;
  EXPECT_EQ(data.GetLine(1).size(), 2u);
  const QorSeries* empty = &data.GetLine(2);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(&data.GetLine(-1), empty);
  EXPECT_EQ(&QorIndiceData().GetLine(0), empty) << "one empty line for every set";

  data.SetLineCount(3);
  EXPECT_EQ(data.lines.size(), 3u);
  for (const QorSeries& line : data.lines) EXPECT_TRUE(line.empty());
  EXPECT_EQ(data.offsets, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(data.historyCount, 4) << "the line count leaves the history count";
  data.SetLineCount(0);
  EXPECT_TRUE(data.lines.empty());
  EXPECT_TRUE(data.offsets.empty());
  data.SetLineCount(-2);
  EXPECT_TRUE(data.lines.empty());
  EXPECT_TRUE(QorFloatData().IsFloatData());
  EXPECT_FALSE(QorData().IsFloatData());
}

// Brackets appear only for a count above 0, whatever values are held. Numbers keep six significant
// digits, hence 2.34568e+06 for 2345678.
TEST(IndiceTitle, TextAndReset) {
  EXPECT_EQ(FormatIndiceTitle(IndiceTitle("MACD", 3, {12, 26, 9})), "MACD(12,26,9)");
  EXPECT_EQ(FormatIndiceTitle(IndiceTitle("MA", 2, {0.5f, 2345678})), "MA(0.5,2.34568e+06)");
  EXPECT_EQ(FormatIndiceTitle(IndiceTitle("VOL", -1)), "VOL");
  EXPECT_EQ(FormatIndiceTitle(IndiceTitle("VOL", 0, {5})), "VOL");
  EXPECT_EQ(JoinIndiceValues(IndiceTitle("X", 0, {1, 2})), "1,2") << "the values held, not the count";
  EXPECT_EQ(JoinIndiceValues(IndiceTitle("X", 3)), "");

  IndiceTitle t("KDJ", 1, {4});
  t.Reset(3, "RSI");
  EXPECT_EQ(t.name, "RSI");
  EXPECT_EQ(t.values, (std::vector<float>{0, 0, 0}));
  // A negative count is kept as given while the values become empty, so the count and the number
  // of values may disagree.
  t.Reset(-1, "RSI");
  EXPECT_EQ(t.count, -1);
  EXPECT_TRUE(t.values.empty());
}

// Counts of -1 and 0 differ although both titles print as "MA", so equal text does not mean equal
// titles. Each pair is checked in both directions because the answer must not depend on the order
// of the arguments.
TEST(IndiceTitle, DiffersByNameWithoutCaseThenCountThenValues) {
  const float nan = std::nanf("");
  struct Case {
    IndiceTitle a, b;
    bool differs;
  } const cases[] = {
      {{"ma", 1, {5}}, {"MA", 1, {5}}, false},
      {{"MA", -1}, {"MA", 0}, true},
      {{"MA", 1, {5}}, {"MA", 1, {10}}, true},
      {{"MA", 2, {5}}, {"MA", 2, {5, 1}}, true},  // the shorter sequence first
      {{"MA", 1, {nan}}, {"MA", 1, {5}}, false},  // a value that does not compare is passed over
      {{"均线", 1, {5}}, {"均线", 1, {5}}, false},
      {{"MA", 1, {5}}, {"MB", 1, {5}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatIndiceTitle(c.a) + " / " + FormatIndiceTitle(c.b));
    EXPECT_EQ(IndiceTitleDiffers(c.a, c.b), c.differs);
    EXPECT_EQ(IndiceTitleDiffers(c.b, c.a), c.differs);
  }
  // Without case, "MA" is a prefix of "macd" and sorts first although its count 5 is the larger.
  // In the next check count 1 beats count 2 although the value 5 is above 1.
  EXPECT_TRUE(IndiceTitleBefore({"MA", 5}, {"macd", 1})) << "names before counts";
  EXPECT_TRUE(IndiceTitleBefore({"MA", 1, {5}}, {"MA", 2, {1, 1}}));
}

// The name's number is line % 16 + 1 with the sign C++ gives a remainder: 33 leaves 1 and asks for
// COLINDICATE2, -1 gives COLINDICATE0, and -5 gives -4, a name the style does not know.
TEST(SeriesStyle, LineColoursComeFromTheStyle) {
  // The tree's style: COLINDICATEk is 0x100 + k, unknown names 0x00ABCDEF.
  struct Case {
    int line;
    gdi::COLORREF color;
  } const cases[] = {{0, 0x101},  {15, 0x110},  {16, 0x101},     {33, 0x102},
                     {-1, 0x100}, {-16, 0x101}, {-5, 0x00ABCDEF}};
  for (const Case& c : cases) EXPECT_EQ(GetIndiceColor(c.line), c.color) << c.line;
}

// The percentage is the weight of the first colour. At 80 the red is 102 * 0.8 + 255 * 0.2 =
// 132.6, cut to 132. The sum is cut, not its parts: at 30 the red is 30.6 + 178.5 = 209.1, while
// cutting each part first would give 208.
TEST(SeriesStyle, BlendsTheColoursTheContextShows) {
  mfc::CBitmap bitmap;
  bitmap.CreateBitmap(2, 2, 1, 32, nullptr);
  mfc::CDC color;
  color.CreateCompatibleDC(nullptr);
  // In GDI a new memory context starts with a monochrome bitmap, so the 32-bit one has to be
  // selected before colours can come through unchanged.
  color.SelectObject(&bitmap);
  const gdi::COLORREF a = gdi::RGB(102, 0, 10), b = gdi::RGB(255, 255, 20);
  EXPECT_EQ(BlendColor(color, a, b, 80), gdi::RGB(132, 51, 12));
  EXPECT_EQ(BlendColor(color, a, b, 100), a);
  EXPECT_EQ(BlendColor(color, a, b, 0), b);
  EXPECT_EQ(BlendColor(color, a, b, 30), gdi::RGB(209, 178, 17));
  EXPECT_EQ(BlendColor(color, a, b, 200), gdi::RGB(205, 1, 0))
      << "not clamped: -51 and -255 keep their low bytes";

  // A monochrome context shows a as black and b as white.
  mfc::CBitmap bits;
  bits.CreateBitmap(2, 2, 1, 1, nullptr);
  mfc::CDC mono;
  mono.CreateCompatibleDC(nullptr);
  mono.SelectObject(&bits);
  // With black and white in place of a and b, each channel is 0 * 0.8 + 255 * 0.2 = 51.
  EXPECT_EQ(BlendColor(mono, a, b, 80), gdi::RGB(51, 51, 51));
}

// The whole word has to match, without regard to case, so "KK" is not taken for "K". Null is
// accepted and gives the same result as an empty or unknown name.
TEST(SeriesStyle, MainPictureStyleNames) {
  struct Case {
    const char* text;
    MainPictType type;
  } const cases[] = {{"k", kMainPictK},           {"K", kMainPictK},         {"bar", kMainPictBar},
                     {"price", kMainPictPrice},   {"PRICE", kMainPictPrice}, {"twr", kMainPictTwr},
                     {"CndEqv", kMainPictCndeqv}, {"", kMainPictNone},       {"KK", kMainPictNone},
                     {nullptr, kMainPictNone}};
  for (const Case& c : cases) EXPECT_EQ(ParseMainPictType(c.text), c.type) << (c.text ? c.text : "null");
}

}  // namespace
