/*
 * Maps a chart period and its options to the formula runtime's period number, and turns a split
 * option into text. ToDataPeriod settles out-of-range periods first, computes the periods that
 * carry an N through Counted and looks up the rest in kPlain. SplitText relies on FormatInt64 for
 * its digits.
 */
#include "plugin_view/chart_data/formula_period.h"

#include <cinttypes>
#include <cstdio>

namespace qor_chart {

namespace {

constexpr int32_t kMaxMinutesN = 300;
constexpr int32_t kMaxDaysN = 1000;

// Chart periods 0 to 15 that need no option.
constexpr int32_t kPlain[16] = {kPeriodIntraday,
                                ::kPeriodTick,
                                ::kPeriod1Min,
                                ::kPeriod5Min,
                                ::kPeriod15Min,
                                ::kPeriod30Min,
                                ::kPeriod60Min,
                                ::kPeriodDay,
                                ::kPeriodWeek,
                                ::kPeriodMonth,
                                0,
                                ::kPeriodYear,
                                ::kPeriodQuarter,
                                ::kPeriodHalfYear,
                                0,
                                0};

// Both ends of the range are valid: with base 1000 and max 300, N = 300 gives 1300, while 0 and
// 301 give kPeriodInvalid.
DataPeriod Counted(int32_t base, int32_t n, int32_t max) {
  return n >= 1 && n <= max ? static_cast<DataPeriod>(base + n) : kPeriodInvalid;
}

}  // namespace

DataPeriod ToDataPeriod(ChartPeriod period, const ChartOptions& options) {
  if (period < 0) return kPeriodInvalid;
  // With the negative check above, this keeps the kPlain index below within the table's 16
  // entries.
  if (period > kPeriodNDays) return static_cast<DataPeriod>(period);
  switch (period) {
    case kPeriodMultiDay: return static_cast<DataPeriod>(kMultiDayDataPeriod);
    case kPeriodNMinutes: return Counted(1000, options.minuteN, kMaxMinutesN);
    case kPeriodNDays: return Counted(2000, options.dayN, kMaxDaysN);
    default: return static_cast<DataPeriod>(kPlain[period]);
  }
}

std::string SplitText(int32_t kSplit) { return kSplit < 0 ? std::string() : FormatInt64(kSplit); }

std::string FormatInt64(int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%" PRId64, value);
  return text;
}

}  // namespace qor_chart
