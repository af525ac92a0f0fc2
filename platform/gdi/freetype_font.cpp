/*
 * Draws characters from an installed font file through FreeType, under GDI's cell metrics.
 * MakeFreeTypeFont opens the face and hands the instance out only once Prepare has set the pixel
 * size, load flags and synthesis flags that rendering reads. Render and Missing both go through
 * RenderIndex, which loads into the face's one glyph slot and copies the result out as a byte for
 * each pixel. That slot is shared, so rendering relies on the glyph lock held by FontInstance's
 * lookups.
 */
#include <ft2build.h>
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "platform/gdi/font_instance_internal.h"
#include "platform/gdi/font_table.h"
#include "platform/gdi/freetype_internal.h"

namespace gdi {
namespace detail {

namespace {

int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The slant of synthetic italics: tan 12 degrees in 16.16.
constexpr FT_Fixed kSlant = 0x0366A;

class FreeTypeFont : public FontInstance {
 public:
  // Takes over the face: the destructor closes it, also when Prepare fails and MakeFreeTypeFont
  // drops the instance.
  FreeTypeFont(const FontRequest& request, FT_Face face) : request_(request), face_(face) {}
  ~FreeTypeFont() override { CloseFace(face_); }

  // Sets the size and works out the metrics; false when the face cannot be
  // used at all.
  bool Prepare();

 protected:
  bool Render(char32_t code, Glyph* out) override {
    FT_UInt index = FT_Get_Char_Index(face_, code);
    // Index 0 is the font's missing glyph; refusing it here lets LookupLocked ask the fallback
    // first.
    if (index == 0) return false;
    return RenderIndex(index, out);
  }
  Glyph Missing(char32_t) override {
    Glyph g;
    if (!RenderIndex(0, &g)) g.advance = metrics_.ave_char_width;
    return g;
  }
  std::shared_ptr<FontInstance> MakeFallback() override {
    if (request_.fallback_only) return nullptr;
    FontRequest other = request_;
    other.family = qor_platform::FallbackFamilyFor(request_.family);
    // The em already worked out is passed on, not the cell or width, because the other family's
    // proportions could turn those into a different em.
    other.em = metrics_.em;
    other.cell = 0;
    other.width = 0;
    other.x_em = x_em_;
    other.fallback_only = true;
    return RealizeRequest(other);
  }

 private:
  bool RenderIndex(FT_UInt index, Glyph* out);

  FontRequest request_;
  FT_Face face_;
  int x_em_ = 0;
  bool embolden_ = false;
  bool oblique_ = false;
  FT_Int32 load_flags_ = FT_LOAD_DEFAULT;
};

bool FreeTypeFont::Prepare() {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face_, FT_SFNT_POST));
  double upem = face_->units_per_EM > 0 ? face_->units_per_EM : 1000;
  double win_ascent = face_->ascender, win_descent = -face_->descender;
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    win_ascent = os2->usWinAscent;
    win_descent = os2->usWinDescent;
  }
  double win_height = std::max(1.0, win_ascent + win_descent);

  FontMetrics& m = metrics_;
  if (request_.em > 0) {
    m.em = request_.em;
    m.ascent = Round(win_ascent * m.em / upem);
    m.descent = Round(win_descent * m.em / upem);
  } else {
    // A cell height keeps its exact size; the em follows from it.
    m.em = std::max(1, Round(request_.cell * upem / win_height));
    // The descent takes what the ascent leaves, so the two add up to the cell. With win values 900
    // and 300 and a cell of 10, the ascent 7.5 rounds to 8 and the descent is 2; rounding both
    // would give 11 rows.
    m.ascent = Round(win_ascent * request_.cell / win_height);
    m.descent = request_.cell - m.ascent;
  }
  m.height = m.ascent + m.descent;
  m.internal_leading = m.height - m.em;
  double scale = m.em / upem;
  if (hhea) {
    // Only the part of the line gap that the win cell has not already used counts: a gap of 200, a
    // win height of 1200 and an hhea height of 1100 leave 100 units, 2 pixels at 0.02 pixels a
    // unit.
    double gap = hhea->Line_Gap - ((win_ascent + win_descent) - (hhea->Ascender - hhea->Descender));
    m.external_leading = std::max(0, Round(gap * scale));
  }
  double avg_units = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
  x_em_ = m.em;
  if (request_.x_em > 0) {
    x_em_ = request_.x_em;
  } else if (request_.width > 0) {
    // Stretches the horizontal em until the average character has the asked width: an em of 20
    // with an average of 10 pixels and a width of 15 gives 30.
    x_em_ = std::max(1, Round(m.em * request_.width / std::max(1.0, avg_units * scale)));
  }
  double x_scale = x_em_ / upem;
  m.ave_char_width = request_.width > 0 ? request_.width : std::max(1, Round(avg_units * x_scale));
  m.max_char_width = std::max(1, Round((face_->bbox.xMax - face_->bbox.xMin) * x_scale));
  m.weight = request_.weight;
  m.italic = request_.italic;
  m.underline = request_.underline;
  m.strike_out = request_.strike_out;
  m.char_set = request_.char_set;
  m.pitch_and_family = static_cast<BYTE>(0x07 | (request_.pitch_and_family & 0xF0));

