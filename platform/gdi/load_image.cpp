/*
 * Turns the bytes of a bitmap file or a bitmap resource into a bitmap handle. The public functions
 * check their arguments and choose the source; both ways meet in Decoded, which either reports the
 * decoder's error or passes the pixels through FromImage and then Resize. Resize uses up the
 * handle it is given, so the caller ends with a single bitmap to delete.
 */
#include "platform/gdi/load_image.h"

#include <string>

#include "platform/file/read_whole_file.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/bmp.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/raster_internal.h"
#include "platform/text/code_page.h"
#include "platform/win/debug_output.h"
#include "platform/win/last_error.h"
#include "platform/win/resource.h"

namespace gdi {

using namespace detail;

namespace {

// Writes through a Surface, so one loop serves both formats. The result is null when the handle
// table takes no more.
HBITMAP FromImage(const qor_platform::BmpImage& image, bool mono) {
  const Bitmap& px = image.pixels;
  auto b = std::make_shared<BitmapObject>(px.width(), px.height(), mono);
  Surface s = SurfaceOf(*b);
  for (int y = 0; y < px.height(); ++y)
    for (int x = 0; x < px.width(); ++x) {
      uint32_t v = px.GetPixel(x, y) & 0x00FFFFFF;
      s.Set(x, y, mono ? DeviceColor(true, PixelToColorRef(v)) : v);
    }
  return AddBitmap(b);
}

// The bitmap stretched to cx x cy (0 keeps a side), or itself.
HBITMAP Resize(HBITMAP bitmap, int cx, int cy) {
  // The handle must be live, since the record is used unchecked; Decoded calls this only with a
  // handle that is not null.
  auto b = FindBitmap(bitmap);
  // Each side is settled alone and proportions are not kept: 64 x 32 with cx 128 and cy 0 becomes
  // 128 x 32.
  int w = cx ? cx : b->width, h = cy ? cy : b->height;
  if (w == b->width && h == b->height) return bitmap;
  HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
  SelectObject(src, bitmap);
  // The bitmap must already be selected into src here, because the new bitmap takes its format
  // from what the DC holds; a monochrome one stays monochrome.
  HBITMAP out = CreateCompatibleBitmap(src, w, h);
  if (out) {
    SelectObject(dst, out);
    SetStretchBltMode(dst, COLORONCOLOR);
    StretchBlt(dst, 0, 0, w, h, src, 0, 0, b->width, b->height, SRCCOPY);
  }
  // The DCs go first: DeleteObject refuses a bitmap that is still selected. This also frees `out`
  // for the caller to select elsewhere. If `out` is null, the same cleanup runs and null is
  // returned.
  DeleteDC(src);
  DeleteDC(dst);
  DeleteObject(bitmap);
  return out;
}

// `what` only names the source in the debug message: the file name, or a fixed text for resources.
HBITMAP Decoded(bool ok, const qor_platform::BmpImage& image, const std::string& error, const char* what,
                int cx, int cy, UINT flags) {
  if (!ok) {
    win::OutputDebugString(std::string("LoadImage: ") + what + ": " + error + "\n");
    win::SetLastError(win::ERROR_BAD_FORMAT);
    return nullptr;
  }
  HBITMAP b = FromImage(image, image.bits_per_pixel == 1 || (flags & LR_MONOCHROME));
  return b ? Resize(b, cx, cy) : nullptr;
}

HBITMAP FromResource(win::HINSTANCE module, const char* name, int cx, int cy, UINT flags) {
  win::HRSRC r = win::FindResource(module, name, win::RT_BITMAP());
  if (!r) return nullptr;
  const char* data = static_cast<const char*>(win::LockResource(win::LoadResource(module, r)));
  qor_platform::BmpImage image;
  std::string error;
  // A bitmap resource is stored without the file header that a bitmap file begins with, hence
  // DecodeDib here and DecodeBmp in LoadImage.
  bool ok =
      qor_platform::DecodeDib(std::string_view(data, win::SizeofResource(module, r)), &image, &error);
  return Decoded(ok, image, error, "a bitmap resource", cx, cy, flags);
}

}  // namespace

HGDIOBJ LoadImage(win::HINSTANCE module, const char* name, UINT type, int cx, int cy, UINT flags) {
  // Negative sides are refused here because Resize treats only 0 specially.
  if (type != IMAGE_BITMAP || !name || cx < 0 || cy < 0) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!(flags & LR_LOADFROMFILE)) return FromResource(module, name, cx, cy, flags);
  std::string bytes;
  if (!qor_platform::ReadWholeFile(name, &bytes, kMaxBitmapFileSize)) return nullptr;
  qor_platform::BmpImage image;
  std::string error;
  bool ok = qor_platform::DecodeBmp(bytes, &image, &error);
  return Decoded(ok, image, error, name, cx, cy, flags);
}

HBITMAP LoadBitmap(win::HINSTANCE module, const char* name) {
  if (!name) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return FromResource(module, name, 0, 0, 0);
}

HBITMAP LoadBitmapW(win::HINSTANCE module, const char16_t* name) {
  if (!name) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Must come before the text is read: a resource number travels in the pointer itself and points
  // at nothing.
  if (win::IS_INTRESOURCE(name))
    return FromResource(module, win::MAKEINTRESOURCE(reinterpret_cast<uintptr_t>(name)), 0, 0, 0);
  std::u16string_view text(name);
  std::string gbk = qor_platform::Utf16ToGbk(text);
  // Registered names are GBK: one that does not convert back matches none.
  if (qor_platform::GbkToUtf16(gbk) != text) {
    win::SetLastError(win::ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return FromResource(module, gbk.c_str(), 0, 0, 0);
}

}  // namespace gdi
