// PNG files of gdi::Bitmap pixels through libpng: written as 8-bit RGB,
// read from any PNG libpng reads (alpha dropped, palettes and grey
// expanded). Reading refuses images above gdi::kMaxBitmapPixels before it
// allocates them. False with a reason on failure.
#pragma once

#include <string>
#include <string_view>

#include "platform/gdi/bitmap.h"
#include "qor_platform_export.h"

namespace qor_platform {

QOR_PLATFORM_API bool EncodePng(const gdi::Bitmap& pixels, std::string* png, std::string* error);
QOR_PLATFORM_API bool DecodePng(std::string_view png, gdi::Bitmap* pixels, std::string* error);

// The same through the file layer (`name` is a system name: GBK, either
// separator); writing replaces the file whole.
QOR_PLATFORM_API bool WritePngFile(const gdi::Bitmap& pixels, std::string_view name, std::string* error);
QOR_PLATFORM_API bool ReadPngFile(std::string_view name, gdi::Bitmap* pixels, std::string* error);

}  // namespace qor_platform
