// WebP round trips, checked against libwebp's own command-line tools.
#include "base/storage/qor_webp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/objects.h"
#include "platform/testing/scratch_test.h"

using qor_base::QorWebp;

namespace {

// The files lie in the scratch folder. The tests reach them through Path, and the shell commands
// by bare name.
class WebpTest : public qor_test::ScratchTest {
 protected:
  // The pixels of a PAM file that dwebp wrote, as BGRX words with X = 0.
  std::unique_ptr<gdi::Bitmap> ReadPam(const std::string& name, bool* has_alpha = nullptr) {
    std::string pam = Read(name);
    size_t end = pam.find("ENDHDR\n");
    if (end == std::string::npos) return nullptr;
    // The sizes are found by their keywords, so the order of the header lines does not matter. The
    // pixels start right after the seven characters of "ENDHDR\n".
    int w = std::atoi(pam.c_str() + pam.find("WIDTH ") + 6);
    int h = std::atoi(pam.c_str() + pam.find("HEIGHT ") + 7);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pam.data() + end + 7);
    auto b = std::make_unique<gdi::Bitmap>(w, h);
    bool alpha = false;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x, p += 4) {
        // PAM stores red, green, blue, alpha, while the bitmap word has blue in its lowest byte:
        // 255, 0, 0 becomes 0xFF0000. Alpha is only noted in the flag, and the fourth byte stays
        // 0.
        b->SetPixel(x, y, p[2] | p[1] << 8 | p[0] << 16);
        if (p[3] != 0xff) alpha = true;
      }
    }
    if (has_alpha) *has_alpha = alpha;
    return b;
  }
  // Red grows with x and green with y while blue stays 0x40; at width 37 the last column has red
  // 36 * 255 / 37 = 248. The top byte 0xAB is there to show that encoding ignores it.
  static gdi::Bitmap Gradient(int w, int h) {
    gdi::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetPixel(x, y, 0xAB000000u | (x * 255 / w) << 16 | (y * 255 / h) << 8 | 0x40);
    return b;
  }
  // Stops at the first difference, so a bad picture gives one message and not one for each pixel.
  // The sizes come first because the loops use a's size to read b.
  static void ExpectSame(const gdi::Bitmap& a, const gdi::Bitmap& b) {
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
  }
};

}  // namespace

TEST_F(WebpTest, TwoByTwoRoundTripHasZeroFourthBytes) {
  gdi::Bitmap b(2, 2);
  // The four pixels have different, nonzero fourth bytes, so the zeros checked at the end cannot
  // come from the input.
  b.SetPixel(0, 0, 0xFF0000FF);
  b.SetPixel(1, 0, 0xFF00FF00);
  b.SetPixel(0, 1, 0x80FF0000);
  b.SetPixel(1, 1, 0x12FFFFFF);
  char* data = nullptr;
  int size = 0;
  ASSERT_TRUE(QorWebp::Encode(&b, data, size));
  // The RIFF header takes 12 bytes: "RIFF", a four-byte size and "WEBP" at offset 8. The length is
  // asserted before those bytes are read.
  ASSERT_GT(size, 12);
  EXPECT_EQ(0, std::string(data, 4).compare("RIFF"));
  EXPECT_EQ(0, std::string(data + 8, 4).compare("WEBP"));
  auto back = QorWebp::DecodePixels(data, size);
  // The encoded block can go before the picture is looked at, as the decoded bitmap has its own
  // pixels.
  QorWebp::Free(data);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(2, back->width());
  EXPECT_EQ(2, back->height());
  EXPECT_EQ(8, back->stride());
  // Bytes 3, 7, 11 and 15 are the fourth bytes of the four pixels, which follow one another
  // without gaps at a stride of 2 * 4 = 8.
  for (int i = 3; i < 16; i += 4) EXPECT_EQ(0, back->bits()[i]);
}

// The bitmap-handle forms give what the pixel forms give.
TEST_F(WebpTest, BitmapHandlesRoundTripAsPixelsDo) {
  gdi::Bitmap b(3, 2);
  // Pixel number x + 3 * y gets that multiple of 0x102030. The largest, 5 times, is 0x50A0F0, so
  // no colour byte carries into the next and the top byte stays 0.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.SetPixel(x, y, 0x102030u * static_cast<uint32_t>(x + 3 * y));
  gdi::HBITMAP handle = qor_platform::CreateBitmapFromPixels(b);
  ASSERT_NE(nullptr, handle);
  char* from_handle = nullptr;
  char* from_pixels = nullptr;
  int n1 = 0, n2 = 0;
  ASSERT_TRUE(QorWebp::Encode(handle, from_handle, n1));
  ASSERT_TRUE(QorWebp::Encode(&b, from_pixels, n2));
  // Equal pixels must give equal bytes, so the whole encoded blocks can be compared.
  EXPECT_EQ(std::string(from_handle, n1), std::string(from_pixels, n2));
  gdi::HBITMAP back = QorWebp::Decode(from_handle, n1);
  ASSERT_NE(nullptr, back);
  // Starts empty and takes its size from the handle, which ExpectSame then checks too.
  gdi::Bitmap got(0, 0);
  ASSERT_TRUE(qor_platform::CopyBitmapPixels(back, &got));
  ExpectSame(got, *QorWebp::DecodePixels(from_pixels, n2));
  QorWebp::Free(from_handle);
  QorWebp::Free(from_pixels);
  ASSERT_TRUE(QorWebp::Encode(handle, Path("h.webp").c_str()));
  gdi::HBITMAP from_file = QorWebp::Decode(Path("h.webp").c_str());
  ASSERT_NE(nullptr, from_file);
  gdi::BITMAP info{};
  gdi::GetObject(from_file, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmBitsPixel, 32);
  // The caller owns the handles that Decode returns, just like the one it created.
  gdi::DeleteObject(from_file);
  gdi::DeleteObject(back);
  gdi::DeleteObject(handle);
  char* none = nullptr;
  // Starts at 7 to show that a failed Encode sets the size back to 0.
  int n = 7;
  EXPECT_FALSE(QorWebp::Encode(handle, none, n)) << "a deleted handle";
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(0, n);
  EXPECT_EQ(nullptr, QorWebp::Decode("junk", 4));
}

