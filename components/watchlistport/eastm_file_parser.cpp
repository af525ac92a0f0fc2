/*
 * Streams a text file line by line and puts its entries into the group whose key the line holds.
 * ParseAll does the reading and remembers the last group matched, so its key search moves forward
 * through the file. Parse runs it on a temporary set and copies group 0 from there.
 */
#include "components/watchlistport/file_parsers_internal.h"
#include "components/watchlistport/stdio_file_ex_internal.h"
#include "components/watchlistport/text_internal.h"
#include "platform/text/dbcs.h"

namespace watchlistport {

namespace {

// "自选股=" for group 0, "自选股1=" to "自选股8=" for groups 1 to 8 (GBK).
std::string Key(int group) {
  std::string key = "\xD7\xD4\xD1\xA1\xB9\xC9";
  if (group > 0) key += static_cast<char>('0' + group);
  return key + "=";
}

}  // namespace

bool CEastMFileParser::Parse(WatchGroup& group, const std::string& path) {
  GroupSet set;
  bool ok = ParseAll(set, path);
  // The copy is made even when ok is false, so codes read before a failure are kept. Insert fills
  // codes and values together, so at() finds every listed code.
  for (const std::string& code : set[0].codes) group.Insert(code, set[0].values.at(code));
  return ok;
}

bool CEastMFileParser::ParseAll(GroupSet& set, const std::string& path) {
  return Guarded([&] {
    std::string keys[kGroupCount];
    for (int g = 0; g < kGroupCount; ++g) keys[g] = Key(g);
    CStdioFileEx file;
    if (!file.Open(path.c_str(),
                   mfc::CFile::modeRead | mfc::CFile::shareDenyNone | mfc::CFile::typeBinary))
      return false;
    int current = 0;
    mfc::CString line;
    while (file.ReadString(line)) {
      const std::string& text = line.str();
      size_t at = std::string::npos;
      // While current is 0 the search begins at 0, so a further line for group 0 is still taken;
      // after group 3 only keys 4 to 8 are tried.
      for (int g = current > 0 ? current + 1 : 0; g < kGroupCount; ++g) {
        at = qor_platform::GbkFind(text, keys[g]);
        if (at != std::string::npos) {
          current = g;
          break;
        }
      }
      if (at == std::string::npos) continue;
      size_t entries = text.find('=', at) + 1;  // the key's own "=" at the latest
      if (entries >= text.size()) break;
      // Each entry ends at a ","; what follows the last "," is no entry.
      for (size_t start = entries;;) {
        size_t comma = qor_platform::GbkFind(text, ',', start);
        if (comma == std::string::npos) break;
        std::string_view entry = std::string_view(text).substr(start, comma - start);
        // Moved on before the checks, as each continue below would otherwise meet the same entry
        // again without end.
        start = comma + 1;
        // The code below drops two characters, so a lone "." or an empty piece between two commas
        // must be skipped here.
        if (entry.find('.') == std::string_view::npos || entry.size() < 2) continue;
        if (entry[0] != '1' && entry[0] != '0') continue;
        std::string code = (entry[0] == '1' ? "SH" : "SZ") + std::string(TrimRight(entry.substr(2)));
        set[current].Insert(code, static_cast<uint16_t>(current));
      }
    }
    return true;
  });
}

}  // namespace watchlistport
