// The column format functions driven by tags and dictionaries: buy and sell
// marks, links, dictionary look-ups and dictionary-driven numbers.
#include <cstdlib>
#include <string>

#include "core/format/cell_read_internal.h"
#include "core/format/column_format_internal.h"
#include "core/format/tags.h"

namespace qor_core {
namespace {

// Formats cells as marks, links or dictionary-driven text. Each function reads its cell first and
// returns -1 if that fails, before anything is appended. The directory parameter serves two of
// them in different ways: cfmt_directory uses the cell as a key into it, while cfmt_default_volume
// takes its unit, decimals, colour and surrounding text from it. IsNumberText accepts only text
// that strtod consumes to its end, so a "digit" of "2x" does not give an integer decimals.
bool IsNumberText(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end && *end == 0;
}

}  // namespace

QOR_CFMT(cfmt_histbuysell) {
  (void)format;
  int64_t value;
  if (!ReadInteger(table, row, col, element, &value)) return -1;
  const unsigned bits = static_cast<unsigned>(value) & 0xFFFF;
  // The 16 bits are eight two-bit codes, read from the highest pair down. Binary 1001 gives "+-";
  // codes 0 and 3 append nothing.
  for (int shift = 14; shift >= 0; shift -= 2) {
    const unsigned code = (bits >> shift) & 3;
    if (code == 1) out.Append("<*sc=DOWNTEXT*>-<*sc*>");
    if (code == 2) out.Append("<*sc=UPTEXT*>+<*sc*>");
  }
  return 0;
}

QOR_CFMT(cfmt_url) {
  (void)format;
  std::string text;
  if (!ReadText(table, row, col, element, &text)) return -1;
  std::string link;
  TagUnderLine(link, text.c_str(), true);
  TagFontColor(link, link.c_str(), 0xFF0000);  // blue: red 0, green 0, blue 255
  out.WrapLink(link.c_str());
  return 0;
}

QOR_CFMT(cfmt_directory) {
  std::string key;
  if (!ReadText(table, row, col, element, &key)) return -1;
  // A missing parameter or one of another kind casts to null. Like an unknown key, that leaves the
  // text empty but returns 0.
  const auto* dictionary = dynamic_cast<const CFuncParam_Directory*>(format.Param());
  const std::string* value = dictionary ? dictionary->Find(key) : nullptr;
  if (value) out.Append(value->c_str());
  return 0;
}

QOR_CFMT(cfmt_default_volume) {
  double value = 0;
  bool integer_form = false;
  int64_t integer = 0;
  switch (table && col >= 0 && col < table_cols(table) ? table_col_type(table, col) : 0) {
    case kColShort:
    case kColInt:
    case kColUShort:
      if (!ReadInteger(table, row, col, element, &integer)) return -1;
      integer_form = true;
      value = static_cast<double>(integer);
      break;
    case kColFloat:
    case kColPFloat:
    case kColVFloat:
      if (!ReadNumber(table, row, col, element, &value)) return -1;
      break;
    default: return -1;
  }
  const auto* d = dynamic_cast<const CFuncParam_Directory*>(format.Param());
  const std::string* colour = d ? d->Find("sc") : nullptr;
  if (d && !colour) colour = d->Find("syscolor");
  // A zero becomes the dash in its colour, without prefix, suffix or percent sign.
  if (value == 0) {
    if (colour)
      out.AppendF("<*sc=%s*>%s<*sc*>", colour->c_str(), kDash);
    else
      out.Append(kDash);
    return 0;
  }
  if (!d) {
    if (integer_form)
      out.AppendF("%d", static_cast<int>(integer));
    else
      out.AppendF("%.2f", value);
    return 0;
  }
  const std::string* per = d->Find("per");
  const std::string* percent = d->Find("%");
  const std::string* digit = d->Find("digit");
  // "per" overrides "%". The key "%" alone multiplies by 100, but the sign is written only when
  // its value is "1".
  const bool percent_sign = !per && percent && *percent == "1";
  std::string number;
  char text[512];
  // An integer stays whole unless "digit" is a number above 0. With "per" set to "w", 12345 gives
  // "1", cut off rather than rounded; with "digit" 2 as well it gives "1.23".
  if (integer_form && !(digit && IsNumberText(*digit) && std::atof(digit->c_str()) > 0)) {
    if (per) {
      const double unit = UnitValue(*per);
      integer = static_cast<int64_t>(static_cast<double>(integer) / unit);
    } else if (percent) {
      integer *= 100;
    }
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(integer));
  } else {
    if (per)
      value /= UnitValue(*per);
    else if (percent)
      value *= 100;
    const std::string* digitfix = d->Find("digitfix");
    // The test against 1 sees the value after scaling. One arm is a temporary, so the choice is a
    // string of its own, which the reference keeps alive.
    const std::string& decimals = digitfix && value < 1 ? *digitfix : digit ? *digit : std::string("2");
    const int places = std::atoi(decimals.c_str());
    std::snprintf(text, sizeof text, "%.*f", places < 0 ? 0 : places > 20 ? 20 : places, value);
  }
  number = text;
  // The colour tag opens before the prefix and closes after the suffix, so both are coloured with
  // the number.
  if (colour) out.AppendF("<*sc=%s*>", colour->c_str());
  if (const std::string* prefix = d->Find("prefix")) out.Append(prefix->c_str());
  out.Append(number.c_str());
  if (percent_sign) out.Append("%");
  if (const std::string* suffix = d->Find("suffix")) out.Append(suffix->c_str());
  if (colour) out.Append("<*sc*>");
  return 0;
}

}  // namespace qor_core
