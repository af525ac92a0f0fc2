// The column format functions that compare a row with the previous one:
// minute and second times, minute volumes, tick counts and tick volumes.
#include <cmath>
#include <ctime>

#include "core/format/cell_read_internal.h"
#include "core/format/column_format_internal.h"

namespace qor_core {
namespace {

// "%d:%d" of hour and minute, or ":%d" of the seconds in the small font when
// the previous row has the same hour and minute (compared from first_compared on).
int ClockTime(FormatBuffer& out, table_t* table, int row, int col, int element, int first_compared) {
  int64_t t;
  if (!ReadInteger(table, row, col, element, &t)) return -1;
  struct tm now {};
  if (!UtcTime(t, &now)) return -1;
  int64_t before;
  struct tm previous {};
  if (row >= first_compared && ReadInteger(table, row - 1, col, element, &before) &&
      UtcTime(before, &previous) && previous.tm_hour == now.tm_hour && previous.tm_min == now.tm_min) {
    out.AppendF(":%d", now.tm_sec);
    out.WrapSmallFont();
  } else {
    out.AppendF("%d:%d", now.tm_hour, now.tm_min);
  }
  out.WrapSysColor(kText);
  return 0;
}

}  // namespace

QOR_CFMT(cfmt_mintime) {
  (void)format;
  return ClockTime(out, table, row, col, element, 2);
}

QOR_CFMT(cfmt_sectime) {
  (void)format;
  return ClockTime(out, table, row, col, element, 1);
}

QOR_CFMT(cfmt_minvolume) {
  double x;
  if (!ReadNumber(table, row, col, element, &x)) return -1;
  int64_t attrib = 0;
  const bool coloured = ReadInteger(format.ObjectInfo(), 0, "attrib", &attrib);
  if (row == 0) {
    out.Append(VolumeText(format, x).c_str());
  } else {
    double before;
    if (!ReadNumber(table, row - 1, col, element, &before)) return -1;
    double difference = x - before;
    if (difference < 0) difference = 0;
    if (IsShareMarket(format) && difference > 800 && difference < 1000) {
      // A difference just short of a thousand shares is the float's rounding.
      const double next = std::ceil(difference / 1000) * 1000;
      if (next - difference <= x / 8388607) difference = next;
    }
    if (difference > 0) out.Append(VolumeText(format, difference).c_str());
  }
  if (coloured) out.WrapSysColor((attrib & 0x8000) ? kDownText : kUpText);
  return 0;
}

QOR_CFMT(cfmt_mintick) {
  (void)format;
  int64_t n;
  if (!ReadInteger(table, row, col, element, &n)) return -1;
  if (row == 0) {
    out.Append(TickCountText(n).c_str());
  } else {
    int64_t before;
    if (!ReadInteger(table, row - 1, col, element, &before) || n < before) return -1;
    out.Append(TickCountText(n - before).c_str());
  }
  out.WrapSysColor(kText);
  return 0;
}

QOR_CFMT(cfmt_tickvolume) {
  if (row == 0) {
    out.Append("0");
    return 0;
  }
  int64_t now, before, volunit;
  if (!ReadInteger(table, row, col, element, &now) || !ReadInteger(table, row - 1, col, element, &before))
    return -1;
  if (!ReadInteger(format.ObjectInfo(), 0, "volunit", &volunit) || volunit == 0) return -1;
  const int64_t magnitude = now > before ? now - before : before - now;
  const int64_t lots = (magnitude * 2 + volunit) / (2 * volunit);
  if (lots == 0 || (now == 0 && before == 0))
    out.Append(kDash);
  else
    out.AppendF("%d", static_cast<int>(lots));
  if (now > before)
    out.WrapSysColor(kUpText);
  else if (now < before)
    out.WrapSysColor(kDownText);
  return 0;
}

}  // namespace qor_core
