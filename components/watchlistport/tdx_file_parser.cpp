/*
 * Reads a text list of codes, one to a line, into a single group, group 0 through ParseAll; a
 * leading 1 becomes "SH", a leading 0 "SZ", and other lines are passed over.
 */
#include "components/watchlistport/file_parsers_internal.h"
#include "platform/mfc/stdio_file.h"

namespace watchlistport {

bool CTdxFileParser::ParseAll(GroupSet& set, const std::string& path) { return Parse(set[0], path); }

bool CTdxFileParser::Parse(WatchGroup& group, const std::string& path) {
  return Guarded([&] {
    mfc::CStdioFile file;
    if (!file.Open(path.c_str(), mfc::CFile::modeRead | mfc::CFile::shareDenyNone | mfc::CFile::typeText))
      return false;
    mfc::CString line;
    while (file.ReadString(line)) {
      const std::string& text = line.str();
      if (text.empty() || (text[0] != '1' && text[0] != '0')) continue;
      // So "1600000" goes in as "SH600000".
      group.Insert((text[0] == '1' ? "SH" : "SZ") + text.substr(1), 0);
    }
    return true;
  });
}

}  // namespace watchlistport
