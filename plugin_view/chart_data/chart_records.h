// The per-security and per-indicator records a chart's data source keeps,
// named after the columns of the answers they are read from, and the chart
// period codes. All texts are GBK. Plain data owned by value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor_chart {

// The chart period; -1 until one is set, which every period-dependent
// operation takes as a bar period.
using ChartPeriod = int32_t;
constexpr ChartPeriod kPeriodNone = -1;
constexpr ChartPeriod kPeriodTrend = 0;  // the time-sharing trend
constexpr ChartPeriod kPeriodTick = 1;
constexpr ChartPeriod kPeriod1Min = 2;
constexpr ChartPeriod kPeriod5Min = 3;
constexpr ChartPeriod kPeriod15Min = 4;
constexpr ChartPeriod kPeriod30Min = 5;
constexpr ChartPeriod kPeriod60Min = 6;
constexpr ChartPeriod kPeriodDay = 7;
constexpr ChartPeriod kPeriodWeek = 8;
constexpr ChartPeriod kPeriodMonth = 9;
constexpr ChartPeriod kPeriodMultiDay = 10;
constexpr ChartPeriod kPeriodYear = 11;
constexpr ChartPeriod kPeriodQuarter = 12;
constexpr ChartPeriod kPeriodHalfYear = 13;
constexpr ChartPeriod kPeriodNMinutes = 14;
constexpr ChartPeriod kPeriodNDays = 15;

// The record has room for this many trading sessions; counts from answers
// are clamped to 0 .. kMaxSessions wherever sessions are read.
constexpr int kMaxSessions = 6;

struct ObjectInfo {
  std::string label;
  std::string name;  // the display name
  int32_t type = 1;  // 0: tradable shares from "norestrictshare"
  int32_t attr = 0;  // bit value 4: tradable shares from "bshare", else "ashare"
  int32_t pricedigit = 2;
  int32_t volunit = 100;       // shares per volume unit
  int32_t open_close_num = 2;  // trading sessions
  // Begin and end of each session in seconds from midnight, in session
  // order; a begin below 0 lies on the previous calendar day, an end of
  // 86400 or more on the next. 09:30-11:30 and 13:00-15:00 by default.
  int32_t open_close_time[2 * kMaxSessions] = {34200, 41400, 46800, 54000, 0, 0, 0, 0, 0, 0, 0, 0};
  std::string typeName;          // column "typename"
  std::string market;            // the first two characters of the code
  bool sessionsShifted = false;  // the sessions were moved one day back
};

struct MarketInfo {
  // Column "marketlabel": its low byte is the first letter, the next byte the
  // second ("SH" is 18515), with a terminating zero.
  char marketlabel[3] = {0, 0, 0};
  std::string name;
  int32_t delay = 0;
  int32_t time_zone_bias = 0;
  int32_t shlevel2 = 1;  // 0: no level-2 minute volumes
  int32_t prefixmin = 15;
  int32_t minbasetime = 0;
};

// The latest quote of a security.
struct QuoteInfo {
  float lastclose = 0;
  float advstop = 0;
  float decstop = 0;
  float open = 0;
  float high = 0;
  float low = 0;
  float newPrice = 0;  // column "new"
  float settleprice = 0;
};

// An information-mine mark.
struct InfoMineRecord {
  std::string obj;
  int32_t time = 0;
  int32_t type = 0;
  int32_t titleid = 0;
  std::string titletext;
};

// One trading day of a time-sharing series.
struct DayStart {
  int32_t date = 0;   // start of the trading date in seconds, a multiple of 86400
  int32_t index = 0;  // position of the day's first record
};

struct DrawPoint {
  int32_t pos = 0;
  float value = 0;
  int32_t data = 0;
};

// One drawing instruction of an indicator.
struct IndiceDrawing {
  int32_t type = 0;
  int16_t width = 1;
  int16_t attrib = 0;
  int16_t instdata = 0;
  int16_t lastcalc = 0;
  uint32_t color = 0;
  std::vector<std::string> texts;
  std::vector<DrawPoint> points;
};

// One watch-list entry.
struct WatchEntry {
  std::string stockid;
  std::string stockname;
  std::string stockpath;
};

}  // namespace qor_chart
