// A scene of every kind of drawing, kept as an exact reference picture
// (data/scene.png, looked at when it was made). QOR_UPDATE_SCENE=1 writes
// the reference anew after a deliberate change.
#include <gtest/gtest.h>

#include <cmath>

#include "canvas.h"
#include "platform/testing/reference_picture.h"

namespace {

using namespace gditest;

void DrawScene(HDC dc) {
  RECT all{0, 0, 240, 160};
  HBRUSH back = CreateSolidBrush(RGB(250, 250, 240));
  FillRect(dc, &all, back);
  DeleteObject(back);
  // Lines in every direction from one centre, and dashes.
  for (int i = 0; i < 16; ++i) {
    double a = i * 6.283185307179586 / 16;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(i * 15, 80, 255 - i * 15));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 40, 40, nullptr);
    LineTo(dc, 40 + static_cast<int>(std::lround(34 * std::cos(a))),
           40 - static_cast<int>(std::lround(34 * std::sin(a))));
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  int styles[] = {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  SetBkColor(dc, RGB(255, 220, 120));
  for (int i = 0; i < 4; ++i) {
    HPEN pen = CreatePen(styles[i], 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    SetBkMode(dc, i % 2 ? TRANSPARENT : OPAQUE);
    MoveToEx(dc, 84, 8 + i * 6, nullptr);
    LineTo(dc, 156, 8 + i * 6);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  SetBkMode(dc, OPAQUE);
  // Filled shapes with a wide pen and a thin one.
  HPEN wide = CreatePen(PS_SOLID, 3, RGB(20, 90, 20));
  HBRUSH green = CreateSolidBrush(RGB(150, 220, 150));
  HGDIOBJ old_pen = SelectObject(dc, wide), old_brush = SelectObject(dc, green);
  Rectangle(dc, 86, 36, 120, 64);
  RoundRect(dc, 126, 36, 160, 64, 12, 12);
  SelectObject(dc, old_pen);
  DeleteObject(wide);
  Ellipse(dc, 166, 8, 232, 40);
  POINT star[] = {{200, 44}, {210, 76}, {182, 56}, {218, 56}, {190, 76}};
  SetPolyFillMode(dc, WINDING);
  Polygon(dc, star, 5);
  SelectObject(dc, old_brush);
  DeleteObject(green);
  // A pie chart of four slices, counter-clockwise from twelve o'clock.
  const COLORREF slices[] = {RGB(230, 60, 60), RGB(60, 160, 230), RGB(240, 200, 40), RGB(120, 200, 90)};
  const double values[] = {40, 25, 20, 15};
  int cx = 40, cy = 115;
  POINT from{cx, cy - 1000};
  double sum = 0;
  for (int i = 0; i < 4; ++i) {
    sum += values[i];
    double a = 6.283185307179586 * sum / 100;
    POINT to{cx - static_cast<int>(1000 * std::sin(a)), cy - static_cast<int>(1000 * std::cos(a))};
    HBRUSH b = CreateSolidBrush(slices[i]);
    HGDIOBJ old = SelectObject(dc, b);
    Pie(dc, 6, 81, 75, 150, from.x, from.y, to.x, to.y);
    SelectObject(dc, old);
    DeleteObject(b);
    from = to;
  }
  // Patterns: a hatch and a pattern brush from its origin.
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 160));
  RECT h{86, 70, 120, 100};
  FillRect(dc, &h, hatch);
  DeleteObject(hatch);
  const uint8_t checks[] = {0xCC, 0, 0xCC, 0, 0x33, 0, 0x33, 0, 0xCC, 0, 0xCC, 0, 0x33, 0, 0x33, 0};
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, checks);
  HBRUSH pattern = CreatePatternBrush(bits);
  SetTextColor(dc, RGB(160, 0, 120));
  SetBkColor(dc, RGB(255, 255, 255));
  SetBrushOrgEx(dc, 1, 1, nullptr);
  RECT p{126, 70, 160, 100};
  FillRect(dc, &p, pattern);
  DeleteObject(pattern);
  DeleteObject(bits);
  // Blits: a mark made from a mask and a shape, a stretch and a keyed copy.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP tile = CreateCompatibleBitmap(dc, 8, 8);
  HGDIOBJ old_tile = SelectObject(mem, tile);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      SetPixel(mem, x, y, (x + y) % 4 == 0 ? RGB(0, 128, 128) : RGB(x * 30, y * 30, 200));
  StretchBlt(dc, 86, 108, 32, 32, mem, 0, 0, 8, 8, SRCCOPY);
  TransparentBlt(dc, 126, 108, 32, 32, mem, 0, 0, 8, 8, RGB(0, 128, 128));
  SelectObject(mem, old_tile);
  DeleteObject(tile);
  const uint8_t arrow_mask[] = {0xE7, 0, 0xC3, 0, 0x81, 0, 0x00, 0, 0xE7, 0, 0xE7, 0, 0xE7, 0, 0xE7, 0};
  HBITMAP mask = CreateBitmap(8, 8, 1, 1, arrow_mask);
  SelectObject(mem, mask);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  StretchBlt(dc, 170, 100, 24, 24, mem, 0, 0, 8, 8, SRCAND);
  SetTextColor(dc, RGB(200, 0, 0));
  SetBkColor(dc, RGB(0, 0, 0));
  StretchBlt(dc, 200, 100, 24, 24, mem, 0, 0, 8, 8, NOTSRCCOPY);
  SelectObject(mem, old_tile);
  DeleteDC(mem);
  DeleteObject(mask);
  // A cross-hair drawn with the NOT-XOR pen over everything.
  HPEN cross = CreatePen(PS_SOLID, 1, 0x949494);
  HGDIOBJ old_cross = SelectObject(dc, cross);
  SetROP2(dc, R2_NOTXORPEN);
  MoveToEx(dc, 0, 104, nullptr);
  LineTo(dc, 240, 104);
  MoveToEx(dc, 164, 0, nullptr);
  LineTo(dc, 164, 160);
  SetROP2(dc, R2_COPYPEN);
  SelectObject(dc, old_cross);
  DeleteObject(cross);
  // Clipped: a rectangle cut by a clip region.
  HRGN clip = CreateRectRgn(200, 130, 230, 150);
  SelectClipRgn(dc, clip);
  DeleteObject(clip);
  HBRUSH blue = CreateSolidBrush(RGB(40, 40, 200));
  HGDIOBJ old = SelectObject(dc, blue);
  Ellipse(dc, 190, 120, 240, 160);
  SelectObject(dc, old);
  DeleteObject(blue);
  SelectClipRgn(dc, nullptr);
}

TEST(GdiScene, MatchesItsReferencePicture) {
  Canvas c(240, 160);
  DrawScene(c.dc());
  gdi::Bitmap px(0, 0);
  ASSERT_TRUE(qor_platform::CopyBitmapPixels(c.bitmap(), &px));
  qor_test::ExpectMatchesReferencePicture(
      px, std::string(QOR_SOURCE_DIR) + "/platform/gdi/tests/data/scene.png");
}

}  // namespace
