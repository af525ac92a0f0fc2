/*
 * Checks that bitmap files, PNG files and bitmap resources give the pixels they should, by turning
 * surfaces into plain RGB bytes and comparing strings. A Python script writes sample images into
 * the scratch directory with their pixels in ".rgb" files beside them, so it has to run before a
 * test reads its output. Rgb puts a decoded surface into the same byte order. SmallBmp builds a
 * tiny valid file in memory; the failure cases patch its header fields, and the resource test
 * reuses it without its file header.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "canvas.h"
#include "platform/testing/scratch_test.h"

namespace {

using namespace gditest;

// A file that cannot be opened gives an empty string, so it shows up as a failed decode or
// comparison in the caller.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The stream closes when the function returns, so the bytes are written out before the caller
// opens the file by name.
void Spill(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// The tests run it with the directory alone to get the sample files, and with a PNG's path added
// to get that PNG's pixels in a ".rgb" file.
const std::string kScript = std::string(QOR_SOURCE_DIR) + "/platform/gdi/tests/make_bitmaps.py";

// The pixels as three bytes each, as the ".rgb" files hold them.
std::string Rgb(const gdi::Bitmap& b) {
  std::string out;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      // A pixel word is 0x00RRGGBB, so these shifts emit red, green, blue. The top byte is dropped
      // and takes no part in comparisons.
      uint32_t p = b.GetPixel(x, y);
      out += static_cast<char>((p >> 16) & 0xFF);
      out += static_cast<char>((p >> 8) & 0xFF);
      out += static_cast<char>(p & 0xFF);
    }
  return out;
}

class GdiFiles : public qor_test::ScratchTest {};

TEST_F(GdiFiles, BitmapsOfEveryDepthFromPilAndImageMagickReadBackAsPilSeesThem) {
  ASSERT_EQ(Shell("/usr/bin/python3 " + kScript + " " + dir_), 0);
  struct Case {
    const char* name;
    int bits;
  };
  const Case cases[] = {{"pil_1.bmp", 1},   {"pil_8.bmp", 8},  {"pil_grey.bmp", 8}, {"pil_24.bmp", 24},
                        {"pil_32.bmp", 32}, {"im_1.bmp", 1},   {"im_4.bmp", 4},     {"im_8.bmp", 8},
                        {"im_16.bmp", 16},  {"im_24.bmp", 24}, {"im_32.bmp", 32}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string file = Slurp(dir_ + "/" + k.name);
    qor_platform::BmpImage image;
    std::string error;
    ASSERT_TRUE(qor_platform::DecodeBmp(file, &image, &error)) << error;
    EXPECT_EQ(image.bits_per_pixel, k.bits);
    // The samples are 13 x 7. The odd width makes rows end in padding at most depths: at 24 bits a
    // row is 39 bytes of pixels stored in 40.
    EXPECT_EQ(image.pixels.width(), 13);
    EXPECT_EQ(image.pixels.height(), 7);
    std::string want = Slurp(dir_ + "/" + k.name + ".rgb"), got = Rgb(image.pixels);
    if (k.bits == 16) {
      // PIL cuts 5 and 6-bit channels to 8 bits by truncating; GDI repeats
      // their top bits below them, one more at most.
      ASSERT_EQ(got.size(), want.size());
      // The casts matter where char is signed: 0x7F against 0x80 would otherwise differ by 255
      // instead of 1. As an example of the tolerance, 5-bit 16 is 131.6 on the 8-bit scale, cut to
      // 131, while repeating bits gives 128 + 4 = 132.
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_LE(std::abs(static_cast<uint8_t>(got[i]) - static_cast<uint8_t>(want[i])), 1) << i;
    } else {
      EXPECT_EQ(got, want);
    }
    // Through LoadImage: 1-bit files become monochrome bitmaps.
    HBITMAP b = static_cast<HBITMAP>(
        LoadImage(nullptr, (dir_ + "/" + k.name).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(b, nullptr);
    BITMAP bm{};
    GetObject(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, k.bits == 1 ? 1 : 32);
    // The size given here does not matter, because the copy takes on the size of the source
    // bitmap.
    gdi::Bitmap loaded(0, 0);
    qor_platform::CopyBitmapPixels(b, &loaded);
    EXPECT_EQ(Rgb(loaded), Rgb(image.pixels));
    DeleteObject(b);
  }
  // The same rows stored top-down (a negative height) read the same.
  std::string file = Slurp(dir_ + "/pil_24.bmp");
  std::string flipped = file;
  // Bytes 10 to 13 of the file header say where the pixel rows begin.
  uint32_t offset = qor_platform::LoadLE32(&file[10]);
  // Rows are padded to a multiple of four bytes: 13 * 3 = 39 becomes 40.
  size_t stride = (13 * 3 + 3) / 4 * 4;
  // Row 0 takes row 6, row 1 takes row 5 and so on. The source is the untouched copy in file,
  // since reversing within one string would overwrite rows still to be read.
  for (int row = 0; row < 7; ++row)
    flipped.replace(offset + row * stride, stride, file, offset + (6 - row) * stride, stride);
  // The height field sits at byte 22. Its sign gives the row order, so reversed rows with a height
  // of -7 describe the same picture.
  qor_platform::StoreLE32(&flipped[22], static_cast<uint32_t>(-7));
  qor_platform::BmpImage top_down;
  ASSERT_TRUE(qor_platform::DecodeBmp(flipped, &top_down, nullptr));
  EXPECT_EQ(Rgb(top_down.pixels), Slurp(dir_ + "/pil_24.bmp.rgb"));
  // Stretched on loading.
  HBITMAP wide = static_cast<HBITMAP>(
      LoadImage(nullptr, (dir_ + "/pil_24.bmp").c_str(), IMAGE_BITMAP, 26, 0, LR_LOADFROMFILE));
  BITMAP bm{};
  GetObject(wide, sizeof bm, &bm);
  // The width asked for doubles the 13 columns, while the height passed as 0 keeps the file's own
  // 7 rows.
  EXPECT_EQ(bm.bmWidth, 26);
  EXPECT_EQ(bm.bmHeight, 7);
  DeleteObject(wide);
}

// A valid 3 x 2 file of 8 bits a pixel with a 2-colour palette.
std::string SmallBmp() {
  // File header 14, info header 40, two palette entries of 4 bytes, and two rows of 3 pixels
  // padded to 4, 70 bytes in all. The zero fill also sets the fields not stored below, such as
  // compression at byte 30, where 0 means none.
  std::string b(14 + 40 + 8 + 8, '\0');
  b[0] = 'B';
  b[1] = 'M';
  qor_platform::StoreLE32(&b[2], static_cast<uint32_t>(b.size()));
  qor_platform::StoreLE32(&b[10], 14 + 40 + 8);
  qor_platform::StoreLE32(&b[14], 40);
  qor_platform::StoreLE32(&b[18], 3);
  // A positive height means the rows are stored bottom first, so the first row in the file is y =
  // 1.
  qor_platform::StoreLE32(&b[22], 2);
  qor_platform::StoreLE16(&b[26], 1);
  qor_platform::StoreLE16(&b[28], 8);
  qor_platform::StoreLE32(&b[46], 2);             // colours used
  qor_platform::StoreLE32(&b[54], 0x00FF0000);    // palette 0: red (blue, green, red, 0)
  qor_platform::StoreLE32(&b[58], 0x0000FF00);    // palette 1: green
  const char rows[8] = {0, 1, 5, 0, 1, 1, 0, 0};  // bottom row, then top row; 5 is off the palette
  b.replace(62, 8, rows, 8);
  return b;
}

TEST_F(GdiFiles, LyingBitmapFilesFailClearly) {
  qor_platform::BmpImage image;
  std::string error;
  // The unpatched file has to decode first; otherwise the failures below would prove nothing about
  // the field they change.
  ASSERT_TRUE(qor_platform::DecodeBmp(SmallBmp(), &image, &error)) << error;
  EXPECT_EQ(image.pixels.GetPixel(0, 1), 0x00FF0000u);
  EXPECT_EQ(image.pixels.GetPixel(1, 1), 0x0000FF00u);
  EXPECT_EQ(image.pixels.GetPixel(2, 1), 0u) << "an index beyond the palette is black";
  // One header field to overwrite: its byte offset, its new value, and a piece of the message the
  // decoder must give. The values are picked to reach separate checks: 257 colours is more than an
  // 8-bit index can address, while 200 is a permitted count whose 800 bytes do not fit in a
  // 70-byte file.
  struct Case {
    const char* what;
    size_t at;
    int width;  // 2 or 4 bytes
    uint32_t value;
    const char* reason;
  };
  // clang-format off
  const Case cases[] = {
      {"magic",             0,  2, 0x4D43,     "not a bitmap file"},
      {"header size",       14, 4, 99,         "header size"},
      {"huge width",        18, 4, 0x7FFFFFFF, "pixels"},
      {"zero height",       22, 4, 0,          "pixels"},
      {"most negative height", 22, 4, 0x80000000u, "pixels"},
      {"width x height",    18, 4, 30000,      "pixels"},
      {"planes",            26, 2, 2,          "planes"},
      {"bits",              28, 2, 7,          "bits a pixel"},
      {"compression RLE8",  30, 4, 1,          "compression"},
      {"bitfields at 8 bits", 30, 4, 3,        "compression"},
      {"palette too large", 46, 4, 257,        "palette of 257"},
      {"palette past the end", 46, 4, 200,     "palette is cut short"},
      {"offset past the end", 10, 4, 0xFFFFFFF0u, "cut short"},
      {"offset inside the headers", 10, 4, 20, "inside its headers"},
      {"offset zero",       10, 4, 0,          "inside its headers"},
  };
  // clang-format on
  for (const Case& k : cases) {
    // Each case starts from a fresh copy, so exactly one field is wrong.
    std::string b = SmallBmp();
    if (k.width == 2)
      qor_platform::StoreLE16(&b[k.at], static_cast<uint16_t>(k.value));
    else
      qor_platform::StoreLE32(&b[k.at], k.value);
    // Without this, a message left by the case before could satisfy the search below.
    error.clear();
    EXPECT_FALSE(qor_platform::DecodeBmp(b, &image, &error)) << k.what;
    EXPECT_NE(error.find(k.reason), std::string::npos) << k.what << ": " << error;
  }
  // Every cut of the file fails, none reads past it.
  std::string whole = SmallBmp();
  for (size_t n = 0; n < whole.size(); ++n)
    EXPECT_FALSE(qor_platform::DecodeBmp(std::string_view(whole.data(), n), &image, &error)) << n;
  // 16 bits in 5-5-5: channels widen by repeating their top bits.
  std::string sixteen = SmallBmp();
  // At 16 bits there is no palette, so the colour count goes to 0 and the pixels start at byte 54.
  // Three pixels take 6 bytes, padded to 8, and two such rows fill the 70 bytes exactly.
  qor_platform::StoreLE16(&sixteen[28], 16);
  qor_platform::StoreLE32(&sixteen[46], 0);
  qor_platform::StoreLE32(&sixteen[10], 14 + 40);
  qor_platform::StoreLE16(&sixteen[54], (31 << 10) | (16 << 5) | 1);
  ASSERT_TRUE(qor_platform::DecodeBmp(sixteen, &image, &error)) << error;
  // Red 31 widens to 255, green 16 to 16 * 8 + 16 / 4 = 132 (0x84), and blue 1 to 8.
  EXPECT_EQ(image.pixels.GetPixel(0, 1), 0x00FF8408u);
  // 16 and 32 bits with empty masks.
  std::string fields = SmallBmp();
  qor_platform::StoreLE16(&fields[28], 32);
  qor_platform::StoreLE32(&fields[30], 3);
  EXPECT_FALSE(qor_platform::DecodeBmp(fields, &image, &error));
  // LoadImage names the failure.
  Spill(dir_ + "/bad.bmp", "BM nonsense");
  // Cleared so that the code checked below must have been set by this call.
  win::SetLastError(0);
  EXPECT_EQ(LoadImage(nullptr, (dir_ + "/bad.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
            nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_BAD_FORMAT);
  EXPECT_EQ(LoadImage(nullptr, (dir_ + "/missing.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
            nullptr);
}

TEST_F(GdiFiles, PilReadsOurPngsBackEqualToTheSurface) {
  gdi::Bitmap px(17, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 17; ++x)
      px.SetPixel(x, y, static_cast<uint32_t>(x * 15 << 16 | y * 50 << 8 | (x + y) * 7));
  std::string png = dir_ + "/out.png";
  std::string error;
  ASSERT_TRUE(qor_platform::WritePngFile(px, png, &error)) << error;
  ASSERT_EQ(Shell("/usr/bin/python3 " + kScript + " " + dir_ + " " + png), 0);
  // PIL judges the writer before our own reader does, since a mistake shared by writer and reader
  // would cancel out in a round trip.
  EXPECT_EQ(Slurp(png + ".rgb"), Rgb(px));
  gdi::Bitmap back(0, 0);
  ASSERT_TRUE(qor_platform::ReadPngFile(png, &back, &error)) << error;
  EXPECT_EQ(Rgb(back), Rgb(px));
  // A PNG of PIL's own (palette, grey or colour) decodes as PIL sees it.
  ASSERT_EQ(Shell("/usr/bin/python3 " + kScript + " " + dir_), 0);
  ASSERT_TRUE(qor_platform::ReadPngFile(dir_ + "/source.png", &back, &error)) << error;
  ASSERT_EQ(Shell("/usr/bin/python3 " + kScript + " " + dir_ + " " + dir_ + "/source.png"), 0);
  EXPECT_EQ(Rgb(back), Slurp(dir_ + "/source.png.rgb"));
  // The signature is correct, so the decoder has to reject what follows it.
  EXPECT_FALSE(qor_platform::DecodePng("\x89PNG\r\n\x1a\n broken", &back, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(GdiFiles, BitmapResourcesComeFromTheModuleRegistry) {
  // A bitmap resource holds the file's contents without the 14-byte file header.
  std::string dib = SmallBmp().substr(14);
  int module_tag = 0;
  // The address of a local variable serves as a module handle that differs from null.
  win::HMODULE module = &module_tag;
  ASSERT_TRUE(qor_platform::AddResource(module, win::RT_BITMAP(), win::MAKEINTRESOURCE(311), dib));
  // A second resource with the same module, type and name is refused.
  EXPECT_FALSE(qor_platform::AddResource(module, win::RT_BITMAP(), win::MAKEINTRESOURCE(311), dib));
  ASSERT_TRUE(qor_platform::AddResource(module, win::RT_DIALOG(), "STYLEDLG", "template"));
  HBITMAP b = LoadBitmap(module, win::MAKEINTRESOURCE(311));
  ASSERT_NE(b, nullptr);
  gdi::Bitmap px(0, 0);
  qor_platform::CopyBitmapPixels(b, &px);
  // The bottom row starts with index 0 (red) and the top row with index 1 (green), which also
  // shows that the rows are not upside down.
  EXPECT_EQ(px.GetPixel(0, 1), 0x00FF0000u);
  EXPECT_EQ(px.GetPixel(0, 0), 0x0000FF00u);
  DeleteObject(b);
  EXPECT_EQ(LoadBitmap(module, win::MAKEINTRESOURCE(312)), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(LoadBitmap(nullptr, win::MAKEINTRESOURCE(311)), nullptr) << "another module's";
  // The UTF-16 form finds numbers and names alike; a name with no GBK form
  // finds nothing, not the resource its replacement characters would name.
  ASSERT_TRUE(qor_platform::AddResource(module, win::RT_BITMAP(), "图?", dib));
  for (const char16_t* name : {win::MAKEINTRESOURCEW(311), static_cast<const char16_t*>(u"图?")}) {
    HBITMAP w = LoadBitmapW(module, name);
    EXPECT_NE(w, nullptr);
    DeleteObject(w);
  }
  EXPECT_EQ(LoadBitmapW(module, u"图\U0001F600"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(LoadBitmapW(module, nullptr), nullptr);
  // Registered in capitals and looked up in small letters: names match without regard to case.
  win::HRSRC dialog = win::FindResource(module, "styledlg", win::RT_DIALOG());
  ASSERT_NE(dialog, nullptr);
  // The size counts the 8 characters and no terminator, so the string below is built with an
  // explicit length.
  EXPECT_EQ(win::SizeofResource(module, dialog), 8u);
  EXPECT_EQ(
      std::string(static_cast<const char*>(win::LockResource(win::LoadResource(module, dialog))), 8),
      "template");
}

}  // namespace
