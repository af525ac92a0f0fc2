// The process's FreeType library and the font files that fontconfig knows.
// Not part of the interface.
//
// FreeType asks that faces be opened and closed one at a time per library:
// OpenFace and CloseFace take the library's lock. A face is then used by one
// thread at a time (its FontInstance's lock).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace gdi {
namespace detail {

struct FontFile {
  std::string path;  // empty when the family is not installed
  int index = 0;     // the face inside a collection
};

// The installed file of exactly that family (UTF-8, compared without regard
// to the case of ASCII letters), found through fontconfig once and kept. A
// family that is missing is told once on the debug output.
FontFile FindFontFile(const std::string& family);

// Null when the file does not open as a face.
FT_Face OpenFace(const FontFile& file);
void CloseFace(FT_Face face);

}  // namespace detail
}  // namespace gdi
