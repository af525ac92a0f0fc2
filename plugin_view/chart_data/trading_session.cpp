#include "plugin_view/chart_data/trading_session.h"

#include <algorithm>

namespace qor_chart {

namespace {

int32_t Begin(const ObjectInfo& info, int i) { return info.open_close_time[2 * i]; }
int32_t End(const ObjectInfo& info, int i) { return info.open_close_time[2 * i + 1]; }
// Session lengths in whole minutes, in 64 bits: times come from answers.
int64_t Minutes(const ObjectInfo& info, int i) {
  return (static_cast<int64_t>(End(info, i)) - Begin(info, i)) / 60;
}

}  // namespace

int SessionCount(const ObjectInfo& info) {
  return std::clamp<int32_t>(info.open_close_num, 0, kMaxSessions);
}

int32_t GetSessionMinutes(const ObjectInfo& info) {
  int64_t s = 0;
  for (int i = 0, n = SessionCount(info); i < n; ++i) s += Minutes(info, i);
  return s > 0 ? static_cast<int32_t>(std::min<int64_t>(s + 1, INT32_MAX)) : 0;
}

int32_t MinuteIndexToTime(int k, int preOpen, const ObjectInfo& info) {
  const int n = SessionCount(info);
  if (k < 0 || n == 0) return 0;
  if (static_cast<int64_t>(k) >= static_cast<int64_t>(GetSessionMinutes(info)) + preOpen - 1)
    return End(info, n - 1);
  if (k < preOpen) return static_cast<int32_t>(Begin(info, 0) + (static_cast<int64_t>(k) - preOpen) * 60);
  int64_t m = preOpen;
  for (int i = 0; i < n; ++i) {
    m += Minutes(info, i);
    if (m > k) return static_cast<int32_t>(End(info, i) - (m - k) * 60);
  }
  return 0;
}

int32_t GetTradeDate(int32_t time, const ObjectInfo& info) { return TradeDates(info).Of(time); }

TradeDates::TradeDates(const ObjectInfo& info) {
  const int n = SessionCount(info);
  if (n <= 0) return;
  last_end_ = End(info, n - 1);
  if (Begin(info, 0) < 0) {
    kind_ = kEarly;  // the first session starts on the previous calendar day
  } else if (last_end_ >= 86400) {
    kind_ = kLate;  // the last session ends on the next calendar day
    last_end_ %= 86400;
  }
}

int32_t TradeDates::Of(int32_t time) const {
  // 64 bits: a day after or before a time near the ends of the range.
  const int64_t d = time / 86400 * 86400;
  const int64_t r = time - d;
  int64_t date = d;
  if (kind_ == kEarly && r > last_end_) date = d + 86400;
  if (kind_ == kLate && r <= last_end_) date = d - 86400;
  return static_cast<int32_t>(date);
}

}  // namespace qor_chart
