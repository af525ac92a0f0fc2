// Cell reads and the number texts of the column format functions.
#include <cmath>
#include <cstdio>
#include <cstring>

#include <ctime>
#include "base/time/fixed_point.h"
#include "core/format/cell_read_internal.h"
#include "core/format/table_format_internal.h"
#include "platform/bytes/little_endian.h"
#include "platform/text/dbcs.h"

namespace qor_core {
namespace {

// Reads table cells as numbers, integers, text and times, and builds the short number texts that
// the column formats share. The element reads go through ElementBytes, which checks the row, the
// column and the element's place in the cell before a byte is loaded; a failed check comes back as
// false. ReadText tests the row and column itself, because char and string columns are read whole.
// The by-name reads look up the column and pass element 0 on. The price, volume and amount texts
// pick their decimals and units from row 0 of the format's object and market tables.
bool InTable(table_t* table, int row, int col) {
  return table && row >= 0 && row < table_rows(table) && col >= 0 && col < table_cols(table);
}

std::string Printf(const char* format, double x) {
  char text[512];
  // The longest double with 20 decimals takes 331 characters (sign, 309 digits, point, decimals),
  // so 512 bytes hold every text asked for in this file.
  std::snprintf(text, sizeof text, format, x);
  return text;
}

}  // namespace

int64_t ZoneOffset() {
  // The run time's daylight bias and its zone's offset from UTC (seconds west).
  tzset();
  return (daylight ? -3600 : 0) + timezone;
}

bool UtcTime(int64_t t, struct tm* out) {
  const time_t seconds = static_cast<time_t>(t);
  // The range is tested first, so out stays untouched for a time outside it.
  return t >= 0 && t <= 0x7FFFFFFF && gmtime_r(&seconds, out) != nullptr;
}

bool LocalTime(int64_t t, struct tm* out) {
  const time_t seconds = static_cast<time_t>(t);
  return t >= 0 && localtime_r(&seconds, out) != nullptr;
}

int ElementSize(table_t* table, int col) {
  switch (table_col_type(table, col)) {
    case kColShort:
    case kColUShort: return 2;
    case kColInt:
    case kColFloat:
    case kColUInt: return 4;
    case kColInt64:
    case kColDouble:
    case kColUInt64: return 8;
    // With the whole cell as one element, ElementBytes accepts only element 0: for element 1, 2 *
    // size already exceeds the cell.
    default: return table_col_size(table, col);
  }
}

const unsigned char* ElementBytes(table_t* table, int row, int col, int element) {
  if (!InTable(table, row, col) || element < 0) return nullptr;
  const int size = ElementSize(table, col);
  // An int column of 12 bytes holds elements 0 to 2; element 3 would need 16 bytes and gives null.
  if (size <= 0 || (element + 1) * size > table_col_size(table, col)) return nullptr;
  const auto* cell = static_cast<const unsigned char*>(table_get_buff(table, row, col));
  return cell ? cell + element * size : nullptr;
}

bool ReadNumber(table_t* table, int row, int col, int element, double* out) {
  const unsigned char* at = ElementBytes(table, row, col, element);
  if (!at) return false;
  switch (table_col_type(table, col)) {
    case kColFloat: {
      // The bits are loaded as an integer and copied into the float, so neither the cell's
      // alignment nor the host's byte order matters.
      const uint32_t bits = qor_platform::LoadLE32(at);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      *out = value;
      return true;
    }
    case kColPFloat: *out = PFloat(qor_platform::LoadLE64(at)).GetValue(); return true;
    case kColVFloat: *out = VFloat(qor_platform::LoadLE64(at)).GetValue(); return true;
    // Integer and double columns fail here; nothing is converted to fit.
    default: return false;
  }
}

bool ReadInteger(table_t* table, int row, int col, int element, int64_t* out) {
  const unsigned char* at = ElementBytes(table, row, col, element);
  if (!at) return false;
  switch (table_col_type(table, col)) {
    // The cast to 16 signed bits comes before the widening and keeps the sign: bytes FF FF read as
    // -1 here, but as 65535 in a kColUShort column.
    case kColShort: *out = static_cast<int16_t>(qor_platform::LoadLE16(at)); return true;
    case kColInt: *out = static_cast<int32_t>(qor_platform::LoadLE32(at)); return true;
    case kColUShort: *out = qor_platform::LoadLE16(at); return true;
    default: return false;
  }
}

bool ReadText(table_t* table, int row, int col, int element, std::string* out) {
  if (!InTable(table, row, col)) return false;
  char number[32];
  switch (table_col_type(table, col)) {
    case kColChar: {
      const auto* cell = static_cast<const char*>(table_get_buff(table, row, col));
      if (!cell) return false;
      const size_t size = static_cast<size_t>(table_col_size(table, col));
      // A text that fills its cell has no closing zero, so the search stops at the column size.
      out->assign(cell, strnlen(cell, size));
      return true;
    }
    case kColString: {
      const char* text = table_get_str(table, row, col);
      // A null string reads as an empty text and still succeeds, so callers that need text must
      // test for empty themselves.
      out->assign(text ? text : "");
      return true;
    }
    case kColInt:
    case kColUInt:
    case kColUShort: {
      const unsigned char* at = ElementBytes(table, row, col, element);
      if (!at) return false;
      const int type = table_col_type(table, col);
      if (type == kColInt)
        std::snprintf(number, sizeof number, "%d", static_cast<int32_t>(qor_platform::LoadLE32(at)));
      else if (type == kColUInt)
        std::snprintf(number, sizeof number, "%u", qor_platform::LoadLE32(at));
      else
        std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(qor_platform::LoadLE16(at)));
      out->assign(number);
      return true;
    }
    default: return false;
  }
}

