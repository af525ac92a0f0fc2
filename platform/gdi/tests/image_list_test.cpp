/*
 * Adds strips of pixels to image lists, draws single images back and compares the result with the
 * source. One list has no mask and must keep the mask colour as an ordinary colour; the other has
 * one and must leave those pixels of the target untouched.
 */
#include <gtest/gtest.h>

#include "canvas.h"

namespace {

using namespace gditest;

// A 64 x 16 strip of four images whose every pixel differs.
HBITMAP Strip() {
  gdi::Bitmap px(64, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x)
      px.SetPixel(x, y, static_cast<uint32_t>((x * 4) << 16 | (y * 16) << 8 | (x ^ y)));
  px.SetPixel(33, 2, ColorRefToPixel(RGB(255, 0, 0)));  // the mask colour, in image 2
  return qor_platform::CreateBitmapFromPixels(px);
}

TEST(GdiImageList, AListWithoutMaskKeepsEveryColour) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR, 4, 4);
  HBITMAP strip = Strip();
  // The result is the index of the first image added, not a count; the 64-pixel strip gives 64 /
  // 16 = 4 images.
  EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(255, 0, 0)), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 4);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, 16);
  Canvas out(16, 16);
  ASSERT_TRUE(ImageList_Draw(list, 2, out.dc(), 0, 0, ILD_NORMAL));
  gdi::Bitmap want(0, 0), got(0, 0);
  qor_platform::CopyBitmapPixels(strip, &want);
  qor_platform::CopyBitmapPixels(out.bitmap(), &got);
  // Image 2 starts at x = 32, so the pixel in the mask colour is compared here at (1, 2).
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(got.GetPixel(x, y), want.GetPixel(32 + x, y)) << x << "," << y;
  EXPECT_FALSE(ImageList_Draw(list, 4, out.dc(), 0, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_FALSE(ImageList_Draw(list, 0, out.dc(), 0, 0, ILD_NORMAL)) << "a destroyed list is stale";
  DeleteObject(strip);
}

TEST(GdiImageList, AMaskedListLeavesTheMaskColourAlone) {
  // Room for one image at first, so adding two makes the list grow.
  HIMAGELIST list = ImageList_Create(2, 1, ILC_COLOR32 | ILC_MASK, 1, 1);
  Canvas strip(5, 1);
  SetPixel(strip.dc(), 0, 0, kRed);
  SetPixel(strip.dc(), 1, 0, kBlue);
  SetPixel(strip.dc(), 2, 0, kBlue);
  SetPixel(strip.dc(), 3, 0, kRed);
  HGDIOBJ bitmap = GetCurrentObject(strip.dc(), OBJ_BITMAP);
  EXPECT_EQ(ImageList_AddMasked(list, static_cast<HBITMAP>(bitmap), kBlue), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 2) << "the narrow part at the end is left out";
  EXPECT_EQ(strip.Picture()[0], "rbbr.") << "the caller's bitmap is not changed";
  Canvas out(4, 1, false, kGreen);
  ImageList_Draw(list, 0, out.dc(), 0, 0, ILD_NORMAL);
  ImageList_Draw(list, 1, out.dc(), 2, 0, ILD_TRANSPARENT);
  // The images are "rb" and "br". Where they are blue, the green target shows through, under both
  // drawing styles.
  EXPECT_EQ(out.Picture()[0], "rggr");
  ImageList_Draw(list, 0, out.dc(), 0, 0, ILD_MASK);
  // ILD_MASK paints the mask itself: black where the image is opaque, white where it is
  // transparent.
  EXPECT_EQ(out.Picture()[0], "#.gr");
  ImageList_Destroy(list);
  EXPECT_EQ(ImageList_Create(0, 16, 0, 1, 1), nullptr);
}

}  // namespace
