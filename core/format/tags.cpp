/*
 * Builds tagged texts along one path: a writer turns its value into text, Tag turns away a null
 * text, and WriteTag assembles the result. Two constant tables, indexed by enum value, supply the
 * names of tags and system colours. No other state is shared, so tags can be nested in whatever
 * order the caller likes by passing one output in as the next text.
 */
#include "core/format/tags.h"

#include <cstdio>
#include <cstring>

#include "core/format/tag_names_internal.h"

namespace qor_core {
namespace {

// clang-format off
constexpr const char* kTagNames[] = {"c", "bk", "i", "f", "s", "b", "it", "u", "sc", "sbk", "sf", "a"};
// The order follows SysColor value by value: kIndiLine1 + 4 is 11, and entry 11 is INDILINE5. A
// name added or moved here needs the same change in the enum.
constexpr const char* kSysColorNames[] = {
    "BACKGROUND", "TEXT", "AXIS", "UPLINE", "DOWNLINE", "BARLINE", "TENDLINE",
    "INDILINE1", "INDILINE2", "INDILINE3", "INDILINE4", "INDILINE5", "INDILINE6", "INDILINE7", "INDILINE8",
    "INDILINE9", "INDILINE10", "INDILINE11", "INDILINE12", "INDILINE13", "INDILINE14", "INDILINE15",
    "INDILINE16", "UPTEXT", "EQUTEXT", "DOWNTEXT", "HILIGHT", "GRID", "CYQ1", "CYQ2", "CYQ3", "SELFINDEX",
    "LST_COLNAME", "LST_STKNAME", "KWBTOOLBACK", "KWBTOOLLINE", "KWBTOOLTEXT", "KWBTOOLHITEXT",
    "MMPBUYVOL", "MMPSELLVOL", "TRADEINFO"};
// clang-format on

std::string RgbText(uint32_t rgb) {
  // The masks hold each part to two characters, so six and the final zero fit. Pure red, 0x0000FF,
  // becomes "FF 0 0".
  char value[16];
  std::snprintf(value, sizeof value, "%2X%2X%2X", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
  return value;
}

int Tag(std::string& out, const char* text, TagName name, const char* value) {
  if (!text) return 0;
  WriteTag(out, name, value, text);
  return 1;
}

}  // namespace

// The index is not checked, so kTagNames must keep an entry for each TagName, in the enum's order.
const char* TagNameText(TagName name) { return kTagNames[name]; }

void WriteTag(std::string& out, TagName name, const char* value, const char* text) {
  const char* tag = kTagNames[name];
  const size_t tag_length = std::strlen(tag), value_length = std::strlen(value);
  const size_t text_length = std::strlen(text);
  // Built apart and swapped in last, because text or value may point into out itself. The 9 counts
  // the fixed characters: bold x needs 1 + 2 + 1 + 9 = 13.
  std::string tagged;
  tagged.reserve(value_length + 2 * tag_length + text_length + 9);
  tagged.append("<*").append(tag, tag_length).append("=").append(value, value_length).append("*>");
  tagged.append(text, text_length).append("<*").append(tag, tag_length).append("*>");
  out.swap(tagged);
}

const char* SysColorName(SysColor color) {
  return color >= 0 && color <= kTradeInfo ? kSysColorNames[color] : "";
}

const char* SysFontName(SysFont font) {
  return font == kStdFont ? "STDFONT" : font == kSmallFont ? "SMALLFONT" : "";
}

int TagFontColor(std::string& out, const char* text, uint32_t rgb) {
  // The temporary string lives until Tag returns, and WriteTag has copied its characters by then.
  return Tag(out, text, kTagColor, RgbText(rgb).c_str());
}
int TagBkColor(std::string& out, const char* text, uint32_t rgb) {
  return Tag(out, text, kTagBkColor, RgbText(rgb).c_str());
}
int TagSysFontColor(std::string& out, const char* text, SysColor color) {
  return Tag(out, text, kTagSysColor, SysColorName(color));
}
int TagSysBkColor(std::string& out, const char* text, SysColor color) {
  return Tag(out, text, kTagBkColor, SysColorName(color));
}
int TagFont(std::string& out, const char* text, const char* font_name) {
  // WriteTag measures the value with strlen, which must not get null; a missing font name is
  // written as an empty value.
  return Tag(out, text, kTagFont, font_name ? font_name : "");
}
int TagSysFont(std::string& out, const char* text, SysFont font) {
  return Tag(out, text, kTagFont, SysFontName(font));
}
int TagFontSize(std::string& out, const char* text, int size) {
  return Tag(out, text, kTagSize, std::to_string(size).c_str());
}
int TagIcon(std::string& out, const char* text, int icon) {
  return Tag(out, text, kTagIcon, std::to_string(icon).c_str());
}
int TagFontBold(std::string& out, const char* text, bool bold) {
  return Tag(out, text, kTagBold, bold ? "1" : "0");
}
int TagFontItalic(std::string& out, const char* text, bool italic) {
  return Tag(out, text, kTagItalic, italic ? "1" : "0");
}
int TagUnderLine(std::string& out, const char* text, bool underline) {
  return Tag(out, text, kTagUnderline, underline ? "1" : "0");
}

}  // namespace qor_core
