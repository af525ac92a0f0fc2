/*
 * Reads a watch list kept as UTF-8 XML and puts its codes into one group. The text passes a size
 * limit and the XML caps before TinyXML builds a tree from it. The first child of the root with a
 * SectorName supplies the list, which is split at the bars.
 */
#include <tinyxml.h>

#include "components/watchlistport/block_file_internal.h"
#include "components/watchlistport/file_parsers_internal.h"
#include "components/watchlistport/xml_caps_internal.h"
#include "platform/file/read_whole_file.h"
#include "platform/text/code_page.h"
#include "platform/text/dbcs.h"

namespace watchlistport {

bool CWindFileParser::ParseAll(GroupSet& set, const std::string& path) { return Parse(set[0], path); }

bool CWindFileParser::Parse(WatchGroup& group, const std::string& path) {
  return Guarded([&] {
    std::string text;
    if (!qor_platform::ReadWholeFile(path, &text, kMaxWatchListFileBytes) || !WithinXmlCaps(text))
      return false;
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = doc.Error() ? nullptr : doc.RootElement();
    if (!root) return false;
    const TiXmlElement* sector = root->FirstChildElement();
    while (sector && !sector->Attribute("SectorName")) sector = sector->NextSiblingElement();
    if (!sector) return false;
    // A named sector without codes counts as read and adds nothing.
    const char* codes = sector->Attribute("WindCodes");
    if (!codes) return true;
    const std::string list = qor_platform::Utf8ToGbk(codes);
    size_t start = 0;
    while (start <= list.size()) {
      // In GBK the bar can also be the second byte of a character, so a plain find could split
      // one.
      size_t bar = qor_platform::GbkFind(list, '|', start);
      std::string_view piece = std::string_view(list).substr(
          start, bar == std::string::npos ? std::string::npos : bar - start);
      size_t dot = piece.find('.');
      // "600000.SH" becomes SH600000; a piece without a dot or with nothing after it is skipped.
      if (dot != std::string_view::npos && dot + 1 < piece.size())
        group.Insert(std::string(piece.substr(dot + 1, 2)) + std::string(piece.substr(0, dot)), 0);
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    return true;
  });
}

}  // namespace watchlistport
