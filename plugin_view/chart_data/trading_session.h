// The trading-session arithmetic of the whole chart: the points of a trading
// day's minute grid, the time of the n-th grid point, and the trading date
// of a time. They read only the session count and times of an ObjectInfo;
// a count outside 0 to 6 is clamped, so no read passes the six sessions.
// Divisions by 60 truncate toward zero. Pure functions.
#pragma once

#include <cstdint>

#include "plugin_view/chart_data/chart_records.h"

namespace qor_chart {

// open_close_num clamped to 0 .. kMaxSessions.
int SessionCount(const ObjectInfo& info);

// One point per minute of every session plus the closing point (241 for
// the default sessions); 0 when the sessions hold no minute.
int32_t GetSessionMinutes(const ObjectInfo& info);

// Seconds from midnight of grid index k, where preOpen minutes precede the
// first session: k < 0 gives 0, the last index and beyond the end of the
// last session, indexes below preOpen count back from the first session's
// begin; 0 without sessions. The end of a session that another follows is
// not a point of the grid.
int32_t MinuteIndexToTime(int k, int preOpen, const ObjectInfo& info);

// The start of the trading date of a time (days counted in 86400 seconds):
// for sessions that begin on the previous calendar day, a time after the
// last session belongs to the next date; for sessions that end on the next
// calendar day, a time up to that end belongs to the previous date.
int32_t GetTradeDate(int32_t time, const ObjectInfo& info);

// GetTradeDate with the sessions read once, for walks over a series.
class TradeDates {
 public:
  explicit TradeDates(const ObjectInfo& info);
  int32_t Of(int32_t time) const;

 private:
  enum Kind { kPlain, kEarly, kLate } kind_ = kPlain;
  int32_t last_end_ = 0;
};

}  // namespace qor_chart
