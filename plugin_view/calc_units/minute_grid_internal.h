// The trading-minute grid of a security's day, as the ETF units lay their
// lines on it: which point a time of day falls on (today's grid, pre-open
// minutes counted; a history day's grid), the market day of a time, and the
// grid points themselves with their times.
//
// Sessions are the ObjectInfo's open_close_time pairs (seconds of the
// market's day, ascending), their count clamped to 0 .. kMaxSessions. Times
// of day are the market's (fixed UTC+8) whatever the local zone, so today's
// slots and history's agree. A session table that holds no minute, runs
// backwards or holds more than kMaxGridMinutes gives empty grids. Divisions
// truncate toward zero. Pure functions; no allocation beyond the grids.
#pragma once

#include <cstdint>

#include "plugin_view/chart_data/chart_records.h"
#include "plugin_view/chart_data/series.h"
#include "plugin_view/chart_data/trading_session.h"

namespace qor_chart {

// The record, or one without sessions for null.
const ObjectInfo& SessionsOrNone(const ObjectInfo* info);

// Longest trading day a grid is built for (sessions from an answer).
constexpr int64_t kMaxGridMinutes = 1440;
constexpr int32_t kMarketZoneSeconds = 28800;

// Today's index of a time of day t (seconds): preOpen minutes before the
// first session come first; the end of a session maps to the index of the
// next session's first minute. -1 outside.
int TodayMinuteIndex(int64_t t, int preOpen, const ObjectInfo& info);
// A history day's slot of t, cut to its minute: the minute ending at
// b_k + 60 is the first slot of session k, b_k itself the one before.
// -1 past the last session or before the first without pre-open minutes,
// -2 between sessions (or before the first with them).
int HistoryMinuteSlot(int64_t t, int preOpen, const ObjectInfo& info);

// The instant (seconds since 1970) at which the market day of t began, its
// trading date as GetTradeDate gives it in the market's zone.
int64_t MarketDayStart(int32_t t, const TradeDates& dates);
// Seconds of t since its market day began.
inline int64_t MarketSecondsOfDay(int32_t t, const TradeDates& dates) {
  return t - MarketDayStart(t, dates);
}

// Points of today's grid: the first session's begin and every minute end
// of every session (GetSessionMinutes of a valid table), else 0.
int TodayGridPoints(const ObjectInfo& info);
// Points of a history day's block: TodayGridPoints - 1, or 0.
int HistoryBlockPoints(const ObjectInfo& info);

// Appends today's grid of the market day starting at dayStart (values 0).
void AppendTodayGrid(QorSeries& out, int64_t dayStart, const ObjectInfo& info);
// Appends one history day block (values 0).
void AppendHistoryBlock(QorSeries& out, int64_t dayStart, const ObjectInfo& info);

}  // namespace qor_chart
