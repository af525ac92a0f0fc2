// The tag names qor_core writes, by their place in its tag-name table.
#pragma once

#include <string>

namespace qor_core {

enum TagName {
  kTagColor = 0,      // "c"
  kTagBkColor = 1,    // "bk"
  kTagIcon = 2,       // "i"
  kTagFont = 3,       // "f"
  kTagSize = 4,       // "s"
  kTagBold = 5,       // "b"
  kTagItalic = 6,     // "it"
  kTagUnderline = 7,  // "u"
  kTagSysColor = 8,   // "sc"
  kTagSysBk = 9,      // "sbk"
  kTagSysFont = 10,   // "sf"
  kTagLink = 11,      // "a"
};

const char* TagNameText(TagName name);

// out = "<*" name "=" value "*>" text "<*" name "*>", written in one pass.
void WriteTag(std::string& out, TagName name, const char* value, const char* text);

}  // namespace qor_core
