// The drawing built-ins over a four-bar axis: the points each records, the
// style words it derives, and the calls that leave the records as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin_test_blocks.h"
#include "formula/builtins/drawing_functions.h"

namespace qor_formula_test {
namespace {

// Calls the drawing built-ins and reads back the draw records they fill in the environment: type,
// texts, style words and points. Stored points are narrowed to three fields that can be compared
// and printed. Records live on between calls, and an accepted call replaces the points of its key,
// so expectations within a test depend on the order of calls until Reset builds a new environment.
struct Point {
  int pos;
  double value;
  int data;
  bool operator==(const Point& o) const { return pos == o.pos && value == o.value && data == o.data; }
};

// Lets a failed comparison print the points in readable form.
std::ostream& operator<<(std::ostream& out, const Point& p) {
  return out << "{" << p.pos << ", " << p.value << ", " << p.data << "}";
}

// Holds one object with two draw records, keys 0 and 1, that start from the same style.
class Drawing : public ::testing::Test {
 protected:
  void SetUp() override { Reset(4); }
  void Reset(int bars, int32_t linestyle = 0, int32_t linetype = 0, int32_t placement = 0) {
    env = CalcEnv(bars);
    env->SetObjects({"600000.SH"});
    // Steps onto the first object, which has to be current before anything is drawn; a second step
    // goes past the end.
    env->NextObject();
    _DrawInfo info{};
    info.lastcalc = -1;
    info.color = 0x123;
    info.linetype = linetype;
    info.linestyle = linestyle;
    info.placement = placement;
    env->SetDrawInfo({{0, info}, {1, info}});
  }
  // Records are filed under the code without its market suffix. A missing object or key makes at
  // throw, which fails the test.
  _DrawInfo& Record(int key = 0) { return env->GetAllDraws().at("600000")->at(key); }
  std::vector<Point> Points(int key = 0) {
    std::vector<Point> points;
    for (const DrawPoint& p : Record(key).points) points.push_back({p.pos, p.value, p.data});
    return points;
  }
  Env env;
};

TEST_F(Drawing, DrawTextPointsAndOffsets) {
  Block condition = Series({0, 1, 0, 1}), price = Series({10, 11, 12, 13});
  EXPECT_EQ(DRAWTEXT(env.get(), -1, condition.get(), price.get(), "B", nullptr, 0, 3), nullptr);
  EXPECT_EQ(Record().type, 4);
  EXPECT_EQ(Record().texts, std::vector<std::string>{"B"});
  EXPECT_EQ(Points(), (std::vector<Point>{{1, 11, 0}, {3, 13, 0}}));

  // The offset sits above the low 16 bits of data: 5 * 65536 = 327680 and -2 * 65536 = -131072. An
  // invalid offset counts as 0.
  Block five = Scalar(5), invalid = Scalar(kNone), minus_two = Scalar(-2);
  DRAWTEXT(env.get(), -1, condition.get(), price.get(), "B", five.get(), 0, 4);
  EXPECT_EQ(Points(), (std::vector<Point>{{1, 11, 327680}, {3, 13, 327680}}));
  DRAWTEXT(env.get(), -1, condition.get(), price.get(), "B", invalid.get(), 0, 4);
  EXPECT_EQ(Points(), (std::vector<Point>{{1, 11, 0}, {3, 13, 0}}));
  DRAWTEXT(env.get(), -1, condition.get(), price.get(), "B", minus_two.get(), 0, 4);
  EXPECT_EQ(Points()[0].data, -131072);

  Block invalid_condition = Series({0, 0, kNone, 0});
  DRAWTEXT(env.get(), -1, invalid_condition.get(), price.get(), "B", nullptr, 0, 3);
  EXPECT_EQ(Points(), (std::vector<Point>{{2, 12, 0}})) << "an invalid condition draws";

  // Positions count from the end of the look-back: bar 1 is dropped, and bar 3 is recorded at 3 -
  // 2 = 1 with its own price 13.
  env->dp_offset = 2;
  DRAWTEXT(env.get(), -1, condition.get(), price.get(), "B", nullptr, 0, 3);
  EXPECT_EQ(Points(), (std::vector<Point>{{1, 13, 0}})) << "bars before the look-back are not drawn";
  env->dp_offset = 0;

  DRAWTEXT(env.get(), 2, condition.get(), price.get(), "B", nullptr, 0, 3);
  EXPECT_TRUE(Points().empty()) << "one bar: the record is reset";
  EXPECT_EQ(Record().texts.size(), 0u);
  DRAWTEXT(env.get(), 3, condition.get(), price.get(), "B", nullptr, 0, 3);
  EXPECT_EQ(Points(), (std::vector<Point>{{3, 13, 0}}));
}

TEST_F(Drawing, CallsThatDoNotFitLeaveTheRecord) {
  Block condition = Series({0, 1, 0, 1}), price = Series({10, 11, 12, 13}),
        short_price = Series({1, 2, 3});
  Block text(qor_formula::NewTextBlock("1"));
  DRAWTEXT(env.get(), -1, condition.get(), price.get(), "B", nullptr, 0, 3);
  const std::vector<Point> before = Points();
  // The misfits in turn: a price of three bars against four, a bar past the end, no text, a text
  // block as condition, an offset series of three bars, and a key without a record.
  DRAWTEXT(env.get(), -1, condition.get(), short_price.get(), "B", nullptr, 0, 3);
  DRAWTEXT(env.get(), 4, condition.get(), price.get(), "B", nullptr, 0, 3);
  DRAWTEXT(env.get(), -1, condition.get(), price.get(), nullptr, nullptr, 0, 3);
  DRAWTEXT(env.get(), -1, text.get(), price.get(), "B", nullptr, 0, 3);
  DRAWTEXT(env.get(), -1, condition.get(), price.get(), "B", short_price.get(), 0, 4);
  DRAWTEXT(env.get(), -1, condition.get(), price.get(), "B", nullptr, 7, 3);
  EXPECT_EQ(Points(), before);
  EXPECT_TRUE(Record(1).points.empty()) << "another key";
  env->NextObject();
  DRAWTEXT(env.get(), -1, condition.get(), price.get(), "B", nullptr, 0, 3);
  EXPECT_EQ(Points(), before) << "past the last object nothing is drawn";
}

TEST_F(Drawing, SticksLinesRectanglesAndBackgrounds) {
  Block yes = Scalar(1), p1 = Series({1, 2, 3, 4}), p2 = Scalar(0), attribute = Scalar(2);
  Block narrow = Scalar(0.8), wide = Scalar(6);
  // Each bar gives two points, the first with price and width, the second with the other price and
  // the attribute. The width is cut to a whole number before it is multiplied by 100, so 0.8 gives
  // 0 and 6 gives 600.
  STICKLINE(env.get(), -1, yes.get(), p1.get(), p2.get(), narrow.get(), attribute.get(), 0);
  EXPECT_EQ(Record().type, 3);
  EXPECT_EQ(Points()[0], (Point{0, 1, 0}));
  EXPECT_EQ(Points()[1], (Point{0, 0, 2}));
  STICKLINE(env.get(), -1, yes.get(), p1.get(), p2.get(), wide.get(), attribute.get(), 0);
  EXPECT_EQ(Points().size(), 8u);
  EXPECT_EQ(Points()[6], (Point{3, 4, 600}));

  Reset(5);
  // Bar 0 starts a line and bar 1 does not restart it; bar 2 ends it at the second price, 22, and
  // bar 3 has no open line to end. On bar 4 both conditions hold, and the bar starts a new line at
  // 14.
  Block c1 = Series({1, 1, 0, 0, 1}), c2 = Series({0, 0, 1, 1, 1}), price = Series({10, 11, 12, 13, 14});
  Block expand = Scalar(1), price2 = Series({20, 21, 22, 23, 24});
  DRAWLINE(env.get(), -1, c1.get(), price.get(), c2.get(), price2.get(), expand.get(), 0);
  EXPECT_EQ(Record().type, 2);
  EXPECT_EQ(Points(), (std::vector<Point>{{0, 10, 1}, {2, 22, 1}, {4, 14, 1}}));

  // The corners come from the last bar whatever current is, since top is 20 there and 0 before.
  // For rectangles pos holds a horizontal coordinate instead of a bar, and 30.7 is cut to 30.
  Block left = Scalar(10), top = Series({0, 0, 0, 0, 20}), right = Scalar(30.7), bottom = Scalar(5),
        colour = Scalar(255);
  for (int current : {-1, 1, 4}) {
    DRAWRECTABS(env.get(), current, left.get(), top.get(), right.get(), bottom.get(), colour.get(), 1);
    EXPECT_EQ(Record(1).type, 13);
    EXPECT_EQ(Points(1), (std::vector<Point>{{10, 20, 255}, {30, 5, 255}})) << current;
  }
  DRAWRECTREL(env.get(), -1, left.get(), top.get(), right.get(), bottom.get(), colour.get(), 1);
  EXPECT_EQ(Record(1).type, 14);

  Block condition = Series({0, 1, 0, 0, 1});
  DRAWGBK(env.get(), -1, condition.get(), nullptr, 0, 1);
  EXPECT_EQ(Record().type, 7);
  EXPECT_TRUE(Record().texts.empty());
  EXPECT_EQ(Record().color, 0x123) << "no colour text keeps the colour";
  EXPECT_EQ(Points(), (std::vector<Point>{{1, 0, 0}, {4, 0, 0}}));
  // A colour text is kept as text and the numeric colour becomes -1, in contrast to the call
  // without one above.
  DRAWGBK(env.get(), -1, condition.get(), "RGB(1,2,3)", 0, 2);
  EXPECT_EQ(Record().texts, std::vector<std::string>{"RGB(1,2,3)"});
  EXPECT_EQ(Record().color, -1);

  DRAWMOVETEXT(env.get(), -1, condition.get(), "M", 1);
  EXPECT_EQ(Record(1).type, 16);
  EXPECT_EQ(Points(1), (std::vector<Point>{{1, 0, 0}, {4, 0, 0}}));
}

TEST_F(Drawing, StyleWords) {
  Block yes = Scalar(1), price = Scalar(1), width = Scalar(1), attribute = Scalar(0);
  Reset(4, 0x0806, 11, 4);
  DRAWTEXT(env.get(), -1, yes.get(), price.get(), "T", nullptr, 0, 3);
  EXPECT_EQ(Record().width, 3);
  EXPECT_EQ(Record().attrib, 0x111);
  // Starting again from the same style words, the stick's attribute has 0x20 more than the text's:
  // 0x131 against 0x111.
  Reset(4, 0x0806, 11, 4);
  STICKLINE(env.get(), -1, yes.get(), price.get(), price.get(), width.get(), attribute.get(), 0);
  EXPECT_EQ(Record().attrib, 0x131);

  // The line style 0x20 leaves the width at 1 and shows up as 0x80 in the attribute, which the
  // moving text lacks: 0x280 against 0x200.
  Reset(4, 0x20, 12, 0);
  DRAWTEXT(env.get(), -1, yes.get(), price.get(), "T", nullptr, 0, 3);
  EXPECT_EQ(Record().width, 1);
  EXPECT_EQ(Record().attrib, 0x280);
  DRAWMOVETEXT(env.get(), -1, yes.get(), "T", 1);
  EXPECT_EQ(Record(1).attrib, 0x200) << "the moving text skips the 0x20 mark";
}

}  // namespace
}  // namespace qor_formula_test
