// The column format functions of single values: raw cells, codes, times,
// prices, changes, ratios, volumes and amounts.
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "base/time/fixed_point.h"
#include "core/format/cell_read_internal.h"
#include "core/format/column_format_internal.h"
#include "platform/bytes/little_endian.h"

namespace qor_core {

// Formats single cells as text with a system colour. Most functions are thin wrappers that give a
// shared helper its number format, scale and colour; the helper reads the cell, appends the text
// and wraps the colour round it last. An unreadable cell returns -1 before anything is appended,
// except in cfmt_raw, which returns 0 with an empty text. Prices and changes also need "new" or
// "lastclose", taken from the row or else from the quote. The dash defined here stands for a zero
// wherever a function does not write or reject it.
const char kDash[] = "\xA1\xAA";  // "—"

namespace {

// Zero has a colour of its own here, which suits differences that may be exactly 0.
SysColor UpEqualDown(double v) { return v > 0 ? kUpText : v == 0 ? kEquText : kDownText; }
// Zero would take the down colour, so the callers of this one reject a zero cell before they ask
// for a colour.
SysColor UpDown(double v) { return v > 0 ? kUpText : kDownText; }

// The price text cut at its point, the decimals underlined.
void AppendSplitPrice(FormatBuffer& out, const std::string& text) {
  // The point itself is dropped: "12.34" becomes "12" followed by "34" in the underline tag. A
  // price without decimals has no point and is appended whole.
  const size_t point = text.find('.');
  if (point == std::string::npos) {
    out.Append(text.c_str());
    return;
  }
  out.Append(text.data(), point);
  std::string decimals;
  WriteTag(decimals, kTagUnderline, "1", text.c_str() + point + 1);
  out.Append(decimals.c_str());
}

// A zero is written like any other number, replaced by the dash, or makes the function fail. The
// enum is scoped, so Zero::kDash does not clash with the text kDash.
enum class Zero { kWrite, kDash, kFail };
// Only kFixed uses the colour passed in; the other two go by the sign of the cell's value.
enum class Colour { kFixed, kUpEqualDown, kUpDown };

// The number times scale in the format; what a zero does and how the text
// is coloured vary by function.
int Number(FormatBuffer& out, table_t* table, int row, int col, int element, const char* number_format,
           double scale, Zero zero, Colour colour, SysColor fixed = kText) {
  double x;
  if (!ReadNumber(table, row, col, element, &x)) return -1;
  // The zero tests and the colour use the cell's value before scaling. With scale 100 and
  // "%.02f%%", 0.0123 prints "1.23%"; 0.00001 prints "0.00%" but still counts as up.
  if (x == 0 && zero == Zero::kFail) return -1;
  if (x == 0 && zero == Zero::kDash)
    out.Append(kDash);
  else
    out.AppendF(number_format, x * scale);
  out.WrapSysColor(colour == Colour::kFixed    ? fixed
                   : colour == Colour::kUpDown ? UpDown(x)
                                               : UpEqualDown(x));
  return 0;
}

int Price(FormatBuffer& out, CTableFormat& format, table_t* table, int row, int col, int element) {
  double x, lastclose;
  if (!ReadNumber(table, row, col, element, &x)) return -1;
  // The last close is needed for the colour alone, yet without it the function fails, so no price
  // appears uncoloured.
  if (!ReadRowOrQuote(format, table, row, "lastclose", &lastclose)) return -1;
  if (x == 0)
    out.Append(kDash);
  else
    AppendSplitPrice(out, PriceText(format, x));
  // The dash is coloured by the same comparison: a price of 0 against a last close of 10 takes the
  // down colour.
  out.WrapSysColor(UpEqualDown(x - lastclose));
  return 0;
}

int ChangeRatio(FormatBuffer& out, CTableFormat& format, table_t* table, int row, int col, int element,
                const char* ratio_format) {
  double x, now, lastclose;
  if (!ReadNumber(table, row, col, element, &x)) return -1;
  // The cell gives only the number. Whether the dash replaces it depends on "new", and the colour
  // on "new" against "lastclose", so a ratio of 0.05 with "new" at 0 shows the dash.
  if (!ReadRowOrQuote(format, table, row, "new", &now)) return -1;
  if (!ReadRowOrQuote(format, table, row, "lastclose", &lastclose)) return -1;
  if (now == 0)
    out.Append(kDash);
  else
    out.AppendF(ratio_format, x * 100);
  out.WrapSysColor(UpEqualDown(now - lastclose));
  return 0;
}

int Volume(FormatBuffer& out, CTableFormat& format, table_t* table, int row, int col, int element,
           SysColor color) {
  double x;
  if (!ReadNumber(table, row, col, element, &x)) return -1;
  // The temporary string from VolumeText lives until the end of this statement, so its characters
  // are still valid inside Append.
  out.Append(x == 0 ? kDash : VolumeText(format, x).c_str());
  // These two column names override the caller's colour, whichever volume function the column
  // uses.
  const char* name = table_col_name(table, col);
  if (name && std::strcmp(name, "buyvolume") == 0)
    color = kMmpBuyVol;
  else if (name && std::strcmp(name, "sellvolume") == 0)
    color = kMmpSellVol;
  out.WrapSysColor(color);
  return 0;
}

int Amount(FormatBuffer& out, CTableFormat& format, table_t* table, int row, int col, int element,
           SysColor color) {
  double x;
  if (!ReadNumber(table, row, col, element, &x)) return -1;
  out.Append(x == 0 ? kDash : AmountText(format, x).c_str());
  out.WrapSysColor(color);
  return 0;
}

}  // namespace

QOR_CFMT(cfmt_raw) {
  (void)format;
  const unsigned char* at = ElementBytes(table, row, col, element);
  // Type 0 stands for a missing table or a column out of range and keeps the string and binary
  // branches from touching the table.
  const int type = table && col >= 0 && col < table_cols(table) ? table_col_type(table, col) : 0;
  // String and binary cells are fetched through the table's own getters, so they are handled
  // before the test of the element's bytes and ignore the element.
  if (type == kColString) {
    const char* text = row >= 0 && row < table_rows(table) ? table_get_str(table, row, col) : nullptr;
    if (text) out.Append(text);
    return 0;
  }
  if (type == kColBinary) {
    if (row < 0 || row >= table_rows(table)) return 0;
    const void* bytes = table_get_binary(table, row, col);
    const int length = table_get_binary_len(table, row, col);
    // The length is passed along because binary data may contain zero bytes.
    if (bytes && length > 0) out.Append(static_cast<const char*>(bytes), static_cast<size_t>(length));
    return 0;
  }
  if (!at) return 0;
  using qor_platform::LoadLE16;
  using qor_platform::LoadLE32;
  using qor_platform::LoadLE64;
  switch (type) {
    case kColChar: {
      const size_t size = static_cast<size_t>(table_col_size(table, col));
      // The column size bounds the search, as a full cell has no closing zero.
      const size_t length = strnlen(reinterpret_cast<const char*>(at), size);
      if (length == 0)
        out.Append(kDash);
      else
        out.Append(reinterpret_cast<const char*>(at), length);
      return 0;
    }
    case kColShort:
    case kColInt: {
      const int v =
          type == kColShort ? static_cast<int16_t>(LoadLE16(at)) : static_cast<int32_t>(LoadLE32(at));
      if (v == 0)
        out.Append(kDash);
      else
        out.AppendF("%d", v);
      return 0;
    }
    case kColInt64: {
      const long long v = static_cast<int64_t>(LoadLE64(at));
      if (v == 0)
        out.Append(kDash);
      else
        out.AppendF("%lld", v);
      return 0;
    }
    case kColUShort:
    case kColUInt: {
      const unsigned v = type == kColUShort ? LoadLE16(at) : LoadLE32(at);
      if (v == 0)
        out.Append(kDash);
      else
        out.AppendF("%u", v);
      return 0;
    }
    case kColUInt64: {
      const unsigned long long v = LoadLE64(at);
      if (v == 0)
        out.Append(kDash);
      else
        out.AppendF("%llu", v);
      return 0;
    }
    case kColFloat:
    case kColDouble:
    case kColPFloat:
    case kColVFloat: {
      double v = 0;
      // ReadNumber has no case for double columns, so their bits are decoded here; the other three
      // types go through it.
      if (type == kColDouble) {
        const uint64_t bits = LoadLE64(at);
        std::memcpy(&v, &bits, sizeof v);
      } else {
        ReadNumber(table, row, col, element, &v);
      }
      // "%f" writes six decimals, so 0.5 prints as "0.500000".
      if (v == 0)
        out.Append(kDash);
      else
        out.AppendF("%f", v);
      return 0;
    }
    case kColTime: {
      int64_t seconds = 0;
      // The result can be ignored: the element's bytes were found above and the type is kColTime,
      // which ReadTime accepts.
      ReadTime(table, row, col, element, &seconds);
      if (seconds == 0)
        out.Append(kDash);
      else
        out.AppendF("%lld", static_cast<long long>(seconds));
      return 0;
    }
    default: return 0;
  }
}

QOR_CFMT(cfmt_obj) {
  (void)format;
  std::string code;
  if (!ReadText(table, row, col, element, &code) || code.size() <= 2) return -1;
  // The search starts after the two leading characters that are cut off, and the text ends before
  // the point: "AB1234.C" gives "1234". Without a point the rest of the code is taken. Codes of
  // two characters or fewer have already failed.
  const size_t dot = code.find('.', 2);
  out.Append(code.data() + 2, (dot == std::string::npos ? code.size() : dot) - 2);
  out.WrapSysColor(kLstColName);
  return 0;
}

QOR_CFMT(cfmt_time) {
  int64_t t;
  if (!ReadTime(table, row, col, element, &t)) return -1;
  if (t == 0) {
    out.Append(kDash);
  } else {
    // A parameter that is missing or not a string casts to null, and the default pattern applies.
    const auto* param = dynamic_cast<const CFuncParam_String*>(format.Param());
    const char* pattern = param ? param->Text().c_str() : "%H:%M:%S";
    struct tm local {};
    char text[256];
    // A time below 0 or an empty pattern leaves the text empty, and the function still succeeds.
    if (LocalTime(t, &local) && *pattern) {
      // strftime returns 0 when the result does not fit and leaves the buffer undefined, so
      // exactly the returned length is appended.
      const size_t length = std::strftime(text, sizeof text, pattern, &local);
      out.Append(text, length);
    }
  }
  out.WrapSysColor(kText);
  return 0;
}

QOR_CFMT(cfmt_price) { return Price(out, format, table, row, col, element); }

QOR_CFMT(cfmt_updn) {
  double change, now;
  if (!ReadNumber(table, row, col, element, &change)) return -1;
  if (!ReadRowOrQuote(format, table, row, "new", &now)) return -1;
  if (now == 0) {
    out.Append(kDash);
  } else {
    // The sign is written by hand and the price text gets the magnitude, so a change of -0.15 does
    // not carry a second minus into the split price.
    out.Append(change > 0 ? "+" : "-");
    AppendSplitPrice(out, PriceText(format, std::fabs(change)));
  }
  out.WrapSysColor(UpEqualDown(change));
  return 0;
}

QOR_CFMT(cfmt_updnratio) { return ChangeRatio(out, format, table, row, col, element, "%.02f"); }
QOR_CFMT(cfmt_updnrat) { return ChangeRatio(out, format, table, row, col, element, "%.02f%%"); }

QOR_CFMT(cfmt_exchange) {
  (void)format;
  return Number(out, table, row, col, element, "%.02f", 100, Zero::kDash, Colour::kFixed, kLstStkName);
}
QOR_CFMT(cfmt_exratio) {
  (void)format;
  return Number(out, table, row, col, element, "%.02f%%", 100, Zero::kDash, Colour::kFixed, kLstStkName);
}

// The three volume functions differ only in the colour they pass, which the column names tested in
// Volume can still replace.
QOR_CFMT(cfmt_volume) { return Volume(out, format, table, row, col, element, kLstStkName); }
QOR_CFMT(cfmt_inner) { return Volume(out, format, table, row, col, element, kDownText); }
QOR_CFMT(cfmt_outter) { return Volume(out, format, table, row, col, element, kUpText); }

QOR_CFMT(cfmt_amount) { return Amount(out, format, table, row, col, element, kLstColName); }
QOR_CFMT(cfmt_allvalue) { return Amount(out, format, table, row, col, element, kLstStkName); }
QOR_CFMT(cfmt_floatvalue) { return Amount(out, format, table, row, col, element, kLstStkName); }

QOR_CFMT(cfmt_nowvol) {
  double x;
  if (!ReadNumber(table, row, col, element, &x)) return -1;
  if (x == 0)
    out.Append(kDash);
  else
    out.AppendF("%.0f", std::fabs(x));
  int64_t attrib;
  if (!ReadInteger(format.Quote(), 0, "attrib", &attrib))
    out.WrapSysColor(kLstColName);
  else
    out.WrapSysColor((attrib & 1) ? kDownText : kUpText);
  return 0;
}

QOR_CFMT(cfmt_tickcount) {
  (void)format;
  int64_t n;
  if (!ReadInteger(table, row, col, element, &n)) return -1;
  if (n == 0)
    out.Append(kDash);
  else
    out.AppendF("%d", static_cast<int>(n));
  out.WrapSysColor(kText);
  return 0;
}

QOR_CFMT(cfmt_industry) {
  (void)format;
  std::string text;
  // An empty text counts as a failure, not as an empty cell.
  if (!ReadText(table, row, col, element, &text) || text.empty()) return -1;
  out.Append(text.c_str());
  out.WrapSysColor(kText);
  return 0;
}

QOR_CFMT(cfmt_updnspeed) {
  (void)format;
  // A zero speed is written as "0.00" in the equal colour, not as the dash.
  return Number(out, table, row, col, element, "%.2f", 100, Zero::kWrite, Colour::kUpEqualDown);
}
QOR_CFMT(cfmt_updnspeedrat) {
  (void)format;
  return Number(out, table, row, col, element, "%.2f%%", 100, Zero::kWrite, Colour::kUpEqualDown);
}

QOR_CFMT(cfmt_hilowratio) {
  (void)format;
  return Number(out, table, row, col, element, "%.02f", 100, Zero::kWrite, Colour::kFixed);
}
QOR_CFMT(cfmt_hilowrat) {
  (void)format;
  return Number(out, table, row, col, element, "%.02f%%", 100, Zero::kWrite, Colour::kFixed);
}

QOR_CFMT(cfmt_volratio) {
  (void)format;
  // The scale is 1 because the cell is printed as it stands, not as a percentage.
  return Number(out, table, row, col, element, "%.02f", 1, Zero::kDash, Colour::kFixed);
}

QOR_CFMT(cfmt_volpertick) {
  (void)format;
  return Number(out, table, row, col, element, "%.1f", 1, Zero::kDash, Colour::kFixed);
}

QOR_CFMT(cfmt_propri) {
  double x;
  // Zero fails here instead of giving the dash, so no report period is written without a number.
  if (!ReadNumber(table, row, col, element, &x) || x == 0) return -1;
  // A value of 12.5 with a "repdate" in June gives "12.50中报".
  out.AppendF("%.2f%s", x, ReportPeriod(format));
  out.WrapSysColor(kLstStkName);
  return 0;
}
QOR_CFMT(cfmt_prirev) { return cfmt_propri(out, format, table, row, col, element); }

QOR_CFMT(cfmt_wantratio) {
  (void)format;
  // Zero::kFail goes together with Colour::kUpDown, which has no colour for a zero.
  return Number(out, table, row, col, element, "%.02f", 100, Zero::kFail, Colour::kUpDown);
}
QOR_CFMT(cfmt_wantrat) {
  (void)format;
  return Number(out, table, row, col, element, "%.02f%%", 100, Zero::kFail, Colour::kUpDown);
}

QOR_CFMT(cfmt_wantdiff) {
  double x;
  if (!ReadNumber(table, row, col, element, &x) || x == 0) return -1;
  out.Append(VolumeText(format, x).c_str());
  out.WrapSysColor(UpDown(x));
  return 0;
}

}  // namespace qor_core
