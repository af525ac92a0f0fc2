/*
 * Finds font files through fontconfig and opens them as FreeType faces, with both libraries set up
 * together on first use. FindFontFile turns a family into a path and index, OpenFace turns those
 * into a face, and CloseFace ends it. All three share one Library and hold its mutex while they
 * work on it, so calls from several threads run one after another.
 */
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>

#include "platform/gdi/freetype_internal.h"
#include "platform/text/code_page.h"
#include "platform/text/dbcs.h"
#include "platform/win/debug_output.h"

namespace gdi {
namespace detail {

namespace {

// Lives as long as the process: faces may be closed by objects that other
// statics free at exit.
struct Library {
  std::mutex mutex;  // guards the library, fontconfig and the file cache
  FT_Library ft = nullptr;
  FcConfig* config = nullptr;
  std::map<std::string, FontFile> files;
};

Library& Lib() {
  static Library* lib = [] {
    auto* l = new Library;
    // A failed start leaves a null here, and OpenFace then gives null for every file.
    if (FT_Init_FreeType(&l->ft) != 0) l->ft = nullptr;
    l->config = FcInitLoadConfigAndFonts();
    return l;
  }();
  return *lib;
}

bool NamesFamily(FcPattern* match, const std::string& family) {
  FcChar8* name = nullptr;
  // A font may carry several family names, so the asked one can stand behind the first.
  for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
    if (qor_platform::GbkEqualNoCase(reinterpret_cast<const char*>(name), family)) return true;
  }
  return false;
}

FontFile Lookup(FcConfig* config, const std::string& family) {
  FontFile file;
  if (!config) return file;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return file;
  FcChar8* path = nullptr;
  int index = 0;
  // fontconfig answers every family with its best match: only the family
  // itself counts.
  if (NamesFamily(match, family) && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    // The path belongs to the match, so it is copied before FcPatternDestroy frees it.
    file.path = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) file.index = index;
  }
  FcPatternDestroy(match);
  return file;
}

}  // namespace

FontFile FindFontFile(const std::string& family) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  auto it = lib.files.find(family);
  if (it != lib.files.end()) return it->second;
  FontFile file = Lookup(lib.config, family);
  if (file.path.empty()) win::OutputDebugString("字体未安装：" + qor_platform::Utf8ToGbk(family));
  // A missing family is kept too, with its empty path, so the search and message are not repeated;
  // a font installed later stays unseen by this process.
  lib.files[family] = file;
  return file;
}

FT_Face OpenFace(const FontFile& file) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  FT_Face face = nullptr;
  if (!lib.ft || file.path.empty()) return nullptr;
  if (FT_New_Face(lib.ft, file.path.c_str(), file.index, &face) != 0) return nullptr;
  return face;
}

void CloseFace(FT_Face face) {
  if (!face) return;
  std::lock_guard<std::mutex> lock(Lib().mutex);
  FT_Done_Face(face);
}

}  // namespace detail
}  // namespace gdi
