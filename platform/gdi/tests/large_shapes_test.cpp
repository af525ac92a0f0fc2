// Shapes far larger than the surface, as a zoomed chart draws them: each
// call costs what the clip box holds, and what it paints there is what the
// same shape paints on a surface large enough to hold it whole.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"

namespace {

using namespace gditest;

// The peak resident memory since the last reset, in KiB (Linux keeps it).
long PeakKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The pixel words of a canvas, a row after another.
std::vector<uint32_t> Words(const Canvas& c) {
  gdi::Bitmap px(0, 0);
  qor_platform::CopyBitmapPixels(c.bitmap(), &px);
  std::vector<uint32_t> out;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) out.push_back(px.GetPixel(x, y));
  return out;
}

using Draw = std::function<BOOL(HDC)>;

struct Pen {
  int style, width;
};

void WithPen(HDC dc, Pen pen, COLORREF brush_color, const std::function<void()>& draw) {
  HPEN p = CreatePen(pen.style, pen.width, kBlue);
  HBRUSH b = CreateSolidBrush(brush_color);
  HGDIOBJ old_pen = SelectObject(dc, p), old_brush = SelectObject(dc, b);
  draw();
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(p);
  DeleteObject(b);
}

TEST(GdiLargeShapes, HugeCoordinatesAndPensCostWhatTheClipBoxHolds) {
  constexpr int M = 1000000;
  const POINT star[] = {{-M, -M}, {M, 50}, {-M, M}, {50, -M}, {50, M}};
  const POINT line[] = {{-M, 10}, {M, 90}, {20, -M}, {80, M}};
  const struct {
    const char* name;
    Draw draw;
  } shapes[] = {
      {"ellipse", [](HDC dc) { return Ellipse(dc, -M, -M, M, M); }},
      {"ellipse edge", [](HDC dc) { return Ellipse(dc, -2 * M + 50, -M, 50, M); }},
      {"round rectangle", [](HDC dc) { return RoundRect(dc, -M, -M, M, M, M, M); }},
      {"pie", [](HDC dc) { return Pie(dc, -M, -M, M, M, M, 0, 0, M); }},
      {"rectangle", [](HDC dc) { return Rectangle(dc, -M, -M, M, M); }},
      {"polygon", [&](HDC dc) { return Polygon(dc, star, 5); }},
      {"polyline", [&](HDC dc) { return Polyline(dc, line, 4); }},
      {"line",
       [](HDC dc) {
         MoveToEx(dc, -M, -M, nullptr);
         return LineTo(dc, M, M + 7);
       }},
  };
  const Pen pens[] = {{PS_SOLID, 1},        {PS_DASH, 1},      {PS_SOLID, 3},
                      {PS_INSIDEFRAME, 40}, {PS_SOLID, 10000}, {PS_NULL, 1}};
  Canvas c(100, 100);
  ResetPeak();
  const long before = PeakKib();
  for (const Pen& pen : pens)
    for (const auto& shape : shapes)
      WithPen(c.dc(), pen, kGreen,
              [&] { EXPECT_TRUE(shape.draw(c.dc())) << shape.name << " " << pen.width; });
  // A 10,000-pixel pen around the surface's own rectangle covers all of it.
  WithPen(c.dc(), {PS_SOLID, 10000}, kGreen, [&] { Rectangle(c.dc(), 0, 0, 100, 100); });
  EXPECT_EQ(c.Picture(), Rows(100, std::string(100, 'b')));
  // The filled ellipse through the far corners covers it with its brush.
  WithPen(c.dc(), {PS_SOLID, 1}, kGreen, [&] { Ellipse(c.dc(), -M, -M, M, M); });
  EXPECT_EQ(c.Picture(), Rows(100, std::string(100, 'g')));
  // Whole shapes would take terabytes; the surface takes 40 KB (the bound
  // leaves room for the sanitizers' quarantine of freed blocks).
  EXPECT_LT(PeakKib() - before, 64 * 1024);
}

// A shape drawn on a small surface, with or without a clip box, against the
// same shape moved onto a surface that holds it whole, then cut out.
TEST(GdiLargeShapes, ClippedShapesMatchTheShapeDrawnWholeAndCut) {
  const int dx = 400, dy = 300;  // where the small surface lies on the large one
  const struct {
    const char* name;
    std::function<void(HDC, int, int)> draw;  // at an offset
  } shapes[] = {
      {"ellipse", [](HDC dc, int x, int y) { Ellipse(dc, x - 250, y - 120, x + 171, y + 333); }},
      {"round rectangle",
       [](HDC dc, int x, int y) { RoundRect(dc, x - 300, y - 40, x + 60, y + 95, 230, 117); }},
      {"pie",
       [](HDC dc, int x, int y) {
         Pie(dc, x - 211, y - 180, x + 150, y + 120, x + 90, y + 400, x - 300, y + 10);
       }},
      {"wide pie",
       [](HDC dc, int x, int y) {
         Pie(dc, x - 90, y - 70, x + 140, y + 160, x - 1, y - 2, x + 300, y + 7);
       }},
      {"rectangle", [](HDC dc, int x, int y) { Rectangle(dc, x - 333, y + 17, x + 81, y + 250); }},
      {"polygon",
       [](HDC dc, int x, int y) {
         const POINT p[] = {{x - 300, y - 200},
                            {x + 130, y + 40},
                            {x - 10, y + 290},
                            {x + 50, y - 250},
                            {x + 20, y + 50}};
         Polygon(dc, p, 5);
       }},
      {"polyline",
       [](HDC dc, int x, int y) {
         const POINT p[] = {{x - 390, y + 3}, {x + 150, y + 77}, {x + 10, y - 280}, {x + 44, y + 290}};
         Polyline(dc, p, 4);
       }},
  };
  const Pen pens[] = {{PS_NULL, 1},        {PS_SOLID, 1},  {PS_DASHDOT, 1}, {PS_SOLID, 4},
                      {PS_INSIDEFRAME, 7}, {PS_SOLID, 16}, {PS_SOLID, 333}};
  const RECT clips[] = {{0, 0, 100, 80}, {13, 7, 71, 66}};
  for (int rop : {R2_COPYPEN, R2_XORPEN}) {
    for (const Pen& pen : pens) {
      for (const auto& shape : shapes) {
        Canvas whole(900, 800);
        SetROP2(whole.dc(), rop);
        SetPolyFillMode(whole.dc(), WINDING);
        WithPen(whole.dc(), pen, kRed, [&] { shape.draw(whole.dc(), dx, dy); });
        const std::vector<uint32_t> big = Words(whole);
        for (const RECT& clip : clips) {
          Canvas part(100, 80);
          SetROP2(part.dc(), rop);
          SetPolyFillMode(part.dc(), WINDING);
          IntersectClipRect(part.dc(), clip.left, clip.top, clip.right, clip.bottom);
          WithPen(part.dc(), pen, kRed, [&] { shape.draw(part.dc(), 0, 0); });
          const std::vector<uint32_t> small = Words(part);
          std::vector<uint32_t> expected;
          for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
              const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
              expected.push_back(inside ? big[static_cast<size_t>((y + dy) * 900 + x + dx)]
                                        : ColorRefToPixel(kWhite));
            }
          EXPECT_TRUE(small == expected) << shape.name << " pen " << pen.style << "/" << pen.width
                                         << " rop " << rop << " clip " << clip.left << "," << clip.top;
        }
      }
    }
  }
}

}  // namespace
