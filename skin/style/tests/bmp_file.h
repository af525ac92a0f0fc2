// Bitmap files made in memory for the tests that load images: a
// BITMAPFILEHEADER, a BITMAPINFOHEADER and bottom-up rows, as the loaders
// read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace skin_test {

// A bitmap file of width x height; bits 1 stores pixel(x, y) as 0 (black) or
// 1 (white), bits 24 stores it as 0x00RRGGBB.
inline std::string BmpFile(int width, int height, int bits,
                           const std::function<uint32_t(int, int)>& pixel) {
  const int row = bits == 1 ? (width + 31) / 32 * 4 : (width * 3 + 3) / 4 * 4;
  const uint32_t offset = bits == 1 ? 62 : 54;
  const uint32_t size = offset + static_cast<uint32_t>(row * height);
  std::string f(size, '\0');
  auto put = [&f](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  f[0] = 'B', f[1] = 'M';
  put(2, size, 4);
  put(10, offset, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, static_cast<uint32_t>(bits), 2);
  if (bits == 1) put(58, 0x00FFFFFF, 4);  // palette: 0 black, 1 white
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t line = offset + static_cast<size_t>((height - 1 - y) * row);
      const uint32_t v = pixel(x, y);
      if (bits == 1) {
        if (v) f[line + static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
      } else {
        put(line + static_cast<size_t>(x * 3), v, 3);
      }
    }
  return f;
}

}  // namespace skin_test