bool ReadTime(table_t* table, int row, int col, int element, int64_t* out) {
  const unsigned char* at = ElementBytes(table, row, col, element);
  if (!at) return false;
  switch (table_col_type(table, col)) {
    case kColInt: {
      int64_t t = static_cast<int32_t>(qor_platform::LoadLE32(at));
      // Zero means no time and stays zero, so callers can still test for it. With an offset of
      // -28800, 34200 becomes 5400, which LocalTime in that zone turns back into 09:30.
      if (t != 0) t += ZoneOffset();
      *out = t;
      return true;
    }
    case kColTime:
      // The table type's own time: the seconds in the cell's upper four bytes.
      *out = static_cast<int32_t>(qor_platform::LoadLE32(at + 4));
      return true;
    default: return false;
  }
}

bool ReadNumber(table_t* table, int row, const char* name, double* out) {
  // The null test must come before the name look-up, which already uses the table. A negative
  // column index then fails in InTable.
  return table && ReadNumber(table, row, table_col_index(table, name), 0, out);
}

bool ReadInteger(table_t* table, int row, const char* name, int64_t* out) {
  return table && ReadInteger(table, row, table_col_index(table, name), 0, out);
}

bool ReadText(table_t* table, int row, const char* name, std::string* out) {
  return table && ReadText(table, row, table_col_index(table, name), 0, out);
}

bool ReadRowOrQuote(CTableFormat& format, table_t* table, int row, const char* name, double* out) {
  // The column's presence decides, not the success of the read: if the table has the column but
  // the cell can't be read, the quote is not tried.
  if (table_col_index(table, name) >= 0) return ReadNumber(table, row, name, out);
  return ReadNumber(format.Quote(), 0, name, out);
}

bool IsShareMarket(CTableFormat& format) {
  int64_t label = 0;
  // Without a readable label the market counts as not in shares, so volumes are written in full
  // and amounts in ten-thousands.
  if (!ReadInteger(format.MarketInfo(), 0, "marketlable", &label)) return false;
  return label == 19272 || label == 21320;
}

