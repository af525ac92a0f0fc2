// Bitmaps from files and from the resource registry (platform/win/resource.h).
// A 1-bit file or resource loads as a monochrome bitmap (each palette colour
// nearer white than black becomes a 1 bit), every other depth as a 32-bit
// bitmap. A file that does not decode gives null with ERROR_BAD_FORMAT, and
// its reason goes to the debug output.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "qor_platform_export.h"

namespace gdi {

constexpr UINT IMAGE_BITMAP = 0, IMAGE_ICON = 1, IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000, LR_MONOCHROME = 0x0001, LR_LOADFROMFILE = 0x0010,
               LR_CREATEDIBSECTION = 0x2000, LR_DEFAULTSIZE = 0x0040;

// Bitmap files are read up to this size.
constexpr uint64_t kMaxBitmapFileSize = uint64_t{128} << 20;

// IMAGE_BITMAP only. With LR_LOADFROMFILE `name` is a file name (GBK, either
// separator), otherwise a bitmap resource of `module`. A cx or cy other than
// 0 stretches the bitmap to that width or height (nearest pixel);
// LR_MONOCHROME makes it monochrome.
QOR_PLATFORM_API HGDIOBJ LoadImage(win::HINSTANCE module, const char* name, UINT type, int cx, int cy,
                                   UINT flags);
// The module's bitmap resource `name` (a MAKEINTRESOURCE number or a text).
QOR_PLATFORM_API HBITMAP LoadBitmap(win::HINSTANCE module, const char* name);
// The same with a MAKEINTRESOURCEW number or a UTF-16 text; a text without a
// GBK form names no resource.
QOR_PLATFORM_API HBITMAP LoadBitmapW(win::HINSTANCE module, const char16_t* name);

}  // namespace gdi
