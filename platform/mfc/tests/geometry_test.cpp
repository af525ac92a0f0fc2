// CRect, CPoint and CSize with Windows' rectangle rules.
#include "platform/mfc/geometry.h"

#include <gtest/gtest.h>

namespace {

using mfc::CPoint;
using mfc::CRect;
using mfc::CSize;

void ExpectRect(const CRect& r, int l, int t, int rr, int b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rr);
  EXPECT_EQ(r.bottom, b);
}

TEST(CRectTest, SetOperations) {
  struct Case {
    CRect a, b;
    CRect intersect;  // (0,0,0,0) when they do not meet
    bool meets;
    CRect join;
    CRect subtract;
    bool left_over;
  };
  // clang-format off
  const Case cases[] = {
      // Overlapping.
      {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, true, {0, 0, 15, 15}, {0, 0, 10, 10}, true},
      // Touching edges do not meet (right and bottom are exclusive).
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, false, {0, 0, 20, 10}, {0, 0, 10, 10}, true},
      // b covers a's whole width from its top: the top is cut.
      {{0, 0, 10, 10}, {-5, -5, 15, 4}, {0, 0, 10, 4}, true, {-5, -5, 15, 10}, {0, 4, 10, 10}, true},
      // ... or its whole height from its right.
      {{0, 0, 10, 10}, {6, -1, 12, 11}, {6, 0, 10, 10}, true, {0, -1, 12, 11}, {0, 0, 6, 10}, true},
      // b inside a leaves a whole.
      {{0, 0, 10, 10}, {2, 2, 4, 4}, {2, 2, 4, 4}, true, {0, 0, 10, 10}, {0, 0, 10, 10}, true},
      // b covering a leaves nothing.
      {{2, 2, 4, 4}, {0, 0, 10, 10}, {2, 2, 4, 4}, true, {0, 0, 10, 10}, {0, 0, 0, 0}, false},
      // An empty rectangle takes no part in a union.
      {{0, 0, 0, 5}, {3, 3, 6, 6}, {0, 0, 0, 0}, false, {3, 3, 6, 6}, {0, 0, 0, 0}, false},
  };
  // clang-format on
  for (const Case& k : cases) {
    CRect r;
    EXPECT_EQ(r.IntersectRect(&k.a, &k.b), k.meets);
    EXPECT_EQ(r, k.intersect);
    EXPECT_EQ(k.a & k.b, k.intersect);
    r.UnionRect(&k.a, &k.b);
    EXPECT_EQ(r, k.join);
    EXPECT_EQ(k.a | k.b, k.join);
    EXPECT_EQ(r.SubtractRect(&k.a, &k.b), k.left_over);
    EXPECT_EQ(r, k.subtract);
  }
  CRect empty_a(0, 0, 0, 0), empty_b(5, 5, 5, 9), r(1, 1, 2, 2);
  EXPECT_FALSE(r.UnionRect(&empty_a, &empty_b));
  ExpectRect(r, 0, 0, 0, 0);
}

TEST(CRectTest, MeasuresAndMoves) {
  CRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(r.Size(), CSize(100, 50));
  EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
  EXPECT_EQ(CRect(-3, -3, 0, 0).CenterPoint(), CPoint(-1, -1));  // halves truncate toward zero
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  EXPECT_FALSE(r.PtInRect(CPoint(110, 20)));
  EXPECT_FALSE(r.PtInRect(CPoint(10, 70)));
  EXPECT_TRUE(CRect(5, 5, 5, 10).IsRectEmpty());
  EXPECT_TRUE(CRect(5, 5, 4, 10).IsRectEmpty());
  EXPECT_FALSE(CRect(5, 5, 4, 10).IsRectNull());
  EXPECT_TRUE(CRect().IsRectNull());

  r.OffsetRect(5, -5);
  ExpectRect(r, 15, 15, 115, 65);
  r.InflateRect(2, 3);
  ExpectRect(r, 13, 12, 117, 68);
  r.DeflateRect(1, 2, 3, 4);
  ExpectRect(r, 14, 14, 114, 64);
  r.MoveToXY(0, 0);
  ExpectRect(r, 0, 0, 100, 50);
  r.TopLeft() = CPoint(7, 8);  // the corners alias the fields
  ExpectRect(r, 7, 8, 100, 50);
  r.BottomRight() += CSize(1, 2);
  ExpectRect(r, 7, 8, 101, 52);
  CRect flipped(10, 10, 0, 0);
  flipped.NormalizeRect();
  ExpectRect(flipped, 0, 0, 10, 10);
  ExpectRect(CRect(CPoint(1, 2), CSize(3, 4)), 1, 2, 4, 6);
  ExpectRect(CRect(0, 0, 4, 4) + CPoint(1, 1), 1, 1, 5, 5);
  CRect margins(1, 2, 3, 4);
  CRect grown = CRect(10, 10, 20, 20);
  grown += &margins;
  ExpectRect(grown, 9, 8, 23, 24);
  grown -= &margins;
  ExpectRect(grown, 10, 10, 20, 20);
  // A CRect goes wherever a RECT* goes.
  win::RECT* raw = grown;
  EXPECT_EQ(raw->right, 20);
}

TEST(CPointTest, ArithmeticWithSizes) {
  CPoint p(3, 4);
  EXPECT_EQ(p + CSize(1, 1), CPoint(4, 5));
  EXPECT_EQ(p - CSize(1, 1), CPoint(2, 3));
  EXPECT_EQ(p - CPoint(1, 1), CSize(2, 3));
  EXPECT_EQ(-p, CPoint(-3, -4));
  p += CPoint(1, 2);
  EXPECT_EQ(p, CPoint(4, 6));
  // From a message's packed coordinates, which are signed.
  EXPECT_EQ(CPoint(win::MAKELPARAM(static_cast<win::WORD>(-5), 7)), CPoint(-5, 7));
  CSize s(2, 3);
  s += CSize(1, 1);
  EXPECT_EQ(s, CSize(3, 4));
  EXPECT_EQ(-s, CSize(-3, -4));
}

}  // namespace
