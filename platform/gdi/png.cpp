/*
 * Converts gdi::Bitmap pixels to PNG bytes and back through libpng's png_image interface, and
 * moves those bytes to and from disk. The file functions wrap the in-memory ones, so the pixel
 * format rules sit in the encoder and decoder. An output argument is assigned only after every
 * step has worked; a failure leaves it as it was and puts a reason in error unless that is null.
 */
#include "platform/gdi/png.h"

#include <png.h>

#include <vector>

#include "platform/file/file.h"
#include "platform/file/read_whole_file.h"
#include "platform/gdi/bitmaps.h"

namespace qor_platform {

namespace {

constexpr uint64_t kMaxPngFileSize = uint64_t{256} << 20;

bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

}  // namespace

bool EncodePng(const gdi::Bitmap& pixels, std::string* png, std::string* error) {
  if (pixels.empty()) return Fail(error, "an empty bitmap has no PNG form");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pixels.width());
  image.height = static_cast<png_uint_32>(pixels.height());
  image.format = PNG_FORMAT_BGR;
  // Bitmap bytes run blue, green, red, zero. The fourth is left out, which gives the tightly
  // packed rows libpng assumes for the row stride of 0 passed below.
  std::vector<uint8_t> bgr;
  bgr.reserve(static_cast<size_t>(pixels.width()) * 3 * static_cast<size_t>(pixels.height()));
  for (size_t i = 0; i < pixels.size(); i += 4)
    bgr.insert(bgr.end(), pixels.bits() + i, pixels.bits() + i + 3);
  // The first call only finds the size for the buffer; the second sets size to the bytes really
  // written, hence the resize.
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, bgr.data(), 0, nullptr))
    return Fail(error, image.message);
  std::string out(static_cast<size_t>(size), '\0');
  if (!png_image_write_to_memory(&image, &out[0], &size, 0, bgr.data(), 0, nullptr))
    return Fail(error, image.message);
  out.resize(static_cast<size_t>(size));
  *png = std::move(out);
  return true;
}

bool DecodePng(std::string_view png, gdi::Bitmap* pixels, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
    return Fail(error, image.message);
  // The sides are multiplied in 64 bits, since 70000 x 70000 is 4900000000 and would wrap in 32.
  // libpng still holds its read state here, so refusing has to free it.
  if (image.width < 1 || image.height < 1 ||
      image.width > static_cast<png_uint_32>(gdi::kMaxBitmapSide) ||
      image.height > static_cast<png_uint_32>(gdi::kMaxBitmapSide) ||
      uint64_t{image.width} * image.height > static_cast<uint64_t>(gdi::kMaxBitmapPixels)) {
    png_image_free(&image);
    return Fail(error, "a PNG of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                           " pixels");
  }
  image.format = PNG_FORMAT_BGRA;
  gdi::Bitmap out(static_cast<int>(image.width), static_cast<int>(image.height));
  // Transparent pixels come out over black.
  png_color black{0, 0, 0};
  if (!png_image_finish_read(&image, &black, out.bits(), out.stride(), nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    return Fail(error, why);
  }
  // libpng puts alpha in the fourth byte, which bitmap words keep 0.
  for (size_t i = 3; i < out.size(); i += 4) out.bits()[i] = 0;
  *pixels = std::move(out);
  return true;
}

bool WritePngFile(const gdi::Bitmap& pixels, std::string_view name, std::string* error) {
  std::string png;
  // Encoding comes before opening because CREATE_ALWAYS empties an existing file: a bitmap that
  // cannot be encoded leaves that file untouched.
  if (!EncodePng(pixels, &png, error)) return false;
  win::File f;
  if (!f.Open(name, win::GENERIC_WRITE, 0, win::CREATE_ALWAYS))
    return Fail(error, "cannot create the file");
  win::DWORD done = 0;
  if (!f.Write(png.data(), static_cast<win::DWORD>(png.size()), &done) || done != png.size())
    return Fail(error, "cannot write the file");
  return true;
}

bool ReadPngFile(std::string_view name, gdi::Bitmap* pixels, std::string* error) {
  std::string bytes;
  if (!ReadWholeFile(name, &bytes, kMaxPngFileSize)) return Fail(error, "cannot read the file");
  return DecodePng(bytes, pixels, error);
}

}  // namespace qor_platform
