/*
 * Reads watch-list files that are divided by section headers into groups. The first header
 * recognised fixes the mode for the whole file, and with it both the form of the code lines and
 * the set of header names. After that each line is tried as a code first and as a header second.
 * Codes go into the current group with the group number as their value.
 */
#include "components/watchlistport/file_parsers_internal.h"
#include "components/watchlistport/stdio_file_ex_internal.h"
#include "components/watchlistport/text_internal.h"
#include "platform/text/dbcs.h"

namespace watchlistport {

namespace {

// Section names in GBK, by mode and group; plain mode has none for group 0.
// clang-format off
const char* const kCommaSections[kGroupCount] = {
    "[自选股]", "[自设股一]", "[自设股二]", "[自设股三]", "[自设股四]",
    "[自设股五]", "[自设股六]", "[自设股七]", "[自设股八]"};
const char* const kPlainSections[kGroupCount] = {
    nullptr, "[自选股一]", "[自选股二]", "[自选股三]", "[自选股四]",
    "[自选股五]", "[自选股六]", "[自选股七]", "[自选股八]"};
// clang-format on

enum class Mode { kBefore, kComma, kPlain };

bool IsMarket(std::string_view s) { return s == "SH" || s == "SZ"; }

// The code a line gives in its mode, or an empty text.
std::string CodeOf(const std::string& line, Mode mode) {
  if (mode == Mode::kComma) {
    size_t comma = qor_platform::GbkFind(line, ',');
    // The market test passes only for two characters, so the comma is at index 2 and the code
    // starts at 3: "SH,600000" gives "SH600000".
    if (comma == std::string::npos || !IsMarket(std::string_view(line).substr(0, comma))) return {};
    return line.substr(0, 2) + std::string(TrimRight(std::string_view(line).substr(3)));
  }
  if (!IsMarket(std::string_view(line).substr(0, 2))) return {};
  return std::string(TrimRight(line));
}

}  // namespace

// Only group 0 is handed on. Plain mode starts at group 1, so a file in that mode adds nothing
// here even when the result is true.
bool CQLFileParser::Parse(WatchGroup& group, const std::string& path) {
  GroupSet set;
  bool ok = ParseAll(set, path);
  for (const std::string& code : set[0].codes) group.Insert(code, set[0].values.at(code));
  return ok;
}

bool CQLFileParser::ParseAll(GroupSet& set, const std::string& path) {
  return Guarded([&] {
    CStdioFileEx file;
    // Text mode could alter CR or LF bytes that are halves of UTF-16 units.
    unsigned type = CStdioFileEx::IsFileUnicode(path) ? mfc::CFile::typeBinary : mfc::CFile::typeText;
    if (!file.Open(path.c_str(), mfc::CFile::modeRead | mfc::CFile::shareDenyNone | type)) return false;
    Mode mode = Mode::kBefore;
    int current = 0;
    mfc::CString line;
    while (file.ReadString(line)) {
      const std::string& text = line.str();
      if (mode == Mode::kBefore) {
        if (StartsWith(text, kCommaSections[0])) {
          mode = Mode::kComma;
          current = 0;
        } else if (StartsWith(text, kPlainSections[1])) {
          mode = Mode::kPlain;
          current = 1;
        }
        continue;
      }
      std::string code = CodeOf(text, mode);
      if (!code.empty()) {
        set[current].Insert(code, static_cast<uint16_t>(current));
        continue;
      }
      if (text.size() <= 2) continue;
      const char* const* sections = mode == Mode::kComma ? kCommaSections : kPlainSections;
      // Groups only move forward: from group 1 a header may skip to group 4, but a header of the
      // current or an earlier group is ignored and the codes after it stay in the current group.
      // Starting past `current` also keeps the search off the null entry of the plain names.
      for (int g = current + 1; g < kGroupCount; ++g) {
        if (qor_platform::GbkFind(text, sections[g]) != std::string::npos) {
          current = g;
          break;
        }
      }
    }
    return true;
  });
}

}  // namespace watchlistport
