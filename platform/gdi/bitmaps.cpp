/*
 * Creates bitmap objects behind handles and moves their pixels in and out, as raw rows or as
 * gdi::Bitmap images. Both creating calls pass through NewBitmap, which settles the size rules
 * before it allocates, and bits from the caller enter through Store. A zero side yields the stock
 * bitmap, which no call here writes to.
 */
#include "platform/gdi/bitmaps.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/raster_internal.h"
#include "platform/win/last_error.h"

namespace gdi {

using namespace detail;

namespace {

// Expects sizes already known not to be negative. 8192 x 8192 is exactly the 67108864 pixels
// allowed; 8193 x 8192 fails although each side fits.
bool SizeAllowed(int width, int height) {
  return width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
         int64_t{width} * int64_t{height} <= kMaxBitmapPixels;
}

HBITMAP NewBitmap(int width, int height, bool mono) {
  if (width < 0 || height < 0) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Tested after the negative sizes, so -1 x 0 is an error and does not give the stock bitmap.
  if (width == 0 || height == 0) return StockBitmap();
  if (!SizeAllowed(width, height)) {
    win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return AddBitmap(std::make_shared<BitmapObject>(width, height, mono));
}

size_t ByteCount(const BitmapObject& b) {
  return static_cast<size_t>(b.WidthBytes()) * static_cast<size_t>(b.height);
}

uint8_t* Bytes(BitmapObject& b) { return b.mono ? b.mono_bits.data() : b.color.bits(); }

// Stores bytes into the rows, clearing the fourth byte of colour pixels.
size_t Store(BitmapObject& b, const void* bits, size_t size) {
  // A short size leaves the later bytes as they were. It may end inside a pixel: of 6 colour bytes
  // only byte 3 is cleared.
  size_t n = std::min(size, ByteCount(b));
  if (n == 0) return 0;
  uint8_t* out = Bytes(b);
  std::memcpy(out, bits, n);
  if (!b.mono)
    for (size_t i = 3; i < n; i += 4) out[i] = 0;
  return n;
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  if (planes != 1 || (bits_per_pixel != 1 && bits_per_pixel != 32)) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP h = NewBitmap(width, height, bits_per_pixel == 1);
  // No size comes with bits, so they must cover the full ByteCount.
  if (h && bits && h != StockBitmap()) {
    auto b = FindBitmap(h);
    Store(*b, bits, ByteCount(*b));
  }
  return h;
}

HBITMAP CreateCompatibleBitmap(HDC dc_handle, int width, int height) {
  auto dc = FindDc(dc_handle);
  if (!dc) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return nullptr;
  }
  bool mono = dc->kind == DcObject::Kind::kMemory && dc->mono();
  return NewBitmap(width, height, mono);
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits) {
  auto b = FindBitmap(bitmap);
  if (!b || !bits || size <= 0) {
    win::SetLastError(b ? win::ERROR_INVALID_PARAMETER : win::ERROR_INVALID_HANDLE);
    return 0;
  }
  size_t n = std::min(static_cast<size_t>(size), ByteCount(*b));
  if (n) std::memcpy(bits, Bytes(*b), n);
  return static_cast<LONG>(n);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
  auto b = FindBitmap(bitmap);
  // A size of 0 passes this test and returns 0 without setting an error, unlike in GetBitmapBits.
  if (!b || !bits || b->stock) {
    win::SetLastError(b ? win::ERROR_INVALID_PARAMETER : win::ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<LONG>(Store(*b, bits, size));
}

}  // namespace gdi

namespace qor_platform {

using namespace gdi::detail;

gdi::HBITMAP CreateBitmapFromPixels(const gdi::Bitmap& pixels) {
  // Needed because CreateBitmap answers a zero side with the stock bitmap, not with null.
  if (pixels.empty()) return nullptr;
  gdi::HBITMAP h = gdi::CreateBitmap(pixels.width(), pixels.height(), 1, 32, pixels.bits());
  return h;
}

bool CopyBitmapPixels(gdi::HBITMAP bitmap, gdi::Bitmap* out) {
  auto b = FindBitmap(bitmap);
  if (!b || !out) return false;
  gdi::Bitmap copy(b->width, b->height);
  Surface s = SurfaceOf(*b);
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) copy.SetPixel(x, y, s.Get(x, y) & 0x00FFFFFF);
  *out = std::move(copy);
  return true;
}

}  // namespace qor_platform
