// WebP data of arbitrary bytes decoded into bitmaps, and each bitmap encoded again.
#include <cstdint>
#include <cstdlib>

#include "base/storage/qor_webp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bitmap =
      qor_base::QorWebp::DecodePixels(reinterpret_cast<const char*>(data), static_cast<int>(size));
  if (!bitmap) return 0;
  // Widened before multiplying, so a large stride times height cannot overflow int.
  if (bitmap->size() != static_cast<size_t>(bitmap->stride()) * bitmap->height()) abort();
  // Pixels take four bytes each, and the fourth must be 0 in all of them.
  for (int y = 0; y < bitmap->height(); ++y)
    for (int x = 0; x < bitmap->width(); ++x)
      if (bitmap->row(y)[x * 4 + 3] != 0) abort();
  // Only bitmaps of up to 4096 pixels are encoded, which bounds the time one input takes.
  if (bitmap->width() * bitmap->height() <= 64 * 64) {
    char* out = nullptr;
    int n = 0;
    if (qor_base::QorWebp::Encode(bitmap.get(), out, n)) qor_base::QorWebp::Free(out);
  }
  return 0;
}
