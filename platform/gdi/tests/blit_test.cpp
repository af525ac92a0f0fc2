#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "canvas.h"
#include "platform/testing/scratch_test.h"

namespace {

using namespace gditest;

// The result of a ternary code for pattern, source and destination bits,
// worked out bit by bit from its truth table.
uint32_t Expect(uint8_t code, uint32_t p, uint32_t s, uint32_t d, int bits) {
  uint32_t out = 0;
  for (int b = 0; b < bits; ++b) {
    int index = (((p >> b) & 1) << 2) | (((s >> b) & 1) << 1) | ((d >> b) & 1);
    out |= static_cast<uint32_t>((code >> index) & 1) << b;
  }
  return out;
}

TEST(GdiBlit, EveryTernaryCodeOverEveryBitCombination) {
  // Monochrome: pixel i of an 8-pixel row has pattern bit i>>2, source bit
  // (i>>1)&1 and destination bit i&1.
  Canvas dst(8, 1, true), src(8, 1, true);
  for (int i = 0; i < 8; ++i) SetPixel(src.dc(), i, 0, (i >> 1) & 1 ? kWhite : kBlack);
  const uint8_t pattern_bits[16] = {0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0,
                                    0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, pattern_bits);
  Selected brush(dst.dc(), CreatePatternBrush(pattern));
  DeleteObject(pattern);
  for (int code = 0; code < 256; ++code) {
    for (int i = 0; i < 8; ++i) SetPixel(dst.dc(), i, 0, i & 1 ? kWhite : kBlack);
    DWORD rop = static_cast<DWORD>(code) << 16;
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 8, 1, src.dc(), 0, 0, rop));
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(GetPixel(dst.dc(), i, 0) == kWhite, ((code >> i) & 1) != 0)
          << "code " << code << " bit " << i;
  }
  // 32 bits: every bit position of three colours takes part.
  const uint32_t p = 0x00F0CC35, s = 0x00AA0FF1, d = 0x005AC3E8;
  Canvas cdst(1, 1), csrc(1, 1);
  SetPixel(csrc.dc(), 0, 0, PixelToColorRef(s));
  Selected solid(cdst.dc(), CreateSolidBrush(PixelToColorRef(p)));
  for (int code = 0; code < 256; ++code) {
    SetPixel(cdst.dc(), 0, 0, PixelToColorRef(d));
    BitBlt(cdst.dc(), 0, 0, 1, 1, csrc.dc(), 0, 0, static_cast<DWORD>(code) << 16);
    EXPECT_EQ(GetPixel(cdst.dc(), 0, 0), PixelToColorRef(Expect(static_cast<uint8_t>(code), p, s, d, 24)))
        << "code " << code;
  }
  // PatBlt takes the codes without a source, refuses the others.
  SetPixel(cdst.dc(), 0, 0, PixelToColorRef(d));
  EXPECT_TRUE(PatBlt(cdst.dc(), 0, 0, 1, 1, PATINVERT));
  EXPECT_EQ(GetPixel(cdst.dc(), 0, 0), PixelToColorRef((p ^ d) & 0xFFFFFF));
  EXPECT_FALSE(PatBlt(cdst.dc(), 0, 0, 1, 1, SRCCOPY));
  EXPECT_FALSE(BitBlt(cdst.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

TEST(GdiBlit, MonochromeAndColourConvertAsGdiDoes) {
  // Mono to colour: 0 bits take the destination's text colour, 1 bits its background colour.
  Canvas mono(4, 1, true, kBlack), color(4, 1);
  SetPixel(mono.dc(), 1, 0, kWhite);
  SetPixel(mono.dc(), 3, 0, kWhite);
  SetTextColor(color.dc(), kRed);
  SetBkColor(color.dc(), kBlue);
  BitBlt(color.dc(), 0, 0, 4, 1, mono.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(color.Picture()[0], "rbrb");
  // A mark: a mask with SRCAND, then the shape with SRCPAINT in the background colour.
  Canvas target(4, 1, false, kGreen);
  SetTextColor(target.dc(), kBlack);
  SetBkColor(target.dc(), kWhite);
  BitBlt(target.dc(), 0, 0, 4, 1, mono.dc(), 0, 0, SRCAND);  // 0 bits black out, 1 bits keep
  EXPECT_EQ(target.Picture()[0], "#g#g");
  // Colour to mono: pixels equal to the source's background colour become 1.
  Canvas src(4, 1, false, kRed), out(4, 1, true);
  SetPixel(src.dc(), 2, 0, kGreen);
  SetBkColor(src.dc(), kGreen);
  BitBlt(out.dc(), 0, 0, 4, 1, src.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(out.Picture()[0], "##.#");
  SetBkColor(src.dc(), RGB(0, 255, 1));
  BitBlt(out.dc(), 0, 0, 4, 1, src.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(out.Picture()[0], "####") << "only the exact colour";
}

TEST(GdiBlit, TransparentBltSkipsExactlyTheKey) {
  const COLORREF key = RGB(0, 128, 128);
  Canvas src(4, 1, false, kRed), dst(4, 1, false, kBlue);
  SetPixel(src.dc(), 1, 0, key);
  SetPixel(src.dc(), 2, 0, RGB(0, 128, 129));
  EXPECT_TRUE(TransparentBlt(dst.dc(), 0, 0, 4, 1, src.dc(), 0, 0, 4, 1, key));
  EXPECT_EQ(dst.Picture()[0], "rb?r");
  EXPECT_EQ(GetPixel(dst.dc(), 2, 0), RGB(0, 128, 129));
  // Stretched, the key still holds per source pixel.
  Canvas wide(8, 1, false, kBlue);
  TransparentBlt(wide.dc(), 0, 0, 8, 1, src.dc(), 0, 0, 4, 1, key);
  EXPECT_EQ(wide.Picture()[0], "rrbb??rr");
  EXPECT_FALSE(TransparentBlt(dst.dc(), 0, 0, -4, 1, src.dc(), 0, 0, 4, 1, key));
}

TEST(GdiBlit, NearestStretchingUpDownAndMirrored) {  // COLORONCOLOR and HALFTONE
  Canvas src(4, 2);
  const COLORREF row0[] = {kRed, kGreen, kBlue, kBlack};
  for (int x = 0; x < 4; ++x) {
    SetPixel(src.dc(), x, 0, row0[x]);
    SetPixel(src.dc(), x, 1, kWhite);
  }
  struct Case {
    int x, w, sx, sw;
    const char* row;
  };
  // clang-format off
  const Case cases[] = {
      {0, 8, 0, 4,  "rrggbb##"},  // twice as wide
      {0, 2, 0, 4,  "rb......"},  // half: the first pixel of each pair
      {0, 3, 0, 4,  "rgb....."},  // 4 to 3: 0, 1, 2
      {0, 6, 0, 4,  "rrgbb#.."},  // 4 to 6: 0, 0, 1, 2, 2, 3
      {4, -4, 0, 4, "#bgr...."},  // mirrored by the destination's width
      {0, 4, 4, -4, "#bgr...."},  // mirrored by the source's width
      {6, 4, 0, 4,  "......rg"},  // clipped by the destination's edge
  };
  // clang-format on
  for (const Case& k : cases) {
    Canvas dst(8, 2);
    SetStretchBltMode(dst.dc(), COLORONCOLOR);
    EXPECT_TRUE(StretchBlt(dst.dc(), k.x, 0, k.w, 1, src.dc(), k.sx, 0, k.sw, 1, SRCCOPY));
    EXPECT_EQ(dst.Picture()[0], k.row) << k.x << " " << k.w << " " << k.sx << " " << k.sw;
  }
  // Up and down at once: 4 x 2 into 2 x 4.
  Canvas dst(2, 4);
  SetStretchBltMode(dst.dc(), HALFTONE);  // samples as COLORONCOLOR does
  StretchBlt(dst.dc(), 0, 0, 2, 4, src.dc(), 0, 0, 4, 2, SRCCOPY);
  EXPECT_EQ(dst.Picture(), (Rows{"rb", "rb", "..", ".."}));
  // Through the generic path too (NOTSRCCOPY inverts).
  Canvas inv(8, 1);
  StretchBlt(inv.dc(), 0, 0, 8, 1, src.dc(), 0, 0, 4, 1, NOTSRCCOPY);
  EXPECT_EQ(GetPixel(inv.dc(), 0, 0), RGB(0, 255, 255));
  EXPECT_EQ(GetPixel(inv.dc(), 7, 0), kWhite);
}

// A white 12 x 12 picture with a black line across at row 7 and one down at
// column 4, shrunk to 4 x 4 (three pixels to one): BLACKONWHITE keeps both
// lines, COLORONCOLOR samples rows and columns 0, 3, 6, 9 and loses them;
// WHITEONBLACK keeps the white lines of the inverted picture.
TEST(GdiBlit, ShrinkingKeepsThinLinesInTheBooleanModes) {
  auto lines = [](COLORREF back, COLORREF line) {
    auto c = std::make_unique<Canvas>(12, 12, false, back);
    for (int i = 0; i < 12; ++i) {
      SetPixel(c->dc(), i, 7, line);
      SetPixel(c->dc(), 4, i, line);
    }
    return c;
  };
  const Rows kept{".#..", ".#..", "####", ".#.."}, lost{"....", "....", "....", "...."};
  const Rows kept_white{"#.##", "#.##", "....", "#.##"}, lost_white{"####", "####", "####", "####"};
  const struct {
    int mode;
    bool black_lines;
    const Rows& want;
  } cases[] = {
      {BLACKONWHITE, true, kept}, {COLORONCOLOR, true, lost},        {HALFTONE, true, lost},
      {WHITEONBLACK, true, lost}, {WHITEONBLACK, false, kept_white}, {BLACKONWHITE, false, lost_white},
  };
  for (const auto& k : cases) {
    auto src = k.black_lines ? lines(kWhite, kBlack) : lines(kBlack, kWhite);
    Canvas dst(4, 4, false, kRed);
    ASSERT_EQ(SetStretchBltMode(dst.dc(), k.mode), BLACKONWHITE);
    EXPECT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 4, src->dc(), 0, 0, 12, 12, SRCCOPY));
    EXPECT_EQ(dst.Picture(), k.want)
        << "mode " << k.mode << (k.black_lines ? " black" : " white") << " lines";
  }
  // A monochrome source merges its bits, then they take the destination's
  // colours; the merge also feeds the other raster operations (SRCAND here).
  Canvas mono(12, 12, true, kWhite);
  for (int i = 0; i < 12; ++i) SetPixel(mono.dc(), i, 7, kBlack);
  Canvas color(4, 4, false, kGreen);
  SetTextColor(color.dc(), kBlack);
  SetBkColor(color.dc(), kWhite);
  StretchBlt(color.dc(), 0, 0, 4, 4, mono.dc(), 0, 0, 12, 12, SRCAND);
  EXPECT_EQ(color.Picture(), (Rows{"gggg", "gggg", "####", "gggg"}));
  // Shrunk one way and stretched the other, only the shrunk axis merges.
  auto src = lines(kWhite, kBlack);
  Canvas tall(4, 24, false, kRed);
  StretchBlt(tall.dc(), 0, 0, 4, 24, src->dc(), 0, 0, 12, 12, SRCCOPY);
  EXPECT_EQ(tall.Picture()[14], "####");
  EXPECT_EQ(tall.Picture()[13], ".#..");
  EXPECT_EQ(tall.Picture()[16], ".#..");
}

// A stretch far larger than the surfaces costs what it can touch: the
// visible destination and the source bitmap, never its whole rectangles.
TEST(GdiBlit, HugeStretchesCostOnlyTheVisiblePixels) {
  Canvas src(12, 12, false, kWhite);
  for (int i = 0; i < 12; ++i) SetPixel(src.dc(), i, 0, kBlack);
  for (const int mode : {BLACKONWHITE, COLORONCOLOR}) {
    Canvas dst(4, 4, false, kRed);
    SetStretchBltMode(dst.dc(), mode);
    EXPECT_TRUE(StretchBlt(dst.dc(), 0, 0, 1 << 30, 1 << 30, src.dc(), 0, 0, 12, 12, SRCCOPY));
    // All of the destination shows a part of source pixel (0, 0).
    EXPECT_EQ(dst.Picture(), (Rows{"####", "####", "####", "####"})) << mode;
    EXPECT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 1 << 30, 1 << 30, SRCCOPY));
    EXPECT_EQ(dst.Picture()[0], "####") << mode;
    EXPECT_TRUE(TransparentBlt(dst.dc(), 0, 0, 1 << 30, 1 << 30, src.dc(), 0, 0, 12, 12, kRed));
  }
}

// Every stretch mode against a plain Python computation of GDI's sampling
// and merging (stretch_reference.py): shrunk both ways, one way, mirrored by
// either rectangle, partly outside the source.
class GdiStretchModes : public qor_test::ScratchTest {};

TEST_F(GdiStretchModes, MatchAPythonComputationOfTheMerge) {
  // Light words with dark lines across and down, and dark ones with light
  // lines: AND and OR both have something to keep.
  const int width = 29, height = 23;
  Canvas src(width, height);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFFu; };
  std::ostringstream source;
  source << width << " " << height << "\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t word = next();
      word = y < 12 ? (word | 0xE0E0E0u) : (word & 0x1F1F1Fu);
      if (y == 5 || x == 11) word = 0x102030;
      if (y == 17 || x == 20) word = 0xF0E0D0;
      SetPixel(src.dc(), x, y, PixelToColorRef(word));
      char hex[8];
      std::snprintf(hex, sizeof hex, "%06x", word);
      source << hex << (x + 1 < width ? " " : "\n");
    }
  }
  const struct {
    int mode, w, h, sx, sy, sw, sh;
  } cases[] = {
      {BLACKONWHITE, 10, 7, 0, 0, 29, 23},    {WHITEONBLACK, 10, 7, 0, 0, 29, 23},
      {COLORONCOLOR, 10, 7, 0, 0, 29, 23},    {HALFTONE, 10, 7, 0, 0, 29, 23},
      {BLACKONWHITE, 10, 30, 0, 0, 29, 23},   {WHITEONBLACK, 40, 6, 0, 0, 29, 23},
      {WHITEONBLACK, 7, 5, 28, 22, -20, -17}, {BLACKONWHITE, -9, 6, 2, 1, 25, 20},
      {BLACKONWHITE, 9, 6, -5, 3, 29, 20},    {WHITEONBLACK, 6, 8, 10, -4, 19, 30},
      {BLACKONWHITE, 3, 2, 0, 0, 29, 23},
  };
  std::ostringstream list;
  for (const auto& k : cases)
    list << k.mode << " " << k.w << " " << k.h << " " << k.sx << " " << k.sy << " " << k.sw << " " << k.sh
         << "\n";
  std::ofstream(dir_ + "/source.txt") << source.str();
  std::ofstream(dir_ + "/cases.txt") << list.str();
  ASSERT_EQ(Shell("/usr/bin/python3 " QOR_SOURCE_DIR "/platform/gdi/tests/stretch_reference.py " + dir_ +
                  "/source.txt " + dir_ + "/cases.txt > " + dir_ + "/want.txt"),
            0);
  std::ifstream want(dir_ + "/want.txt");
  const COLORREF untouched = RGB(1, 2, 3);
  for (const auto& k : cases) {
    const int w = std::abs(k.w), h = std::abs(k.h);
    Canvas dst(w, h, false, untouched);
    SetStretchBltMode(dst.dc(), k.mode);
    ASSERT_TRUE(StretchBlt(dst.dc(), k.w < 0 ? w : 0, k.h < 0 ? h : 0, k.w, k.h, src.dc(), k.sx, k.sy,
                           k.sw, k.sh, SRCCOPY));
    int differing = 0;
    std::string first;
    for (int y = 0; y < h; ++y) {
      std::string line;
      std::getline(want, line);
      std::istringstream words(line);
      for (int x = 0; x < w; ++x) {
        std::string word;
        words >> word;
        const COLORREF got = GetPixel(dst.dc(), x, y);
        const COLORREF expected =
            word == "-" ? untouched : PixelToColorRef(std::stoul(word, nullptr, 16));
        if (got != expected && differing++ == 0)
          first = "(" + std::to_string(x) + "," + std::to_string(y) + ") want " + word;
      }
    }
    EXPECT_EQ(differing, 0) << "mode " << k.mode << " " << k.w << "x" << k.h << " from (" << k.sx << ","
                            << k.sy << " " << k.sw << "x" << k.sh << "), first " << first;
  }
}

