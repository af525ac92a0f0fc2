/*
 * Decodes a BMP file or a bare DIB into a 32-bit image. DecodeBmp takes the pixel offset from the
 * file header, DecodeDib has none to give, and both end in Decode. There one cursor reads header,
 * masks and palette in that order, so its position afterwards is the earliest place the pixels may
 * start. Sizes and lengths are checked before the image is allocated, and the result is written
 * only on success.
 */
#include "platform/gdi/bmp.h"

#include <cstdint>
#include <vector>

#include "platform/bytes/little_endian.h"
#include "platform/gdi/bitmaps.h"

namespace qor_platform {

namespace {

constexpr uint32_t kBiRgb = 0, kBiBitfields = 3, kBiAlphaBitfields = 6;

// Returns false so that a caller can fail in one statement; error may be null.
bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

// One colour's bits within a pixel word. The mask 0x7C00 gives shift 10 and max 31.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m = 0) : mask(m) {
    // A zero mask has no set bit to stop the loop below; max stays 0 and Of then returns 0.
    if (!mask) return;
    while (!((mask >> shift) & 1)) ++shift;
    max = mask >> shift;
  }
  // The channel at 8 bits: its top 8 bits, or a narrower one's bits
  // repeated below themselves (5 bits abcde give abcdeabc).
  uint32_t Of(uint32_t v) const {
    if (!max) return 0;
    uint32_t c = (v & mask) >> shift;
    // Counts the bits up to the highest one in max. The bound of 32 comes first because a full
    // 32-bit mask would otherwise lead to a shift by 32.
    int bits = 0;
    while (bits < 32 && (max >> bits)) ++bits;
    if (bits >= 8) return (c >> (bits - 8)) & 0xFF;
    uint32_t out = 0;
    // For 5 bits pos runs 3, -2 and stops before -7: c = 21 gives 168 | 5 = 173. A single set bit
    // is repeated eight times to 255.
    for (int pos = 8 - bits; pos > -bits; pos -= bits) out |= pos >= 0 ? c << pos : c >> -pos;
    return out & 0xFF;
  }
};