  // Lines: the post table's underline (its top edge) and the OS/2 strike-out.
  double under_pos = post ? post->underlinePosition : -upem / 10;
  double under_size = post && post->underlineThickness > 0 ? post->underlineThickness : upem / 20;
  m.underline_size = std::max(1, Round(under_size * scale));
  // Keeps the underline inside the descent, so it stays within the cell; a line thicker than the
  // descent gets offset 0.
  m.underline_offset = std::max(0, std::min(Round(-under_pos * scale), m.descent - m.underline_size));
  double strike_pos = os2 && os2->version != 0xFFFF ? os2->yStrikeoutPosition : upem / 4;
  double strike_size =
      os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0 ? os2->yStrikeoutSize : under_size;
  m.strike_size = std::max(1, Round(strike_size * scale));
  m.strike_offset = -Round(strike_pos * scale);

  // Synthesis where the face lacks the style.
  bool face_bold = (face_->style_flags & FT_STYLE_FLAG_BOLD) || (os2 && os2->usWeightClass >= 600);
  embolden_ = request_.weight >= FW_SEMIBOLD && !face_bold;
  oblique_ = request_.italic && !(face_->style_flags & FT_STYLE_FLAG_ITALIC);
  if (embolden_) {
    m.ave_char_width += 1;
    m.max_char_width += 1;
  }
  load_flags_ = FT_LOAD_DEFAULT | (request_.antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  // A strike is drawn at its own proportions and cannot be slanted.
  if (oblique_ || x_em_ != m.em) load_flags_ |= FT_LOAD_NO_BITMAP;
  return FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(x_em_ == m.em ? 0 : x_em_),
                            static_cast<FT_UInt>(m.em)) == 0;
}

bool FreeTypeFont::RenderIndex(FT_UInt index, Glyph* out) {
  if (FT_Load_Glyph(face_, index, load_flags_) != 0) return false;
  FT_GlyphSlot slot = face_->glyph;
  if (oblique_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // Shears about the baseline and leaves the advance as it was: a point 10 pixels up moves about
    // 2 pixels right.
    FT_Matrix shear{0x10000, kSlant, 0, 0x10000};
    FT_Outline_Transform(&slot->outline, &shear);
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, request_.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) {
    return false;
  }
  const FT_Bitmap& b = slot->bitmap;
  Glyph g;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(b.width);
  g.rows = static_cast<int>(b.rows);
  // The advance is in 64ths of a pixel; adding 32 rounds it: 672 (10.5 pixels) gives 11.
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  g.gray = request_.antialias;
  g.bits.assign(static_cast<size_t>(g.width) * g.rows, 0);
  for (int y = 0; y < g.rows; ++y) {
    const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
    for (int x = 0; x < g.width; ++x) {
      unsigned v;
      switch (b.pixel_mode) {
        // Bits run from the high end of each byte: pixel 10 is bit 5 of byte 1.
        case FT_PIXEL_MODE_MONO: v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0; break;
        case FT_PIXEL_MODE_GRAY: v = row[x] * 255u / std::max(1u, b.num_grays - 1u); break;
        case FT_PIXEL_MODE_BGRA: v = row[x * 4 + 3]; break;
        default: v = 0; break;
      }
      g.bits[static_cast<size_t>(y) * g.width + x] = static_cast<uint8_t>(g.gray ? v : v >= 128);
    }
  }
  if (embolden_) {
    // Drawn twice, one pixel apart.
    Glyph bold = g;
    bold.width = g.width + 1;
    bold.advance = g.advance + 1;
    bold.bits.assign(static_cast<size_t>(bold.width) * g.rows, 0);
    for (int y = 0; y < g.rows; ++y) {
      for (int x = 0; x < bold.width; ++x) {
        // Each pixel takes the stronger of itself and its left neighbour, so a row of 0, 200, 90
        // becomes 0, 200, 200, 90.
        uint8_t a = x < g.width ? g.bits[static_cast<size_t>(y) * g.width + x] : 0;
        uint8_t c = x > 0 ? g.bits[static_cast<size_t>(y) * g.width + x - 1] : 0;
        bold.bits[static_cast<size_t>(y) * bold.width + x] = std::max(a, c);
      }
    }
    g = std::move(bold);
  }
  *out = std::move(g);
  return true;
}

}  // namespace

// Null sends RealizeRequest on to the other family, then the test face.
std::shared_ptr<FontInstance> MakeFreeTypeFont(const FontRequest& request) {
  FontFile file = FindFontFile(request.family);
  FT_Face face = OpenFace(file);
  if (!face) return nullptr;
  auto font = std::make_shared<FreeTypeFont>(request, face);
  if (!font->Prepare()) return nullptr;
  return font;
}

}  // namespace detail
}  // namespace gdi
