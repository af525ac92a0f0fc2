/*
 * Maps times of day to grid indexes and builds the grid points those indexes refer to. GridMinutes
 * checks the session table for the size and append functions, which yield nothing for a table it
 * rejects. The two index functions do not make that check, so a caller has to compare their result
 * with the grid's size before using it.
 */
#include "plugin_view/calc_units/minute_grid_internal.h"

#include <algorithm>
#include <climits>

namespace qor_chart {

namespace {

int64_t Begin(const ObjectInfo& info, int k) { return info.open_close_time[2 * k]; }
int64_t End(const ObjectInfo& info, int k) { return info.open_close_time[2 * k + 1]; }

// Clamps rather than wraps, so a huge index cannot turn into a small valid one.
int Narrow(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Whole minutes of all sessions, -1 when a session runs backwards or the
// day passes kMaxGridMinutes.
int64_t GridMinutes(const ObjectInfo& info) {
  int64_t minutes = 0;
  for (int k = 0, n = SessionCount(info); k < n; ++k) {
    if (End(info, k) < Begin(info, k)) return -1;
    // Sessions 09:30 to 11:30 and 13:00 to 15:00 give 120 + 120 = 240.
    minutes += (End(info, k) - Begin(info, k)) / 60;
    if (minutes > kMaxGridMinutes) return -1;
  }
  return minutes;
}

}  // namespace

const ObjectInfo& SessionsOrNone(const ObjectInfo* info) {
  static const ObjectInfo kNone = [] {
    ObjectInfo none;
    none.open_close_num = 0;
    return none;
  }();
  return info ? *info : kNone;
}

int TodayMinuteIndex(int64_t t, int preOpen, const ObjectInfo& info) {
  const int n = SessionCount(info);
  if (n == 0 || t > End(info, n - 1)) return -1;
  const int64_t p = preOpen;
  if (t < Begin(info, 0)) {
    // With preOpen 15 and a 09:30 begin, 09:29 gives 14 and 09:30 gives 15 below; 09:15 itself is
    // outside.
    if (t > Begin(info, 0) - 60 * p) return Narrow((t + 60 * p - Begin(info, 0)) / 60);
    return -1;
  }
  int64_t s = 0;
  for (int k = 0; k < n; ++k) {
    // Both ends count as inside. Without pre-open minutes, 11:30 gives 120, 13:00 also 0 + 120,
    // and 13:01 gives 121.
    if (Begin(info, k) <= t && t <= End(info, k))
      return Narrow((t - Begin(info, k)) / 60 + s + std::max<int64_t>(p, 0));
    s += (End(info, k) - Begin(info, k)) / 60;
  }
  return -1;
}

int HistoryMinuteSlot(int64_t t, int preOpen, const ObjectInfo& info) {
  const int n = SessionCount(info);
  t = t / 60 * 60;
  if (n == 0 || t > End(info, n - 1)) return -1;
  if (t < Begin(info, 0) && preOpen <= 0) return -1;
  int64_t s = 0;
  for (int k = 0; k < n; ++k) {
    // One less than today's index without pre-open minutes: 09:30 gives -1, 09:31 gives 0, 15:00
    // gives 239.
    if (Begin(info, k) <= t && t <= End(info, k)) return Narrow((t - Begin(info, k)) / 60 + s - 1);
    s += (End(info, k) - Begin(info, k)) / 60;
  }
  return -2;
}

int64_t MarketDayStart(int32_t t, const TradeDates& dates) {
  // Times within the zone offset of the 32-bit end wrap like the rest.
  const int64_t shifted = std::min<int64_t>(static_cast<int64_t>(t) + kMarketZoneSeconds, INT32_MAX);
  // The date is looked up on the market's clock; taking the offset off again makes the result
  // comparable with record times.
  return static_cast<int64_t>(dates.Of(static_cast<int32_t>(shifted))) - kMarketZoneSeconds;
}

int TodayGridPoints(const ObjectInfo& info) {
  const int64_t minutes = GridMinutes(info);
  return minutes > 0 ? static_cast<int>(minutes + 1) : 0;
}

int HistoryBlockPoints(const ObjectInfo& info) {
  const int points = TodayGridPoints(info);
  return points > 0 ? points - 1 : 0;
}

void AppendTodayGrid(QorSeries& out, int64_t dayStart, const ObjectInfo& info) {
  if (TodayGridPoints(info) == 0) return;
  for (int k = 0, n = SessionCount(info); k < n; ++k) {
    const int64_t minutes = (End(info, k) - Begin(info, k)) / 60;
    // Later sessions start at 1 because their begin shares the index of the previous end.
    for (int64_t j = k == 0 ? 0 : 1; j <= minutes; ++j)
      out.emplace_back(static_cast<int32_t>(dayStart + Begin(info, k) + 60 * j), 0.0f);
  }
}

void AppendHistoryBlock(QorSeries& out, int64_t dayStart, const ObjectInfo& info) {
  if (HistoryBlockPoints(info) == 0) return;
  for (int k = 0, n = SessionCount(info); k < n; ++k) {
    const int64_t minutes = (End(info, k) - Begin(info, k)) / 60;
    // Starting at 1 in every session leaves out the opening point, matching HistoryMinuteSlot.
    for (int64_t j = 1; j <= minutes; ++j)
      out.emplace_back(static_cast<int32_t>(dayStart + Begin(info, k) + 60 * j), 0.0f);
  }
}

}  // namespace qor_chart
