/*
 * Draws lines with various pens and raster modes on small canvases and compares the exact pixels
 * with results worked out beforehand. Black and Line reduce a drawing to a set of points for the
 * slope rules; the other tests mostly compare rows of characters, where '#' is black and '.' is
 * the untouched background. One rule runs through the thin-pen tests: a line paints its start
 * point but not its end point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "canvas.h"

namespace {

using namespace gditest;
using Pixels = std::set<std::pair<int, int>>;

// A set keeps no drawing order, so lines drawn in opposite directions can be compared directly.
Pixels Black(const Canvas& c) {
  Pixels out;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if (GetPixel(c.dc(), x, y) == kBlack) out.insert({x, y});
  return out;
}

// A new canvas for each line, with (10, 10) at its centre, leaves room for slopes in all
// directions.
Pixels Line(POINT a, POINT b) {
  Canvas c(21, 21);
  MoveToEx(c.dc(), a.x, a.y, nullptr);
  LineTo(c.dc(), b.x, b.y);
  return Black(c);
}

TEST(GdiLines, EveryOctantLeavesOutItsEndPointAndTiesTakeTheSmallerCoordinate) {
  // Traced for the first case: towards (14, 12), y rises by a half per step, giving 10, 10.5, 11,
  // 11.5, and the halves go down to 10 and 11.
  struct Case {
    POINT to;  // from (10, 10)
    Pixels pixels;
  };
  // Worked by hand: one step along the longer axis, the other coordinate
  // rounded to the nearest, a half going to the smaller coordinate.
  // clang-format off
  const Case cases[] = {
      {{14, 12}, {{10, 10}, {11, 10}, {12, 11}, {13, 11}}},  // x-major, right and down
      {{12, 14}, {{10, 10}, {10, 11}, {11, 12}, {11, 13}}},  // y-major, down and right
      {{8, 14},  {{10, 10}, {9, 11},  {9, 12},  {8, 13}}},   // y-major, down and left
      {{6, 12},  {{10, 10}, {9, 10},  {8, 11},  {7, 11}}},   // x-major, left and down
      {{6, 8},   {{10, 10}, {9, 9},   {8, 9},   {7, 8}}},    // x-major, left and up
      {{8, 6},   {{10, 10}, {9, 9},   {9, 8},   {8, 7}}},    // y-major, up and left
      {{12, 6},  {{10, 10}, {10, 9},  {11, 8},  {11, 7}}},   // y-major, up and right
      {{14, 8},  {{10, 10}, {11, 9},  {12, 9},  {13, 8}}},   // x-major, right and up
      {{13, 10}, {{10, 10}, {11, 10}, {12, 10}}},
      {{10, 7},  {{10, 10}, {10, 9},  {10, 8}}},
      {{13, 13}, {{10, 10}, {11, 11}, {12, 12}}},
      {{10, 10}, {}},
      {{15, 11}, {{10, 10}, {11, 10}, {12, 10}, {13, 11}, {14, 11}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.to.x << "," << c.to.y);
    EXPECT_EQ(Line({10, 10}, c.to), c.pixels);
    // Drawn the other way, the line covers the same pixels but for its ends.
    Pixels back = Line(c.to, {10, 10});
    // The reverse line paints c.to and omits (10, 10), so swapping those two points must give the
    // forward set. This holds only if ties do not depend on the direction. A line of no length
    // paints neither end, hence the check for an empty set.
    if (!c.pixels.empty()) {
      back.erase({c.to.x, c.to.y});
      back.insert({10, 10});
    }
    EXPECT_EQ(back, c.pixels);
  }
}

TEST(GdiLines, LineToMovesThePositionAndPolylineLeavesOutTheLastPoint) {
  Canvas c(6, 4);
  MoveToEx(c.dc(), 0, 0, nullptr);
  LineTo(c.dc(), 3, 0);
  LineTo(c.dc(), 3, 3);
  POINT p;
  GetCurrentPositionEx(c.dc(), &p);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 3);
  // The first line stops at x = 2; the corner (3, 0) is painted as the start of the second, which
  // in turn leaves out (3, 3).
  EXPECT_EQ(c.Picture(), (Rows{"####..", "...#..", "...#..", "......"}))
      << "the second line starts on the first one's end";
  Canvas d(6, 4);
  POINT pts[] = {{5, 0}, {5, 3}, {1, 3}};
  EXPECT_TRUE(Polyline(d.dc(), pts, 3));
  EXPECT_EQ(d.Picture(), (Rows{".....#", ".....#", ".....#", "..####"}));
  // A single point makes no segment, and the call reports failure.
  EXPECT_FALSE(Polyline(d.dc(), pts, 1));
}

TEST(GdiLines, DottedAndDashedPens) {
  // The first 20 pixels of a line for each pen style. Dots are 3 on and 3 off, a dash is 18 on,
  // and dash-dot runs 9 on, 6 off, 3 on. Opaque mode fills the gaps with the background colour,
  // but the null pen paints nothing even then.
  struct Case {
    int style;
    int mode;
    const char* row;
  };
  // clang-format off
  const Case cases[] = {
      {PS_DOT,     OPAQUE,      "###rrr###rrr###rrr##"},
      {PS_DOT,     TRANSPARENT, "###...###...###...##"},
      {PS_DASH,    TRANSPARENT, "##################.."},
      {PS_DASHDOT, OPAQUE,      "#########rrrrrr###rr"},
      {PS_NULL,    OPAQUE,      "...................."},
  };
  // clang-format on
  for (const Case& k : cases) {
    Canvas c(21, 1);
    Selected pen(c.dc(), CreatePen(k.style, 1, kBlack));
    SetBkColor(c.dc(), kRed);
    SetBkMode(c.dc(), k.mode);
    MoveToEx(c.dc(), 0, 0, nullptr);
    // The end point at x = 20 is left out, so the line covers x 0 to 19, the part compared below.
    LineTo(c.dc(), 20, 0);
    EXPECT_EQ(c.Picture()[0].substr(0, 20), k.row) << k.style << " " << k.mode;
  }
  // The pattern runs on along a polyline and starts again with each call.
  Canvas c(8, 3);
  Selected pen(c.dc(), CreatePen(PS_DOT, 1, kBlack));
  SetBkMode(c.dc(), TRANSPARENT);
  POINT pts[] = {{0, 0}, {4, 0}, {4, 3}};
  Polyline(c.dc(), pts, 3);
  // Counting along the path, pixels 0 to 2 are on and 3 to 5 off. The corner (4, 0) is number 4,
  // so (4, 2), number 6, is the next one painted.
  EXPECT_EQ(c.Picture(), (Rows{"###.....", "........", "....#..."}));
}

TEST(GdiLines, TheNotXorPenDrawnTwiceLeavesTheSurfaceAsItWas) {
  Canvas c(16, 16);
  // A background of many colours.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) SetPixel(c.dc(), x, y, RGB(x * 16, y * 16, (x * y) & 0xFF));
  gdi::Bitmap before(0, 0), after(0, 0);
  qor_platform::CopyBitmapPixels(c.bitmap(), &before);
  // The three bytes are equal, so the colour reads the same in COLORREF and in pixel order.
  Selected pen(c.dc(), CreatePen(PS_SOLID, 1, 0x949494));
  EXPECT_EQ(SetROP2(c.dc(), R2_NOTXORPEN), R2_COPYPEN);
  // The lines cross one another, so some pixels are inverted several times in one pass. Repeating
  // the same pass still restores them, since NOT XOR with the same pen colour undoes itself.
  auto cross = [&] {
    MoveToEx(c.dc(), 0, 7, nullptr);
    LineTo(c.dc(), 16, 7);
    MoveToEx(c.dc(), 7, 0, nullptr);
    LineTo(c.dc(), 7, 16);
    POINT band[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}, {2, 2}};
    Polyline(c.dc(), band, 5);
  };
  cross();
  COLORREF was = PixelToColorRef(before.GetPixel(3, 7) & 0xFFFFFF);
  // (3, 7) lies on the horizontal line alone and is hit once. Checking it after the first pass
  // shows that the pen did change the surface, which the final comparison alone could not.
  EXPECT_EQ(GetPixel(c.dc(), 3, 7), ~(was ^ 0x949494u) & 0xFFFFFFu);
  cross();
  qor_platform::CopyBitmapPixels(c.bitmap(), &after);
  EXPECT_EQ(0, std::memcmp(before.bits(), after.bits(), before.size()));
}

TEST(GdiLines, BinaryRasterModesFollowTheirTruthTables) {
  // Pen and surface bits in every pairing, through all sixteen modes.
  const uint32_t pen = 0x00F0F0F0 & 0x00CCCCCC, dst = 0x00AAAAAA;
  for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
    Canvas c(2, 1);
    SetPixel(c.dc(), 0, 0, PixelToColorRef(dst));
    Selected p(c.dc(), CreatePen(PS_SOLID, 1, PixelToColorRef(pen)));
    SetROP2(c.dc(), mode);
    MoveToEx(c.dc(), 0, 0, nullptr);
    LineTo(c.dc(), 1, 0);
    uint32_t expect = 0;
    for (int bit = 0; bit < 24; ++bit) {
      int index = (((pen >> bit) & 1) << 1) | ((dst >> bit) & 1);
      // The mode number less one is its truth table, indexed by pen bit * 2 + surface bit.
      // R2_COPYPEN is 13, and 12 is binary 1100: set for indexes 2 and 3, where the pen bit is 1.
      expect |= static_cast<uint32_t>(((mode - 1) >> index) & 1) << bit;
    }
    EXPECT_EQ(GetPixel(c.dc(), 0, 0), PixelToColorRef(expect)) << "mode " << mode;
  }
}

TEST(GdiLines, WidePensAreCentredOnThePathWithRoundEnds) {
  Canvas c(11, 9);
  Selected pen(c.dc(), CreatePen(PS_SOLID, 3, kBlack));
  MoveToEx(c.dc(), 2, 4, nullptr);
  LineTo(c.dc(), 8, 4);
  // Three pixels wide around y = 4 gives rows 3 to 5. The round ends add a pixel beyond both x = 2
  // and x = 8, so here the end point is covered, unlike with a thin pen.
  EXPECT_EQ(c.Picture(), (Rows{"...........", "...........", "...........", ".#########.", ".#########.",
                               ".#########.", "...........", "...........", "..........."}));
  Canvas d(9, 9);
  Selected pen5(d.dc(), CreatePen(PS_SOLID, 5, kBlack));
  MoveToEx(d.dc(), 4, 4, nullptr);
  LineTo(d.dc(), 4, 4);
  EXPECT_EQ(d.Picture(), (Rows{".........", ".........", "...###...", "..#####..", "..#####..",
                               "..#####..", "...###...", ".........", "........."}))
      << "a lone point of a wide pen is its round end";
}

}  // namespace
