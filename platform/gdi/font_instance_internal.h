// Fonts made ready for drawing: a LOGFONT resolved to a family (font_table.h)
// at one size with its synthesis, its GDI metrics and its cache of rendered
// glyphs. Not part of the interface.
//
// Instances are shared: Realize gives the one live instance of a LOGFONT
// (the same record gives the same instance while any font object holds it),
// and any thread may use it. Lock order: an instance's glyph lock, then the
// registry of instances, then FreeType's library lock; none is held while
// drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace gdi {
namespace detail {

// One rendered character. Its bitmap lies `left` pixels right of the pen and
// `top` rows above the baseline; each pixel is a byte, 0 or 1 for a
// monochrome glyph and a coverage of 0 to 255 for a grey one.
struct Glyph {
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  int advance = 0;
  bool gray = false;
  std::vector<uint8_t> bits;
  bool Covered(int x, int y) const { return bits[static_cast<size_t>(y) * width + x] != 0; }
};

// What GetTextMetrics tells and the lines the font draws, in pixels.
struct FontMetrics {
  int em = 0;  // the pixel size of the em
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internal_leading = 0;
  int external_leading = 0;
  int ave_char_width = 0;
  int max_char_width = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  BYTE pitch_and_family = 0;
  BYTE char_set = GB2312_CHARSET;
  // Underline and strike-out: the first row below (+) or above (-) the
  // baseline, and the rows they cover.
  int underline_offset = 1;
  int underline_size = 1;
  int strike_offset = -1;
  int strike_size = 1;
};

class FontInstance {
 public:
  // The instance for a LOGFONT; never null (a font whose family cannot be
  // opened draws with the other family, then with the test face).
  static std::shared_ptr<FontInstance> Realize(const LOGFONT& font);

  virtual ~FontInstance();
  FontInstance(const FontInstance&) = delete;
  FontInstance& operator=(const FontInstance&) = delete;

  const FontMetrics& metrics() const { return metrics_; }
  // The glyphs of the characters, rendered on first use and kept; the
  // pointers stay valid as long as the instance. One lock for the whole run.
  void Lookup(const char32_t* codes, size_t count, const Glyph** out);
  const Glyph* Lookup(char32_t code);

 protected:
  FontInstance() = default;
  // Renders a character, or gives false when the face has no glyph for it
  // (the fallback family is asked then).
  virtual bool Render(char32_t code, Glyph* out) = 0;
  // The glyph drawn for a character that no family has.
  virtual Glyph Missing(char32_t code) = 0;
  // The instance of the other family at this size, or null.
  virtual std::shared_ptr<FontInstance> MakeFallback() { return nullptr; }

  FontMetrics metrics_;

 private:
  const Glyph* LookupLocked(char32_t code);

  std::mutex mutex_;  // guards what follows
  std::unordered_map<char32_t, std::unique_ptr<Glyph>> glyphs_;
  bool fallback_made_ = false;
  std::shared_ptr<FontInstance> fallback_;
};

// How a LOGFONT is drawn, as Realize reads it.
struct FontRequest {
  std::string family;  // UTF-8, from the face table
  int em = 0;          // pixels, when the height is an em height
  int cell = 0;        // pixels, when it is a cell height (em is then 0)
  int width = 0;       // lfWidth, 0 for the face's own proportions
  int x_em = 0;        // the horizontal em when it is given instead of a width
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  bool antialias = false;
  BYTE char_set = GB2312_CHARSET;
  BYTE pitch_and_family = 0;
  bool fallback_only = false;  // the instance another one asks for its missing glyphs
};
FontRequest ReadLogFont(const LOGFONT& font);

// The makers behind Realize: an installed family through FreeType (null
// when it cannot be opened), and the test face.
std::shared_ptr<FontInstance> MakeFreeTypeFont(const FontRequest& request);
std::shared_ptr<FontInstance> MakeTestFont(const FontRequest& request);
// The instance for a request, from the registry of live instances.
std::shared_ptr<FontInstance> RealizeRequest(const FontRequest& request);

}  // namespace detail
}  // namespace gdi
