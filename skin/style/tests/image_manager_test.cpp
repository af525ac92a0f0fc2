// Image-list files: strips cut into images, positions among the list's
// children, masks, names that are taken, and loads of the same, another and
// a missing file.
#include "skin/style/image_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/load_image.h"
#include "skin/style/tests/bmp_file.h"
#include "skin/style/tests/style_tree.h"

namespace {

// A 24-bit bitmap file whose pixel (x, y) is RGB(x * 3, y * 9, 200 - x).
std::string BmpFile(int width, int height) {
  return skin_test::BmpFile(width, height, 24, [](int x, int y) -> uint32_t {
    return static_cast<uint32_t>((x * 3) & 0xFF) << 16 | static_cast<uint32_t>((y * 9) & 0xFF) << 8 |
           static_cast<uint32_t>((200 - x) & 0xFF);
  });
}

gdi::Bitmap PixelsOf(const mfc::CBitmap* bitmap) {
  gdi::Bitmap pixels(0, 0);
  EXPECT_TRUE(bitmap && qor_platform::CopyBitmapPixels(*bitmap, &pixels));
  return pixels;
}

const char kImages[] = R"(<?xml version="1.0" encoding="GB2312"?>
<images>
  <imagelist name="STRIP" file="img\strip.bmp" mask="255,0,255" width="16" height="16">
    <image name="a"/>
    <skip name="NOT_AN_IMAGE"/>
    <image name="c" mask="12"/>
    <image name="d" mask=""/>
    <image name="STRIP"/>
  </imagelist>
  <imagelist name="STRIP" file="img/strip.bmp" width="16" height="16"><image name="TAKEN_LIST_CHILD"/></imagelist>
  <imagelist name="NOSIZE" file="img/strip.bmp" height="16"/>
  <imagelist name="NOFILE" file="img/missing.bmp" width="16" height="16"/>
  <image name="DOT" file="img/dot.bmp" mask="-5x300,7,9,9"/>
  <image name="DOT" file="img/strip.bmp"/>
  <image name="GONE" file="img/missing.bmp"/>
  <image name="NOMASK" file="img\dot.bmp"/>
</images>
)";

class ImageManagerTest : public StyleTree {
 protected:
  ImageManagerTest() {
    Write("img/strip.bmp", BmpFile(64, 16));
    Write("img/dot.bmp", BmpFile(3, 2));
    images_.SetConfigKeyName("qor_skin\\style");
  }
  ImageManager images_;
};

TEST_F(ImageManagerTest, StripsAreCutIntoTheirImages) {
  ASSERT_EQ(images_.loadImageConfig(WriteStyleFile("images.xml", kImages).c_str()), 1);
  const mfc::CImageList* list = images_.getImageList("STRIP");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetImageCount(), 4);
  EXPECT_EQ(images_.getBitmap("STRIP"), nullptr);  // a whole list has no bitmap
  EXPECT_EQ(images_.getImageList("a"), nullptr);

  // "c" is the third child element: strip pixels 32..47.
  gdi::Bitmap c = PixelsOf(images_.getBitmap("c"));
  ASSERT_EQ(c.width(), 16);
  ASSERT_EQ(c.height(), 16);
  gdi::Bitmap strip(0, 0);
  mfc::CBitmap whole;
  ASSERT_TRUE(whole.Attach(gdi::LoadImage(nullptr, (dir_ + "/img/strip.bmp").c_str(), gdi::IMAGE_BITMAP,
                                          0, 0, gdi::LR_LOADFROMFILE)));
  strip = PixelsOf(&whole);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(c.GetPixel(x, y), strip.GetPixel(32 + x, y)) << x << "," << y;
  EXPECT_EQ(PixelsOf(images_.getBitmap("a")).GetPixel(5, 1), strip.GetPixel(5, 1));
  EXPECT_EQ(PixelsOf(images_.getBitmap("d")).GetPixel(0, 0), strip.GetPixel(48, 0));
  EXPECT_EQ(images_.getBitmap("NOT_AN_IMAGE"), nullptr);

  // Names once only; lists without a size or a file and images without a file are left out.
  for (const char* missing : {"TAKEN_LIST_CHILD", "NOSIZE", "NOFILE", "GONE", "x"}) {
    EXPECT_EQ(images_.getBitmap(missing), nullptr) << missing;
    EXPECT_EQ(images_.getImageList(missing), nullptr) << missing;
    EXPECT_EQ(images_.getTransparentColor(missing), 0u) << missing;
  }
  EXPECT_EQ(PixelsOf(images_.getBitmap("DOT")).width(), 3);  // the first "DOT"
  EXPECT_EQ(PixelsOf(images_.getBitmap("NOMASK")).width(), 3);
}

TEST_F(ImageManagerTest, Masks) {
  ASSERT_EQ(images_.loadImageConfig(WriteStyleFile("images.xml", kImages).c_str()), 1);
  struct Case {
    const char* name;
    gdi::COLORREF mask;
  };
  // clang-format off
  const Case cases[] = {
      {"STRIP", gdi::RGB(255, 0, 255)},
      {"a", gdi::RGB(255, 0, 255)},  // no mask: the list's
      {"d", gdi::RGB(255, 0, 255)},  // an empty mask: the list's
      {"c", gdi::RGB(12, 0, 0)},
      {"DOT", gdi::RGB(5, 300 & 0xFF, 7)},  // signs are separators, numbers keep 8 bits
      {"NOMASK", 0},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(images_.getTransparentColor(c.name), c.mask) << c.name;
}

TEST_F(ImageManagerTest, TheSameFileIsReadOnceAMissingOneEmptiesTheManager) {
  const std::string file = WriteStyleFile("images.xml", kImages);
  ASSERT_EQ(images_.loadImageConfig(file.c_str()), 1);
  const mfc::CBitmap* dot = images_.getBitmap("DOT");
  Write("cfg/system/qor_skin/images.xml", "<images/>");
  EXPECT_EQ(images_.loadImageConfig(file.c_str()), 1);
  EXPECT_EQ(images_.getBitmap("DOT"), dot);  // not read again

  EXPECT_EQ(images_.loadImageConfig(StylePath("missing.xml").c_str()), 0);
  EXPECT_EQ(images_.getBitmap("DOT"), nullptr);
  EXPECT_EQ(images_.getImageList("STRIP"), nullptr);
  EXPECT_EQ(images_.loadImageConfig(file.c_str()), 1);  // read again: now empty
  EXPECT_EQ(images_.getBitmap("DOT"), nullptr);
  Write("cfg/system/qor_skin/broken.xml", "<images>");
  EXPECT_EQ(images_.loadImageConfig(StylePath("broken.xml").c_str()), 0);
}

}  // namespace
