// The rich-text markup that QorDraw::DrawRichText draws. A tag is
// "<*name*>" or "<*name=value*>" (split at the first '='; nothing trimmed,
// names case-sensitive); the text between tags is a "text" element. A "<*"
// with no "*>" after it ends the text there. Tags change the state up to
// the end of the call; an empty value puts the starting state back (the
// on/off tags "b", "it" and "u" switch on with an empty value). Unknown
// names are ignored.
#pragma once

#include <string>
#include <vector>

#include "platform/win/window_types.h"
#include "skin/draw/dc_stats.h"

namespace qor_skin {

// One element of a parsed text. The handler sets the width while measuring
// (draw_ 0) and draws into rect_ when draw_ is 1, clearing it after.
struct DrawFormatText {
  std::string name_;
  std::string value_;
  int width_ = 0;
  win::RECT rect_{0, 0, 0, 0};
  int draw_ = 0;
};

using RichTextHandler = void (*)(sDCStats&, DrawFormatText&);

// The elements of a text, in order (null gives none).
std::vector<DrawFormatText> ParseRichText(const char* text);
// The handler of a tag name, null for a name not in the table. The table is
// made once, on first use, from any thread.
RichTextHandler FindRichTextHandler(const std::string& name);

}  // namespace qor_skin