TEST(GdiBlit, ClippingAndOverlap) {
  Canvas src(3, 1);
  SetPixel(src.dc(), 0, 0, kRed);
  SetPixel(src.dc(), 1, 0, kGreen);
  SetPixel(src.dc(), 2, 0, kBlue);
  // The source's part outside its bitmap leaves the destination alone.
  Canvas dst(6, 1, false, kBlack);
  BitBlt(dst.dc(), 1, 0, 5, 1, src.dc(), -1, 0, SRCCOPY);
  EXPECT_EQ(dst.Picture()[0], "##rgb#");
  // The destination's clip region.
  Canvas clipped(6, 1, false, kBlack);
  IntersectClipRect(clipped.dc(), 2, 0, 3, 1);
  BitBlt(clipped.dc(), 0, 0, 3, 1, src.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(clipped.Picture()[0], "##b###");
  // One bitmap, overlapping: as if copied from the pixels before the blit.
  Canvas self(4, 1);
  SetPixel(self.dc(), 0, 0, kRed);
  SetPixel(self.dc(), 1, 0, kGreen);
  SetPixel(self.dc(), 2, 0, kBlue);
  SetPixel(self.dc(), 3, 0, kBlack);
  BitBlt(self.dc(), 1, 0, 3, 1, self.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(self.Picture()[0], "rrgb");
  BitBlt(self.dc(), 0, 0, 3, 1, self.dc(), 1, 0, SRCAND);
  EXPECT_EQ(GetPixel(self.dc(), 0, 0), kRed);
  EXPECT_EQ(GetPixel(self.dc(), 1, 0), RGB(0, 0, 0));
}

}  // namespace