TEST_F(WebpTest, OurFilesDecodeWithDwebpAsWithUs) {
  gdi::Bitmap b = Gradient(37, 21);
  ASSERT_TRUE(QorWebp::Encode(&b, Path("g.webp").c_str()));
  ASSERT_EQ(0, Shell("dwebp g.webp -pam -o g.pam"));
  // Starts as true, so that the check below proves ReadPam has set it.
  bool alpha = true;
  auto theirs = ReadPam("g.pam", &alpha);
  ASSERT_NE(nullptr, theirs);
  EXPECT_FALSE(alpha);  // the fourth byte was not encoded
  auto ours = QorWebp::DecodePixels(Path("g.webp").c_str());
  ASSERT_NE(nullptr, ours);
  // Both decoders read the same file, so their pixels must agree exactly. A tolerance is needed
  // only against the source, as the encoding loses detail.
  ExpectSame(*theirs, *ours);
  // Lossy, but close to the source.
  int worst = 0;
  // Compares three bytes of each pixel. The fourth is 0xAB, or 171, in the source and 0 after
  // decoding, which would break the bound of 40 by itself.
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(b.row(y)[x * 4 + c] - ours->row(y)[x * 4 + c]));
  EXPECT_LT(worst, 40);
}

TEST_F(WebpTest, CwebpFilesWithAlphaDecodeWithoutIt) {
  std::string pam = "P7\nWIDTH 3\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  const unsigned char px[] = {255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 16,
                              255, 255, 255, 0, 10, 20, 30, 255, 200, 100, 50, 77};
  pam.append(reinterpret_cast<const char*>(px), sizeof px);
  Write("a.pam", pam);
  // Without -exact, cwebp may change the colours of fully transparent pixels, such as the white
  // one with alpha 0 here.
  ASSERT_EQ(0, Shell("cwebp -quiet -exact a.pam -o a.webp && dwebp a.webp -pam -o b.pam"));
  bool alpha = false;
  auto theirs = ReadPam("b.pam", &alpha);
  ASSERT_NE(nullptr, theirs);
  EXPECT_TRUE(alpha);
  auto ours = QorWebp::DecodePixels(Path("a.webp").c_str());
  ASSERT_NE(nullptr, ours);
  // The colours must come out as stored, not blended with the alpha that is dropped.
  ExpectSame(*theirs, *ours);
}

TEST_F(WebpTest, FailuresGiveNothing) {
  // Both RIFF tags are in place but the data after them is not a picture, so a check of the header
  // alone would not be enough to refuse it.
  const char junk[] = "RIFF\x10\0\0\0WEBPVP8 garbage";
  EXPECT_EQ(nullptr, QorWebp::DecodePixels(junk, sizeof junk));
  EXPECT_EQ(nullptr, QorWebp::DecodePixels("plain", 5));
  // The cast gives the null pointer the type that picks the overload for encoded data.
  EXPECT_EQ(nullptr, QorWebp::DecodePixels(static_cast<const char*>(nullptr), 5));
  EXPECT_EQ(nullptr, QorWebp::DecodePixels(junk, 0));
  EXPECT_EQ(nullptr, QorWebp::DecodePixels(""));
  EXPECT_EQ(nullptr, QorWebp::DecodePixels(static_cast<const char*>(nullptr)));
  EXPECT_EQ(nullptr, QorWebp::DecodePixels(Path("missing.webp").c_str()));
  Write("junk.webp", "not webp");
  EXPECT_EQ(nullptr, QorWebp::DecodePixels(Path("junk.webp").c_str()));

  gdi::Bitmap b = Gradient(4, 4);
  gdi::Bitmap empty(0, 0);
  // Neither value is a usable result. They show that a failed Encode overwrites its outputs with
  // null and 0.
  char* data = reinterpret_cast<char*>(1);
  int size = 7;
  EXPECT_FALSE(QorWebp::Encode(&empty, data, size));
  EXPECT_EQ(nullptr, data);
  EXPECT_EQ(0, size);
  gdi::Bitmap huge(17000, 1);  // beyond WebP's 16383 pixels
  EXPECT_FALSE(QorWebp::Encode(&huge, data, size));
  EXPECT_FALSE(QorWebp::Encode(&b, ""));
  EXPECT_FALSE(QorWebp::Encode(&b, static_cast<const char*>(nullptr)));
  EXPECT_FALSE(QorWebp::Encode(&b, Path("no/folder/x.webp").c_str()));
  // Freeing null is allowed, so callers may free the result of a failed Encode.
  QorWebp::Free(nullptr);
}
