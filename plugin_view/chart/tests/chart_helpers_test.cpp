// The small chart helpers: names without case, period texts, the search by
// time and the reading of one configuration value.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/config/xml_config.h"
#include "plugin_view/chart/find_data_by_time.h"
#include "plugin_view/chart/no_case.h"
#include "plugin_view/chart/period_name.h"
#include "plugin_view/chart/read_named_element.h"

namespace {

using namespace qor_chart;

// Covers equality and order together, since the map relies on the order alone to decide whether
// two keys are the same.
TEST(NoCase, ComparesLettersWithoutCaseAndDoubleByteCharactersExactly) {
  const std::string code = "SH600000";
  EXPECT_TRUE(NoCaseEqual("sh600000", code));
  EXPECT_FALSE(NoCaseNotEqual("sh600000", code));
  // Passing one object twice takes the identity shortcut; an order must never put a key before
  // itself, or map lookups break.
  EXPECT_FALSE(NoCaseLess(code, code));
  EXPECT_TRUE(NoCaseEqual(code, code));
  // Folded, "ma" is a prefix of "macd" and sorts first. Plain byte order would give the opposite,
  // as 'M' comes before 'm'.
  EXPECT_TRUE(NoCaseLess("ma", "MACD"));
  EXPECT_FALSE(NoCaseLess("MACD", "ma"));
  // A double-byte character whose second byte is "A" never folds to "a".
  EXPECT_FALSE(NoCaseEqual("\xB2\x41", "\xB2\x61"));
  EXPECT_TRUE(NoCaseEqual("指标Ma", "指标mA"));

  NoCaseMap<int> map;
  map["SH600000"] = 1;
  // This finds the entry made above and overwrites its value, so the size stays 1 and a third
  // spelling reads 2.
  map["sh600000"] = 2;
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at("Sh600000"), 2);
}

// The cases take in both ends of the table, 1 and 13, and values just outside it, where the two
// functions fall back to different texts.
TEST(PeriodName, AnswersTheRequestTexts) {
  struct Case {
    int period;
    const char* name;
    const char* short_name;
  } const cases[] = {{0, "?", "T"},    {1, "tick", "t"}, {2, "1m", "1m"},  {6, "60m", "60m"},
                     {7, "1d", "1d"},  {9, "1M", "1M"},  {10, "0d", "0d"}, {11, "1y", "1y"},
                     {13, "hy", "hy"}, {14, "?", "T"},   {15, "?", "T"},   {-1, "?", "T"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(GetPeriodName(c.period), c.name) << c.period;
    EXPECT_STREQ(GetPeriodShortName(c.period), c.short_name) << c.period;
  }
}

TEST(FindDataByTime, FindsOnlyAnExactTimeInsideTheSeries) {
  // The gaps are uneven on purpose of the search: an index cannot be computed from the time, and
  // 221 and 300 lie inside the range but match no record.
  const QorSeries series = {{100, 1}, {160, 2}, {220, 3}, {280, 4}, {400, 5}};
  struct Case {
    int32_t time;
    int index;
  } const cases[] = {{100, 0}, {220, 2}, {400, 4}, {99, -1}, {401, -1}, {221, -1}, {300, -1}};
  for (const Case& c : cases) EXPECT_EQ(FindDataByTime(series, c.time), c.index) << c.time;
  // An empty series must be answered before its front or back is read.
  EXPECT_EQ(FindDataByTime(QorSeries(), 0), -1);
}

TEST(ReadNamedElementText, ReadsTheTextOfAnElementWithTheExpectedName) {
  CXmlConfig doc;
  // UTF-8 in the document, GBK out; entities decoded.
  ASSERT_TRUE(doc.LoadFromFile(u8"<r><name>\n  均线 MA&amp;5 \t</name><empty/><Name>x</Name></r>"));
  // The three elements are taken by position, in document order, so each later call starts from
  // the node found before it.
  CCfgNode* name = doc.FirstChild(doc.RootNode(), nullptr);
  CCfgNode* empty = doc.NextSiblingNode(name, nullptr);
  CCfgNode* other = doc.NextSiblingNode(empty, nullptr);

  // The preset text tells the outcomes apart: an element without text must clear it, while a wrong
  // name or a null element must leave it.
  std::string text = "kept";
  ReadNamedElementText(name, "name", text);
  EXPECT_EQ(text, "均线 MA&5");
  text = "kept";
  ReadNamedElementText(empty, "empty", text);
  EXPECT_EQ(text, "");
  text = "kept";
  // The element here is "Name", which differs from the requested "name" only in case.
  ReadNamedElementText(other, "name", text);
  EXPECT_EQ(text, "kept") << "names compare exactly";
  ReadNamedElementText(nullptr, "name", text);
  EXPECT_EQ(text, "kept");
}

}  // namespace