std::string PriceText(CTableFormat& format, double x) {
  if (x >= 100000) return Printf("%.0f", x);
  int64_t digits = 0;
  if (!ReadInteger(format.ObjectInfo(), 0, "pricedigit", &digits)) return Printf("%.02f", x);
  char price_format[32];
  // Builds the format text itself: 3 digits give "%.03f", which is a precision of 3. The clamp to
  // 0 to 20 also bounds the length of the result.
  std::snprintf(price_format, sizeof price_format, "%%.0%df",
                static_cast<int>(digits < 0    ? 0
                                 : digits > 20 ? 20
                                               : digits));
  return Printf(price_format, x);
}

std::string VolumeText(CTableFormat& format, double x) {
  if (IsShareMarket(format)) {
    // The largest limit is tested first. 12345678 gives "12.35M", 123456 gives "123K", 12345 gives
    // "12.3K", and anything below 10000 is written in full.
    if (x >= 10000000) return Printf("%.2fM", x / 1000000);
    if (x >= 100000) return Printf("%.0fK", x / 1000);
    if (x >= 10000) return Printf("%.1fK", x / 1000);
  }
  return Printf("%.0f", x);
}

std::string AmountText(CTableFormat& format, double x) {
  if (!IsShareMarket(format)) {
    // Counts in ten-thousands without a unit letter: 1234567 gives "123" and 56789 gives "5.68".
    const double y = x / 10000;
    return Printf(y >= 100 ? "%.0f" : "%.02f", y);
  }
  // y is in thousands, so dividing it by 1000 again gives millions: 1500000 is y = 1500 and prints
  // "1.50M", while 150000 prints "150K".
  const double y = x / 1000;
  if (y >= 100000) return Printf("%.01fM", y / 1000);
  if (y >= 1000) return Printf("%.02fM", y / 1000);
  if (y >= 100) return Printf("%.0fK", y);
  if (y >= 10) return Printf("%.01fK", y);
  return Printf("%.02fK", y);
}

std::string TickCountText(int64_t n) {
  // Rounds to whole thousands, so 1600 gives "2K".
  if (n >= 1000) return Printf("%.0fK", static_cast<double>(n) / 1000);
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(n));
  return text;
}

double UnitValue(const std::string& name) {
  struct Unit {
    const char* name;
    double value;
  };
  // clang-format off
  static const Unit kUnits[] = {
      {"k", 1024.0}, {"m", 1048576.0}, {"g", 1073741824.0}, {"t", 1099511627776.0},
      {"p", 1125899906842624.0}, {"s", 10}, {"b", 100}, {"q", 1000}, {"w", 1e4}, {"sw", 1e5},
      {"bw", 1e6}, {"qw", 1e7}, {"y", 1e8}, {"sy", 1e9}, {"by", 1e10}, {"qy", 1e11}, {"wy", 1e12},
      {"swy", 1e13}, {"bwy", 1e14}, {"qwy", 1e15}};
  // clang-format on
  for (const Unit& unit : kUnits)
    if (qor_platform::GbkEqualNoCase(name, unit.name)) return unit.value;
  // Callers divide by the result, so an unknown unit leaves the number as it is.
  return 1;
}

const char* ReportPeriod(CTableFormat& format) {
  std::string market;
  if (ReadText(format.MarketInfo(), 0, "market", &market) && market == "KH") return "年报";
  int64_t repdate = 0;
  if (!ReadInteger(format.Finance(), 0, "repdate", &repdate)) return "年报";
  // The month is cut out of a yyyymmdd number: 20240430 % 10000 is 430, and 430 / 100 is 4, the
  // first quarter's report. Months 11, 12 and 1 fall through to the annual one.
  const int64_t month = (repdate % 10000) / 100;
  if (month >= 2 && month <= 4) return "一季报";
  if (month >= 5 && month <= 7) return "中报";
  if (month >= 8 && month <= 10) return "三季报";
  return "年报";
}

}  // namespace qor_core
