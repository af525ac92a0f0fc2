/*
 * Checks the pixel buffer's byte layout and how it treats sizes without area.
 */
#include "platform/gdi/bitmap.h"

#include <gtest/gtest.h>

TEST(BitmapTest, LayoutIsBgrxRowsTopToBottom) {
  gdi::Bitmap b(3, 2);
  EXPECT_EQ(3, b.width());
  EXPECT_EQ(2, b.height());
  EXPECT_EQ(12, b.stride());
  ASSERT_EQ(24u, b.size());
  for (size_t i = 0; i < b.size(); ++i) EXPECT_EQ(0, b.bits()[i]);
  b.SetPixel(2, 1, 0x00112233);
  const uint8_t* p = b.row(1) + 2 * 4;
  EXPECT_EQ(0x33, p[0]);  // blue
  EXPECT_EQ(0x22, p[1]);  // green
  EXPECT_EQ(0x11, p[2]);  // red
  EXPECT_EQ(0x00, p[3]);
  EXPECT_EQ(0x00112233u, b.GetPixel(2, 1));
  // Row 1 starts at byte 12 and pixel 2 lies 8 bytes further, hence 20.
  EXPECT_EQ(b.bits() + 20, p);
}

TEST(BitmapTest, NonPositiveSizesAreEmpty) {
  for (auto size : {std::pair<int, int>{0, 5}, {5, 0}, {-1, 3}, {3, -1}}) {
    gdi::Bitmap b(size.first, size.second);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(0u, b.size());
    // Both dimensions read 0, even when only one of them was not positive.
    EXPECT_EQ(0, b.width());
    EXPECT_EQ(0, b.height());
  }
}
