// Which installed family draws a LOGFONT's face name. Our own table stands in
// for fontconfig's aliases (which would give DejaVu Sans for 宋体): "宋体"
// and its English name "SimSun" are drawn with AR PL UMing CN, every other
// face with WenQuanYi Micro Hei, each found through fontconfig. A glyph that
// family lacks comes from the other one. Face names compare without regard
// to the case of their ASCII letters.
//
// The test face (kTestFace) is no installed font: every character is a box
// of its advance, the same on every machine, so that layout tests and their
// pictures do not depend on the installed fonts. Its metrics, for an em of
// e pixels (the LOGFONT height as text.h reads it): ascent e - e / 4,
// descent e / 4, no leading; characters up to U+00FF advance e / 2 (at least
// 1), all others e. A character is drawn as the outline of a box one pixel
// narrower than its advance, from the top of the cell to its bottom; spaces
// (U+0020, U+00A0, U+3000) and control characters draw nothing. A set
// width makes half-width characters that wide and the others twice it; bold
// widens every advance by one pixel and draws each box twice, one pixel
// apart; italic draws the boxes upright.
#pragma once

#include <string>
#include <string_view>

#include "qor_platform_export.h"

namespace qor_platform {

// The test face's name (GBK, which is ASCII here).
constexpr char kTestFace[] = "Qor Test";

// The family (UTF-8, as fontconfig names it) that draws the face, or
// kTestFace for the test face.
QOR_PLATFORM_API std::string FontFamilyFor(std::string_view face_gbk);
// The other family of the table: where a glyph the family lacks comes from.
QOR_PLATFORM_API std::string FallbackFamilyFor(std::string_view family);

}  // namespace qor_platform