// Decodes the DIB that starts at `header` inside `bytes`, its rows at
// `pixels` (0: right after the palette).
bool Decode(std::string_view bytes, size_t header, uint64_t pixels, BmpImage* out, std::string* error) {
  ByteCursor c(bytes.data(), bytes.size());
  uint32_t header_size;
  if (!c.Skip(header) || !c.U32(&header_size)) return Fail(error, "the bitmap header is cut short");
  int64_t width, height;
  uint16_t planes, bits;
  uint32_t compression = kBiRgb, colors_used = 0;
  std::vector<uint32_t> masks;
  size_t palette_entry = 4;
  // This header has unsigned 16-bit sizes, so its rows are never top-down, and its palette entries
  // take three bytes.
  if (header_size == 12) {
    uint16_t w, h;
    if (!c.U16(&w) || !c.U16(&h) || !c.U16(&planes) || !c.U16(&bits))
      return Fail(error, "the bitmap header is cut short");
    width = w;
    height = h;
    palette_entry = 3;
  } else if (header_size == 40 || header_size == 52 || header_size == 56 || header_size == 108 ||
             header_size == 124) {
    uint32_t w, h, ignored;
    if (!c.U32(&w) || !c.U32(&h) || !c.U16(&planes) || !c.U16(&bits) || !c.U32(&compression) ||
        !c.U32(&ignored) || !c.U32(&ignored) || !c.U32(&ignored) || !c.U32(&colors_used) ||
        !c.U32(&ignored))
      return Fail(error, "the bitmap header is cut short");
    // Read as signed, since a negative height marks rows stored top to bottom.
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    // Masks: inside the larger headers, after the 40-byte one.
    size_t mask_count = compression == kBiBitfields ? 3 : compression == kBiAlphaBitfields ? 4 : 0;
    // The larger headers hold mask fields whatever the compression, so they are read here to keep
    // the cursor in step.
    if (header_size > 40) mask_count = header_size == 52 ? 3 : 4;
    for (size_t i = 0; i < mask_count; ++i) {
      uint32_t m;
      if (!c.U32(&m)) return Fail(error, "the bitmap's colour masks are cut short");
      masks.push_back(m);
    }
    // Moves to the end of the header, where the palette begins: a 108-byte header has 108 - 40 -
    // 16 = 52 bytes left to skip.
    if (header_size > 40 && !c.Skip(header_size - 40 - 4 * mask_count))
      return Fail(error, "the bitmap header is cut short");
  } else {
    return Fail(error, "unknown bitmap header size " + std::to_string(header_size));
  }
  if (planes != 1) return Fail(error, "a bitmap of " + std::to_string(planes) + " planes");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Fail(error, "a bitmap of " + std::to_string(bits) + " bits a pixel");
  bool fields = compression == kBiBitfields || compression == kBiAlphaBitfields;
  if (compression != kBiRgb && !(fields && (bits == 16 || bits == 32)))
    return Fail(error, "bitmap compression " + std::to_string(compression) + " is not supported");
  bool top_down = height < 0;
  // Held in 64 bits, so even the lowest 32-bit height can be negated.
  if (top_down) height = -height;
  if (width < 1 || height < 1 || width > gdi::kMaxBitmapSide || height > gdi::kMaxBitmapSide ||
      width * height > gdi::kMaxBitmapPixels)
    return Fail(error,
                "a bitmap of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");

  // The palette.
  std::vector<uint32_t> palette;
  if (bits <= 8) {
    // A count of 0 stands for the full palette, 256 entries at 8 bits. Larger counts are refused
    // before the loop.
    uint64_t count = colors_used ? colors_used : (1u << bits);
    if (count > (1u << bits))
      return Fail(error, "a palette of " + std::to_string(count) + " colours for " +
                             std::to_string(bits) + " bits");
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* e;
      if (!c.Bytes(palette_entry, &e)) return Fail(error, "the bitmap's palette is cut short");
      // Entries are stored blue, green, red; a fourth byte is ignored.
      palette.push_back((uint32_t{e[2]} << 16) | (uint32_t{e[1]} << 8) | e[0]);
    }
  }
  size_t palette_end = bytes.size() - c.left();
  if (pixels == 0) pixels = palette_end;
  if (pixels < palette_end) return Fail(error, "the bitmap's pixels start inside its headers");
  // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, which gives 12 bytes.
  uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  uint64_t need = stride * static_cast<uint64_t>(height);
  // The first test keeps the unsigned subtraction in the second from wrapping.
  if (pixels > bytes.size() || bytes.size() - pixels < need)
    return Fail(error, "the bitmap's pixels are cut short: " + std::to_string(need) + " bytes needed");

  // Without masks, 16-bit pixels have 5 bits a channel. The 24-bit and palette cases do not use
  // these channels.
  Channel r(0x7C00), g(0x03E0), b(0x001F);
  if (bits == 32) {
    r = Channel(0x00FF0000);
    g = Channel(0x0000FF00);
    b = Channel(0x000000FF);
  }
  // Masks count only with BI_BITFIELDS; the larger headers carry them always.
  if (fields) {
    // A fourth mask may have been read, but only the three colours are used.
    if (masks.size() < 3 || !masks[0] || !masks[1] || !masks[2])
      return Fail(error, "the bitmap's colour masks are empty");
    r = Channel(masks[0]);
    g = Channel(masks[1]);
    b = Channel(masks[2]);
  }

  gdi::Bitmap image(static_cast<int>(width), static_cast<int>(height));
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data()) + pixels;
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* src = data + stride * static_cast<uint64_t>(row);
    // Bottom-up rows are turned over: with height 10, stored row 0 becomes y = 9.
    int y = static_cast<int>(top_down ? row : height - 1 - row);
    for (int64_t x = 0; x < width; ++x) {
      uint32_t v;
      switch (bits) {
        case 1:
        case 4:
        case 8: {
          uint64_t bit = static_cast<uint64_t>(x) * bits;
          // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte
          // 1, shift 0, its low half.
          uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
          // A palette may be shorter than the index range; an index past its end gives black.
          v = index < palette.size() ? palette[index] : 0;
          break;
        }
        case 16: {
          uint32_t p = LoadLE16(src + 2 * x);
          v = (r.Of(p) << 16) | (g.Of(p) << 8) | b.Of(p);
          break;
        }
        case 24:
          v = (uint32_t{src[3 * x + 2]} << 16) | (uint32_t{src[3 * x + 1]} << 8) | src[3 * x];
          break;
        default: {
          uint32_t p = LoadLE32(src + 4 * x);
          v = (r.Of(p) << 16) | (g.Of(p) << 8) | b.Of(p);
          break;
        }
      }
      image.SetPixel(static_cast<int>(x), y, v);
    }
  }
  out->pixels = std::move(image);
  out->bits_per_pixel = bits;
  return true;
}

}  // namespace

bool DecodeBmp(std::string_view file, BmpImage* out, std::string* error) {
  ByteCursor c(file.data(), file.size());
  uint16_t magic;
  uint32_t ignored, offset;
  if (!c.U16(&magic) || magic != 0x4D42) return Fail(error, "not a bitmap file (no \"BM\")");
  if (!c.U32(&ignored) || !c.U32(&ignored) || !c.U32(&offset))
    return Fail(error, "the file header is cut short");
  // Refused here because Decode would take 0 as a request to find the pixels itself.
  if (offset == 0) return Fail(error, "the bitmap's pixels start inside its headers");
  // The header starts after the 14 bytes just read. The whole file is passed because offset counts
  // from its start.
  return Decode(file, 14, offset, out, error);
}

bool DecodeDib(std::string_view dib, BmpImage* out, std::string* error) {
  return Decode(dib, 0, 0, out, error);
}

}  // namespace qor_platform
