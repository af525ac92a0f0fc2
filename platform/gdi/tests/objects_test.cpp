/*
 * Pins down what GDI handles do and what can be read back through them: the state of a fresh
 * memory DC, the refusal of stale or wrong-kind handles, the records of pens, brushes and fonts,
 * and bitmap bits going in and out. Tests create objects, select them into DCs and then let go of
 * them before deleting them. That order matters, because a pen or bitmap still selected into a DC
 * cannot be deleted. Last-error values are read straight after the call that should fail, before
 * another call can change them.
 */
#include <gtest/gtest.h>

#include "canvas.h"

namespace {

using namespace gditest;

TEST(GdiObjects, ANewDcHoldsGdiDefaults) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetTextColor(dc), kBlack);
  EXPECT_EQ(GetBkColor(dc), kWhite);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetTextAlign(dc), TA_LEFT | TA_TOP);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
  EXPECT_EQ(GetPolyFillMode(dc), ALTERNATE);
  // Starts away from the origin, so the zeros below show that the call wrote them.
  POINT p{9, 9};
  ASSERT_TRUE(GetCurrentPositionEx(dc, &p));
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  // The 1 x 1 monochrome bitmap of a new memory DC: what is compatible with it is monochrome too.
  BITMAP bm{};
  ASSERT_EQ(GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
  HBITMAP mono = CreateCompatibleBitmap(dc, 10, 4);
  ASSERT_EQ(GetObject(mono, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // Ten pixels at 1 bit need 10 bits, which round up to 16, so 2 bytes a row.
  EXPECT_EQ(bm.bmWidthBytes, 2) << "rows of whole 16-bit words";
  HBITMAP color = CreateCompatibleBitmap(Canvas::Screen(), 10, 4);
  ASSERT_EQ(GetObject(color, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 32);
  // Ten pixels at 4 bytes each give 40, already a whole number of words.
  EXPECT_EQ(bm.bmWidthBytes, 40);
  DeleteObject(mono);
  DeleteObject(color);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(GdiObjects, HandlesAreIdsOfTheirOwnKindAndGoStale) {
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH brush = CreateSolidBrush(kRed);
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
  EXPECT_EQ(GetObjectType(brush), OBJ_BRUSH);
  // A pen's id is no brush.
  Canvas canvas(2, 2);
  RECT all{0, 0, 2, 2};
  // The cast gets the pen past the compiler; the kind is checked at run time, so the fill returns
  // 0 and the canvas stays white.
  EXPECT_EQ(FillRect(canvas.dc(), &all, reinterpret_cast<HBRUSH>(pen)), 0);
  EXPECT_EQ(canvas.Picture(), (Rows{"..", ".."}));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen)) << "a deleted handle is stale";
  EXPECT_EQ(GetObjectType(pen), 0u);
  Canvas c(2, 2);
  // Null is the failure result here; on success the call returns the object that was selected
  // before.
  EXPECT_EQ(SelectObject(c.dc(), pen), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  HDC dc = CreateCompatibleDC(nullptr);
  DeleteDC(dc);
  EXPECT_FALSE(LineTo(dc, 1, 1));
  // Black is 0 and a valid colour, so failure needs a value of its own, CLR_INVALID.
  EXPECT_EQ(GetTextColor(dc), CLR_INVALID);
  DeleteObject(brush);
}

TEST(GdiObjects, SelectionAndDeletionFollowGdi) {
  Canvas c(4, 4);
  HPEN pen = CreatePen(PS_DOT, 1, kBlue);
  // The returned pen has to be kept: selecting it again is what frees the new pen for deletion.
  HGDIOBJ old = SelectObject(c.dc(), pen);
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  EXPECT_FALSE(DeleteObject(pen)) << "selected into a DC";
  EXPECT_EQ(SelectObject(c.dc(), old), pen);
  EXPECT_TRUE(DeleteObject(pen));
  // Deleting a stock object reports success but does nothing, so the handle still names a pen on
  // the next line.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects stay";
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
  // A bitmap goes into one DC at a time, and never into a window DC.
  HDC other = CreateCompatibleDC(nullptr);
  // The canvas's own DC already holds this bitmap, so a second DC is refused it.
  EXPECT_EQ(SelectObject(other, c.bitmap()), nullptr);
  HBITMAP b = CreateCompatibleBitmap(Canvas::Screen(), 2, 2);
  EXPECT_EQ(SelectObject(Canvas::Screen(), b), nullptr);
  EXPECT_NE(SelectObject(other, b), nullptr);
  EXPECT_FALSE(DeleteObject(b));
  // The bitmap is never selected out of this DC; deleting the DC is what releases it.
  DeleteDC(other);
  EXPECT_TRUE(DeleteObject(b)) << "deleting the DC let go of its bitmap";
}

TEST(GdiObjects, RecordsComeBackAsMade) {
  HPEN wide = CreatePen(PS_DASH, 3, kRed);
  LOGPEN lp{};
  ASSERT_EQ(GetObject(wide, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_SOLID)) << "dashes only at width 1";
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(lp.lopnColor, kRed);
  // With no buffer the call returns the size the record needs, so a caller can ask before
  // allocating.
  EXPECT_EQ(GetObject(wide, 0, nullptr), static_cast<int>(sizeof(LOGPEN)));
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlue);
  LOGBRUSH lb{};
  ASSERT_GT(GetObject(hatch, sizeof lb, &lb), 0);
  EXPECT_EQ(lb.lbStyle, BS_HATCHED);
  EXPECT_EQ(lb.lbHatch, static_cast<uintptr_t>(HS_CROSS));
  LOGFONT lf{};
  // A negative height asks for the height of the characters, a positive one for that of the whole
  // cell; the sign must survive the round trip.
  lf.lfHeight = -16;
  lf.lfWeight = 400;
  lf.lfCharSet = 134;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "宋体");
  HFONT font = CreateFontIndirect(&lf);
  LOGFONT back{};
  ASSERT_EQ(GetObject(font, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(back.lfHeight, -16);
  EXPECT_EQ(back.lfCharSet, 134);
  EXPECT_STREQ(back.lfFaceName, "宋体");
  Canvas c(2, 2);
  EXPECT_EQ(SelectObject(c.dc(), font), GetStockObject(SYSTEM_FONT));
  // Puts the stock font back, so that the font is in no DC when the loop at the end deletes it.
  EXPECT_EQ(SelectObject(c.dc(), GetStockObject(SYSTEM_FONT)), font);
  // The corners are given backwards: x 5 and 1, y 5 and 2. They are sorted into left 1, top 2,
  // right 5, bottom 5, so the region is not empty.
  HRGN rgn = CreateRectRgn(5, 5, 1, 2);
  RECT box;
  EXPECT_EQ(GetRgnBox(rgn, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.bottom, 5);
  // Style numbers outside the known pen and hatch styles give null, not a default object.
  EXPECT_EQ(CreatePen(9, 1, 0), nullptr);
  EXPECT_EQ(CreateHatchBrush(7, 0), nullptr);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(wide), static_cast<HGDIOBJ>(hatch), static_cast<HGDIOBJ>(font),
                    static_cast<HGDIOBJ>(rgn)})
    EXPECT_TRUE(DeleteObject(o));
}

TEST(GdiObjects, DeviceAndColours) {
  Canvas color(2, 2), mono(2, 2, true);
  EXPECT_EQ(GetDeviceCaps(color.dc(), BITSPIXEL), 32);
  EXPECT_TRUE(GetDeviceCaps(color.dc(), RASTERCAPS) & RC_STRETCHBLT);
  EXPECT_EQ(GetDeviceCaps(color.dc(), LOGPIXELSY), 96);
  EXPECT_EQ(GetNearestColor(color.dc(), RGB(1, 2, 3)), RGB(1, 2, 3));
  // A monochrome DC has two colours to choose from and picks by the sum of the channels: 200 + 200
  // + 0 = 400 is above 382, so white.
  EXPECT_EQ(GetNearestColor(mono.dc(), RGB(200, 200, 0)), kWhite);
  EXPECT_EQ(GetNearestColor(mono.dc(), RGB(127, 128, 127)), kBlack) << "382 and below is black";
  // One step above the line before: 128 + 128 + 127 = 383, the lowest sum that becomes white.
  EXPECT_EQ(GetNearestColor(mono.dc(), RGB(128, 128, 127)), kWhite);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), kWhite);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  RECT r{0, 0, 2, 2};
  // The 1 is added so that colour index 0 does not look like a null brush. No object is created,
  // so there is none to delete.
  FillRect(color.dc(), &r, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  EXPECT_EQ(GetPixel(color.dc(), 1, 1), RGB(240, 240, 240)) << "a system colour index + 1 as a brush";
}

TEST(GdiObjects, BitsInAndOut) {
  // A 3 x 2 monochrome bitmap from words: rows are 2 bytes, first pixel in the top bit.
  const uint8_t bits[] = {0xA0, 0x00, 0x40, 0x00};
  // 0xA0 starts with the bits 101, so row 0 is white, black, white; 0x40 starts with 010, so row 1
  // is the reverse. The second byte of each row is padding.
  HBITMAP mono = CreateBitmap(3, 2, 1, 1, bits);
  uint8_t back[4] = {};
  EXPECT_EQ(GetBitmapBits(mono, sizeof back, back), 4);
  EXPECT_EQ(0, std::memcmp(bits, back, 4));
  gdi::Bitmap px(0, 0);
  ASSERT_TRUE(qor_platform::CopyBitmapPixels(mono, &px));
  EXPECT_EQ(px.GetPixel(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(px.GetPixel(1, 0), 0u);
  EXPECT_EQ(px.GetPixel(1, 1), 0x00FFFFFFu);
  // 32-bit rows are B, G, R and a fourth byte that stays 0.
  const uint8_t color_bits[] = {0x33, 0x22, 0x11, 0x99};
  HBITMAP color = CreateBitmap(1, 1, 1, 32, color_bits);
  Canvas c(1, 1);
  HDC dc = CreateCompatibleDC(nullptr);
  // The DC's first bitmap is not kept, because deleting the DC below releases this one before its
  // own deletion.
  SelectObject(dc, color);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x11, 0x22, 0x33)) << "COLORREF is 0x00BBGGRR";
  uint8_t out[4];
  GetBitmapBits(color, 4, out);
  // The fourth byte went in as 0x99 and comes back as 0, so it is not stored.
  EXPECT_EQ(out[3], 0);
  DeleteDC(dc);
  // 24 bits a pixel is refused even for a single pixel.
  EXPECT_EQ(CreateBitmap(1, 1, 1, 24, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(kMaxBitmapSide + 1, 1, 1, 32, nullptr), nullptr);
  // Belongs to the oversized bitmap: a side one past the limit is reported as a lack of memory,
  // not as a bad parameter.
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_ENOUGH_MEMORY);
  DeleteObject(mono);
  DeleteObject(color);
}

}  // namespace
