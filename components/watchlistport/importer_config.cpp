/*
 * Builds the importer's list of sources from XML: the load form reads the file and hands its text
 * to the parse form, which does the rest. The caps are checked before TinyXML sees the text. An
 * unreadable file, text beyond the caps, a parse error and a missing root element all end in an
 * empty list, so a caller cannot tell them apart.
 */
#include "components/watchlistport/importer_config_internal.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>

#include "components/watchlistport/block_file_internal.h"
#include "components/watchlistport/xml_caps_internal.h"
#include "platform/file/read_whole_file.h"

namespace watchlistport {

namespace {

std::string Text(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value ? value : "";
}

// A decimal number as atoi reads one: blanks, a sign, the digits that lead;
// 0 without digits. Clamped to 32 bits instead of overflowing.
int32_t Decimal(const TiXmlElement* element, const char* name) {
  const char* p = element->Attribute(name);
  if (!p) return 0;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t n = 0;
  // Stopping at 2^31 after each digit keeps the next multiplication well inside 64 bits and still
  // reaches the lowest negative value: "-9999999999" gives -2147483648 and "9999999999" gives
  // 2147483647.
  for (; *p >= '0' && *p <= '9'; ++p) n = std::min<int64_t>(n * 10 + (*p - '0'), INT64_C(1) << 31);
  n = negative ? -n : n;
  return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

}  // namespace

SourceList ParseImporterConfig(std::string_view text) {
  SourceList sources;
  if (!WithinXmlCaps(text)) return sources;
  TiXmlDocument doc;
  // The copy supplies the terminating NUL that Parse needs and a string_view need not have.
  doc.Parse(std::string(text).c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  const TiXmlElement* root = doc.Error() ? nullptr : doc.RootElement();
  if (!root) return sources;
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string fdir = Text(e, "fdir");
    auto source = std::make_unique<CSelfSelStocksMatcher>(Text(e, "Name"), fdir,
                                                          MakeFileParser(Decimal(e, "ftype")));
    for (const TiXmlElement* f = e->FirstChildElement(); f; f = f->NextSiblingElement()) {
      const std::string path = Text(f, "path");
      // Such an entry would otherwise make a finder for "fdir" alone.
      if (path.empty()) continue;
      auto finder = std::make_unique<CFileFinder>(fdir + path, Decimal(f, "depth"));
      finder->SetWildcard(NeedsWildcard(finder->GetPath()) ? 1 : 0);
      source->AddFinder(std::move(finder));
    }
    sources.push_back(std::move(source));
  }
  return sources;
}

SourceList LoadImporterConfig(const std::string& folder) {
  std::string text;
  if (!qor_platform::ReadWholeFile(folder + "\\imptstk.xml", &text, kMaxWatchListFileBytes)) return {};
  return ParseImporterConfig(text);
}

}  // namespace watchlistport
