/*
 * Turns catalogue texts into lists, numbers, colours, output lines and parameters. AddExportText
 * picks single values out of an export text with ExportValue, converts them and appends to a
 * description the caller owns. ParseIndiceParams instead walks its text once from left to right.
 * Numbers are read from std::string copies, because the C readers need a terminating zero that a
 * string_view does not promise.
 */
#include "plugin_view/chart_data/indice_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/text/dbcs.h"

namespace qor_chart {

namespace {

constexpr size_t kNpos = std::string_view::npos;
// The centre's parameter names fit a buffer of 80 bytes with its zero.
constexpr size_t kMaxParamName = 79;

// Needed where long is wider than 32 bits; a plain cast would turn a huge number into an unrelated
// one.
int32_t Saturated(long v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The data identifiers of a "did=" list; an item that is no number is -1.
void AddDids(std::string_view list, std::vector<int32_t>& dids) {
  if (list.empty()) return;
  size_t start = 0;
  for (;;) {
    const size_t comma = qor_platform::GbkFind(list, ',', start);
    const std::string item(list.substr(start, comma == kNpos ? kNpos : comma - start));
    char* end = nullptr;
    const long v = std::strtol(item.c_str(), &end, 10);
    // No digits consumed means no number. The list "7,x,7," thus adds 7 and -1: the second 7 and
    // the empty last item, again -1, are already known.
    const int32_t did = end == item.c_str() ? -1 : Saturated(v);
    bool known = false;
    for (int32_t d : dids) known = known || d == did;
    if (!known) dids.push_back(did);
    if (comma == kNpos) break;
    start = comma + 1;
  }
}

}  // namespace

std::vector<std::string> SplitIndiceList(std::string_view text) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t semi = qor_platform::GbkFind(text, ';', start);
    if (semi != kNpos && semi > 0) {
      items.emplace_back(text.substr(start, semi - start));
      // A ";" at the very end makes start equal to the text's size, which substr still accepts and
      // returns as an empty last item.
      start = semi + 1;
    } else {
      items.emplace_back(text.substr(start));
      return items;
    }
  }
}

int32_t ConfigNumber(std::string_view text) {
  const std::string s(text);
  return Saturated(std::strtol(s.c_str(), nullptr, 10));
}

std::string ExportValue(std::string_view text, std::string_view key) {
  const size_t at = qor_platform::GbkFind(text, key);
  if (at == kNpos) return {};
  const size_t start = at + key.size();
  const size_t end = qor_platform::GbkFind(text, ';', start);
  return std::string(text.substr(start, end == kNpos ? kNpos : end - start));
}

gdi::COLORREF ParseColorText(std::string_view text) {
  // '0' is never the second byte of a GBK character, so a byte search is a
  // character search here.
  if (text.find("0x") == kNpos && text.find("0X") == kNpos) return 0;
  const std::string s(text);
  // Base 16 accepts the "0x" prefix itself; the mask drops higher bits, so "0x12345678" gives
  // 0x345678.
  return static_cast<gdi::COLORREF>(std::strtoul(s.c_str(), nullptr, 16) & 0xFFFFFF);
}

void AddExportText(std::string_view text, IndiceDesc& desc) {
  const size_t did = qor_platform::GbkFind(text, std::string_view("did="));
  if (did != kNpos) {
    const size_t start = did + 4;
    const size_t semi = qor_platform::GbkFind(text, ';', start);
    if (semi != kNpos) AddDids(text.substr(start, semi - start), desc.dids);
  }
  IndiceOutput out;
  // Only the low 8 bits are kept, so 257 becomes 1; displaytype keeps its low 16 bits in the same
  // way.
  out.lineType = static_cast<uint8_t>(ConfigNumber(ExportValue(text, "linetype=")) & 0xFF);
  out.displayType = static_cast<int16_t>(ConfigNumber(ExportValue(text, "displaytype=")) & 0xFFFF);
  out.color = ParseColorText(ExportValue(text, "color="));
  out.name = ExportValue(text, "name=");
  out.calcName = qor_platform::GbkToUpper(ExportValue(text, "calcname="));
  desc.outputs.push_back(std::move(out));
}

std::vector<IndiceParam> ParseIndiceParams(std::string_view text) {
  std::vector<IndiceParam> params;
  const std::string s(text);  // zero-terminated for the number readers
  const size_t n = s.size();
  size_t pos = 0;
  while (pos < n) {
    const size_t comma = qor_platform::GbkFind(s, ',', pos);
    const size_t name_end = comma == kNpos ? n : comma;
    // Parameters read before an overlong name are still returned.
    if (name_end - pos > kMaxParamName) break;
    IndiceParam p;
    p.name = s.substr(pos, name_end - pos);
    pos = comma == kNpos ? n : comma + 1;
    float* const fields[3] = {&p.value, &p.extra1, &p.extra2};
    // The separator expected after each number: the third ends at ";", where the next parameter's
    // name begins. "MA,5,0,0;N,10" gives MA with 5, 0, 0 and N with 10 and two zeros left from
    // initialisation.
    const char ends[3] = {',', ',', ';'};
    bool unreadable = false;
    for (int i = 0; i < 3 && pos < n; ++i) {
      const char* begin = s.c_str() + pos;
      char* end = nullptr;
      const float v = std::strtof(begin, &end);
      if (end == begin) {
        unreadable = true;
        break;
      }
      *fields[i] = v;
      // The search starts where the number ended, so other characters before the separator are
      // skipped: "5x," reads as 5.
      const size_t next = qor_platform::GbkFind(s, ends[i], static_cast<size_t>(end - s.c_str()));
      pos = next == kNpos ? n : next + 1;
    }
    // The flag carries the inner break out to this loop; the parameter being read is dropped,
    // earlier ones stay.
    if (unreadable) break;
    // The name is tested only after its numbers are consumed, so that the next parameter starts at
    // the right place.
    if (!p.name.empty()) params.push_back(std::move(p));
  }
  return params;
}

}  // namespace qor_chart
