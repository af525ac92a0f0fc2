/*
 * Draws filled shapes, pies, polygons, patterns and clipped fills on small canvases and compares
 * the pixels with expected pictures, one string a row and one letter a pixel: '.' is white, '#'
 * black, 'r', 'g' and 'b' the primaries and '?' another colour. Pen, brush, raster mode, brush
 * origin, colours and clip region are state of the DC and last from one call to the next. A test
 * that goes on with the same canvas therefore resets what the next step depends on, while the
 * table-driven ones take a new canvas for each case.
 */
#include <gtest/gtest.h>

#include "canvas.h"

namespace {

using namespace gditest;

// A canvas with a black pen (or none) and a red brush selected.
struct Shapes : Canvas {
  // The Canvas base is built before the brush member and destroyed after it, so dc() is valid in
  // the initialiser and still there when the member goes. The null pen is a stock object and needs
  // no deletion.
  Shapes(int w, int h, bool null_pen = false) : Canvas(w, h), brush(dc(), CreateSolidBrush(kRed)) {
    if (null_pen) SelectObject(dc(), GetStockObject(NULL_PEN));
  }
  Selected brush;
};

TEST(GdiShapes, FilledShapesKeepRightAndBottomExclusive) {
  struct Case {
    const char* name;
    // Without an outline a shape loses one more column and row: Rectangle(1, 1, 6, 5) covers
    // columns 1 to 5 and rows 1 to 4 with a pen, but only columns 1 to 4 and rows 1 to 3 without.
    bool null_pen;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*draw)(HDC);
    Rows picture;
  };
  // clang-format off
  const Case cases[] = {
      {"Rectangle", false, [](HDC dc) { Rectangle(dc, 1, 1, 6, 5); },
       {".......",
        ".#####.",
        ".#rrr#.",
        ".#rrr#.",
        ".#####.",
        "......."}},
      {"Rectangle, null pen", true, [](HDC dc) { Rectangle(dc, 1, 1, 6, 5); },
       {".......",
        ".rrrr..",
        ".rrrr..",
        ".rrrr..",
        ".......",
        "......."}},
      {"Rectangle, corners given backwards", false, [](HDC dc) { Rectangle(dc, 6, 5, 1, 1); },
       {".......",
        ".#####.",
        ".#rrr#.",
        ".#rrr#.",
        ".#####.",
        "......."}},
      {"Ellipse", false, [](HDC dc) { Ellipse(dc, 0, 0, 7, 5); },
       {".#####.",
        "#rrrrr#",
        "#rrrrr#",
        "#rrrrr#",
        ".#####.",
        "......."}},
      {"Ellipse, null pen", true, [](HDC dc) { Ellipse(dc, 0, 0, 8, 6); },
       {".rrrrr.",
        "rrrrrrr",
        "rrrrrrr",
        "rrrrrrr",
        ".rrrrr.",
        "......."}},
      {"RoundRect", false, [](HDC dc) { RoundRect(dc, 0, 0, 7, 6, 4, 4); },
       {".#####.",
        "#rrrrr#",
        "#rrrrr#",
        "#rrrrr#",
        "#rrrrr#",
        ".#####."}},
      {"Pie, the upper right quarter", false, [](HDC dc) { Pie(dc, 0, 0, 7, 7, 7, 3, 3, 0); },
       {"...##..",
        "...#r#.",
        "...#rr#",
        "...####",
        ".......",
        "......."}},
      {"Polygon, null pen", true, [](HDC dc) {
         // The fill stops short of the right and bottom edges: row 0 has columns 0 to 5, row 5
         // only column 0, and the corners (6, 0) and (0, 6) stay unpainted.
         POINT t[] = {{0, 0}, {6, 0}, {0, 6}};
         Polygon(dc, t, 3);
       },
       {"rrrrrr.",
        "rrrrr..",
        "rrrr...",
        "rrr....",
        "rr.....",
        "r......"}},
      {"Polygon", false, [](HDC dc) {
         // The outline runs through the points themselves, so corners up to (5, 4) give the same
         // picture as Rectangle with 6 and 5.
         POINT t[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
         Polygon(dc, t, 4);
       },
       {".......",
        ".#####.",
        ".#rrr#.",
        ".#rrr#.",
        ".#####.",
        "......."}},
  };
  // clang-format on
  for (const Case& k : cases) {
    Shapes s(7, 6, k.null_pen);
    k.draw(s.dc());
    EXPECT_EQ(s.Picture(), k.picture) << k.name;
  }
}

TEST(GdiShapes, BrushAndPenOnlyFills) {
  Canvas c(6, 4);
  RECT r{1, 1, 5, 3};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(c.dc(), &r, red);
  EXPECT_EQ(c.Picture(), (Rows{"......", ".rrrr.", ".rrrr.", "......"}));
  c.Fill(kWhite);
  RECT f{0, 0, 6, 4};
  // The frame is one pixel wide, lies inside the rectangle and is painted with the brush, not the
  // pen.
  FrameRect(c.dc(), &f, red);
  EXPECT_EQ(c.Picture(), (Rows{"rrrrrr", "r....r", "r....r", "rrrrrr"}));
  RECT i{2, 0, 4, 2};
  // Covers columns 2 and 3 of rows 0 and 1: the red frame turns cyan, shown as '?', and the white
  // below it turns black.
  InvertRect(c.dc(), &i);
  EXPECT_EQ(c.Picture(), (Rows{"rr??rr", "r.##.r", "r....r", "rrrrrr"}));
  EXPECT_EQ(GetPixel(c.dc(), 2, 0), RGB(0, 255, 255));
  // FillRect and SetPixel ignore the raster mode; Rectangle's brush does not.
  SetROP2(c.dc(), R2_NOT);
  c.Fill(kWhite);
  // Row 0 held red and cyan; had the fill obeyed R2_NOT, they would have been swapped instead of
  // turning white.
  EXPECT_EQ(c.Picture()[0], "......");
  EXPECT_EQ(SetPixel(c.dc(), 0, 0, kBlue), kBlue);
  // Column 9 is outside the 6-pixel canvas. Inside it the call returns the colour it set, so
  // CLR_INVALID marks the miss.
  EXPECT_EQ(SetPixel(c.dc(), 9, 0, kBlue), CLR_INVALID);
  EXPECT_EQ(GetPixel(c.dc(), -1, 0), CLR_INVALID);
  DeleteObject(red);
}

TEST(GdiShapes, PiesMeetWithoutGapOrOverlap) {
  // Two pies over the same rays, one each way, XORed white onto black: a
  // pixel painted twice would turn black again.
  Canvas whole(21, 21, false, kBlack), parts(21, 21, false, kBlack);
  // Leaves out the outline, so that the fills alone decide the picture.
  for (HDC dc : {whole.dc(), parts.dc()}) SelectObject(dc, GetStockObject(NULL_PEN));
  Selected b1(whole.dc(), CreateSolidBrush(kWhite));
  Ellipse(whole.dc(), 0, 0, 21, 21);
  Selected b2(parts.dc(), CreateSolidBrush(kWhite));
  SetROP2(parts.dc(), R2_XORPEN);
  // The rays start at the centre (10, 10), and only their direction counts, so the points may lie
  // far outside the box. The second call swaps start and end and so takes the rest of the ellipse.
  Pie(parts.dc(), 0, 0, 21, 21, 10 - 1000, 10 - 300, 10 + 600, 10 + 1000);
  Pie(parts.dc(), 0, 0, 21, 21, 10 + 600, 10 + 1000, 10 - 1000, 10 - 300);
  // A gap would stay black and an overlap would turn black again, so equal pictures mean each
  // pixel was painted once.
  EXPECT_EQ(whole.Picture(), parts.Picture());
  // Two rays in one direction: the whole ellipse.
  Canvas full(21, 21, false, kBlack);
  SelectObject(full.dc(), GetStockObject(NULL_PEN));
  Selected b3(full.dc(), CreateSolidBrush(kWhite));
  Pie(full.dc(), 0, 0, 21, 21, 20, 10, 20, 10);
  EXPECT_EQ(whole.Picture(), full.Picture());
}

TEST(GdiShapes, PolygonFillModes) {
  // The square traced twice: even-odd leaves it empty, winding fills it.
  POINT twice[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
  for (int mode : {ALTERNATE, WINDING}) {
    Shapes s(5, 5, true);
    SetPolyFillMode(s.dc(), mode);
    Polygon(s.dc(), twice, 8);
    // Inside the square the outline winds round twice: an even count leaves ALTERNATE empty, a
    // winding number other than 0 fills. Column 4 is the excluded right edge.
    EXPECT_EQ(s.Picture()[1], mode == WINDING ? "rrrr." : ".....");
  }
}

TEST(GdiShapes, PatternsAreLaidFromTheBrushOrigin) {
  // A 2 x 2 colour pattern: red green / blue black.
  const uint8_t bits[] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
  // Each pixel is blue, green, red and an unused byte, so 0, 0, 255, 0 is red; a row takes 8
  // bytes.
  HBITMAP pattern = CreateBitmap(2, 2, 1, 32, bits);
  HBRUSH brush = CreatePatternBrush(pattern);
  DeleteObject(pattern);  // the brush keeps its own copy
  Canvas c(5, 3);
  RECT r{0, 0, 5, 3};
  FillRect(c.dc(), &r, brush);
  EXPECT_EQ(c.Picture(), (Rows{"rgrgr", "b#b#b", "rgrgr"}));
  // Pattern column 0 now falls on canvas column 1, and canvas column 0 wraps round to pattern
  // column 1, so row 0 starts with green.
  SetBrushOrgEx(c.dc(), 1, 0, nullptr);
  FillRect(c.dc(), &r, brush);
  EXPECT_EQ(c.Picture(), (Rows{"grgrg", "#b#b#", "grgrg"}));
  DeleteObject(brush);
  // A monochrome pattern: 0 bits in the text colour, 1 bits in the background colour.
  const uint8_t mono_bits[] = {0x80, 0, 0x40, 0};
  // 0x80 starts with the bits 10, so row 0 is background then text colour; 0x40 starts with 01,
  // the reverse.
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, mono_bits);
  HBRUSH mono_brush = CreatePatternBrush(mono);
  // Undoes the shift from the colour pattern, which would otherwise swap the columns here too.
  SetBrushOrgEx(c.dc(), 0, 0, nullptr);
  // The colours are set after the brush was made: a monochrome pattern takes them from the DC when
  // it is painted.
  SetTextColor(c.dc(), kRed);
  SetBkColor(c.dc(), kBlue);
  FillRect(c.dc(), &r, mono_brush);
  EXPECT_EQ(c.Picture(), (Rows{"brbrb", "rbrbr", "brbrb"}));
  DeleteObject(mono_brush);
  DeleteObject(mono);
  // A hatch: the gaps take the background colour, or stay in TRANSPARENT mode.
  Canvas h(9, 9);
  HBRUSH cross = CreateHatchBrush(HS_CROSS, kBlack);
  RECT hr{0, 0, 9, 9};
  SetBkColor(h.dc(), kRed);
  FillRect(h.dc(), &hr, cross);
  EXPECT_EQ(h.Picture()[0], "rrrr#rrrr");
  EXPECT_EQ(h.Picture()[4], "#########");
  // Clears the red gaps of the first fill, which a transparent hatch would leave showing.
  h.Fill(kWhite);
  SetBkMode(h.dc(), TRANSPARENT);
  FillRect(h.dc(), &hr, cross);
  EXPECT_EQ(h.Picture()[0], "....#....");
  DeleteObject(cross);
}

TEST(GdiShapes, ClipRegionsLimitEveryDrawing) {
  Canvas c(6, 4);
  HRGN clip = CreateRectRgn(1, 1, 4, 3);
  EXPECT_EQ(SelectClipRgn(c.dc(), clip), SIMPLEREGION);
  DeleteObject(clip);  // the DC keeps a copy
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 4);
  EXPECT_TRUE(PtVisible(c.dc(), 1, 1));
  // The region's right edge is exclusive, so column 3 is the last visible one.
  EXPECT_FALSE(PtVisible(c.dc(), 4, 1));
  c.Fill(kBlack);
  MoveToEx(c.dc(), 0, 0, nullptr);
  EXPECT_EQ(c.Picture(), (Rows{"......", ".###..", ".###..", "......"}));
  // A null region removes the clipping, and the red fill below reaches the edges again.
  EXPECT_EQ(SelectClipRgn(c.dc(), nullptr), SIMPLEREGION);
  c.Fill(kRed);
  EXPECT_EQ(c.Picture()[0], "rrrrrr");
  IntersectClipRect(c.dc(), 2, 0, 3, 4);
  // Each call narrows what the last one left: column 2 from the first, row 1 from this one, so a
  // single pixel can turn blue.
  IntersectClipRect(c.dc(), 0, 1, 6, 2);
  c.Fill(kBlue);
  EXPECT_EQ(c.Picture(), (Rows{"rrrrrr", "rrbrrr", "rrrrrr", "rrrrrr"}));
  // This rectangle does not meet the one pixel left, so the clip region becomes empty.
  EXPECT_EQ(IntersectClipRect(c.dc(), 5, 5, 6, 6), NULLREGION);
}

}  // namespace
