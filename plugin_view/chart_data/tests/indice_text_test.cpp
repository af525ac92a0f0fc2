// The catalogue's texts: lists, export texts, colours and the centre's
// parameter text.
#include "plugin_view/chart_data/indice_text.h"

#include <gtest/gtest.h>

namespace {

using namespace qor_chart;
using Items = std::vector<std::string>;

TEST(IndiceText, ListsSplitOnSemicolons) {
  struct Case {
    const char* text;
    Items items;
  } const cases[] = {
      {"a;b;a", {"a", "b", "a"}}, {"MA;;KDJ;MA", {"MA", "", "KDJ", "MA"}},
      {"x;y;", {"x", "y", ""}},   {"", {""}},
      {";a;b", {";a;b"}},  // a leading ";" is not a separator
      {"one", {"one"}},           {"均线;指标", {"均线", "指标"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitIndiceList(c.text), c.items) << c.text;
}

TEST(IndiceText, ExportTextGivesIdentifiersAndAnOutputLine) {
  IndiceDesc desc;
  AddExportText("did=5,7,5;name=MA5;calcname=ma;color=0xFF0000;linetype=2;displaytype=1;", desc);
  EXPECT_EQ(desc.dids, (std::vector<int32_t>{5, 7}));
  ASSERT_EQ(desc.outputs.size(), 1u);
  const IndiceOutput& out = desc.outputs[0];
  EXPECT_EQ(out.name, "MA5");
  EXPECT_EQ(out.calcName, "MA");
  EXPECT_EQ(out.color, 0xFF0000u);
  EXPECT_EQ(out.lineType, 2);
  EXPECT_EQ(out.displayType, 1);

  // A second line: identifiers added once across lines; an item that is no
  // number is -1; values without a final ";" run to the end.
  AddExportText("did=7,x,9;name=均线;linetype=258;displaytype=65537;color=12", desc);
  EXPECT_EQ(desc.dids, (std::vector<int32_t>{5, 7, -1, 9}));
  ASSERT_EQ(desc.outputs.size(), 2u);
  EXPECT_EQ(desc.outputs[1].name, "均线");
  EXPECT_EQ(desc.outputs[1].calcName, "");
  EXPECT_EQ(desc.outputs[1].lineType, 2) << "low 8 bits";
  EXPECT_EQ(desc.outputs[1].displayType, 1) << "low 16 bits";
  EXPECT_EQ(desc.outputs[1].color, 0u) << "no 0x";

  IndiceDesc tail;
  AddExportText("name=A;did=5,7", tail);
  EXPECT_TRUE(tail.dids.empty()) << "a list without a following ';' is not read";
  // "name=" is found first inside "calcname=" when that comes first.
  AddExportText("calcname=cu;name=N;", tail);
  EXPECT_EQ(tail.outputs[1].name, "cu");
  EXPECT_EQ(tail.outputs[1].calcName, "CU");
}

TEST(IndiceText, ColourTexts) {
  struct Case {
    const char* text;
    gdi::COLORREF color;
  } const cases[] = {{"0xFF0000", 0xFF0000},
                     {"0X00ff00", 0x00FF00},
                     {"0x12345678", 0x345678},
                     {"FF0000", 0},
                     {"", 0},
                     {" 0x10", 0x10},
                     {"0xZZ", 0},
                     {"7 0x10", 7},
                     {"0xFFFFFFFFFFFFFFFFFF", 0xFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(ParseColorText(c.text), c.color) << c.text;
}

TEST(IndiceText, ParameterTextsAsTheCentreWritesThem) {
  auto names = [](const std::vector<IndiceParam>& params) {
    Items n;
    for (const IndiceParam& p : params) n.push_back(p.name);
    return n;
  };
  std::vector<IndiceParam> two =
      ParseIndiceParams("N,5.000000,1.000000,100.000000;M,10.000000,2.000000,200.000000;");
  ASSERT_EQ(names(two), (Items{"N", "M"}));
  EXPECT_EQ(two[0].value, 5);
  EXPECT_EQ(two[0].extra1, 1);
  EXPECT_EQ(two[0].extra2, 100);
  EXPECT_EQ(two[1].value, 10);
  EXPECT_EQ(two[1].extra2, 200);

  struct Case {
    const char* text;
    Items names;
  } const cases[] = {
      {"", {}},
      {"N,5,1,100", {"N"}},        // no final ";"
      {"N,5;M,6,7,8;", {"N"}},     // "N" skips to the next ",", inside M's part
      {",5,1,2;M,1,2,3;", {"M"}},  // an empty name is dropped, reading goes on
      {"N,x,1,2;M,1,2,3;", {}},    // a number that is not one stops reading
      {"N,1,2,3;M,1,2,x;", {"N"}},
      {"N", {"N"}},  // the numbers it lacks stay 0
  };
  for (const Case& c : cases) EXPECT_EQ(names(ParseIndiceParams(c.text)), c.names) << c.text;

  const std::string long_name(80, 'n');
  EXPECT_TRUE(ParseIndiceParams(long_name + ",1,2,3;").empty()) << "80 bytes or more stop reading";
  EXPECT_EQ(names(ParseIndiceParams(std::string(79, 'n') + ",1,2,3;")).size(), 1u);
  std::vector<IndiceParam> short_one = ParseIndiceParams("P,4");
  ASSERT_EQ(short_one.size(), 1u);
  EXPECT_EQ(short_one[0].value, 4);
  EXPECT_EQ(short_one[0].extra1, 0);
}

TEST(IndiceText, ConfigurationNumbers) {
  struct Case {
    const char* text;
    int32_t value;
  } const cases[] = {{"12", 12}, {" -3", -3}, {"", 0}, {"abc", 0}, {"7x", 7}, {"99999999999", INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(ConfigNumber(c.text), c.value) << c.text;
}

}  // namespace
