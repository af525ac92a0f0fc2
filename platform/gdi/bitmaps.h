// Bitmaps: 32-bit colour bitmaps (stored as gdi::Bitmap pixels, 0x00RRGGBB
// words, the fourth byte always 0) and 1-bit monochrome ones (rows of whole
// 16-bit words, the leftmost pixel in the top bit, 1 white), made blank or
// from bits, read and written whole, and exchanged with gdi::Bitmap.
//
// A side may be at most kMaxBitmapSide and a bitmap at most kMaxBitmapPixels
// pixels; larger requests fail with ERROR_NOT_ENOUGH_MEMORY and allocate
// nothing. New bitmaps are black. Handles are owned by the caller until
// DeleteObject.
#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_types.h"
#include "qor_platform_export.h"

namespace gdi {

constexpr int kMaxBitmapSide = 32767;
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 26;

// planes must be 1 and bits_per_pixel 1 or 32; `bits` (may be null) holds
// rows top to bottom, each padded to a whole number of 16-bit words as
// GetBitmapBits gives them. A width or height of 0 gives the stock 1 x 1
// monochrome bitmap.
QOR_PLATFORM_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel,
                                      const void* bits);
// A bitmap of the format of what `dc` draws on: monochrome for a memory DC
// that holds a monochrome bitmap (a new memory DC does), 32-bit otherwise.
QOR_PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Copies up to `size` bytes of the rows (bmWidthBytes each, top to bottom);
// returns the bytes copied, 0 on failure.
QOR_PLATFORM_API LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits);
// Sets up to `size` bytes of the rows; the fourth byte of each 32-bit pixel
// is stored as 0. Returns the bytes used.
QOR_PLATFORM_API LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);

}  // namespace gdi

namespace qor_platform {

// A new 32-bit bitmap holding a copy of `pixels`; null when it is empty or
// too large.
QOR_PLATFORM_API gdi::HBITMAP CreateBitmapFromPixels(const gdi::Bitmap& pixels);
// A 32-bit copy of a bitmap's pixels (a monochrome bitmap as black and
// white); false for a stale handle.
QOR_PLATFORM_API bool CopyBitmapPixels(gdi::HBITMAP bitmap, gdi::Bitmap* out);

}  // namespace qor_platform
