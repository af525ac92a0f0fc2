// The series parsers of the chart data manager: today's minutes (seven
// lines), previous days' minutes prepended on the trading-minute grid, bars
// or trades (four lines), and the level-2 minute volumes. Rows older than
// the last record are dropped; a repeated time replaces the last record
// (trades excepted).
#include <algorithm>

#include "plugin_view/chart/table_reader.h"
#include "plugin_view/chart_data/answer_cells_internal.h"
#include "plugin_view/chart_data/chart_log.h"
#include "plugin_view/chart_data/dataman.h"
#include "plugin_view/chart_data/trading_session.h"

namespace qor_chart {

namespace {

constexpr int kMinLines = 7;
constexpr int kBarLines = 4;
constexpr int kBookWords = 5;  // levels of "buyvol" and "sellvol"
// The market's fixed offset from UTC: trading dates and session seconds
// are the market's.
constexpr int32_t kMarketZoneSeconds = 28800;
// Bounds of the minute-grid rebuild, whose fillers the answer does not pay
// for: sessions of at most a day's minutes, and the latest days only (the
// manager asks for 2 x 9 days of minutes).
constexpr int32_t kMaxGridMinutes = 1440;
constexpr size_t kMaxGridDays = 40;

// The set made `lines` empty lines, each with room for `rows` records.
void ResetLines(QorIndiceData& data, int lines, int rows) {
  data.SetLineCount(lines);
  for (QorSeries& line : data.lines) line.reserve(static_cast<size_t>(std::max(rows, 0)));
  data.historyCount = 0;
}

// Grid points per day of the rebuild, GetSessionMinutes - 1, or 0 (no
// rebuild) when a session runs backwards or the day's grid would pass
// kMaxGridMinutes: each session is walked, so each must be bounded.
size_t GridPoints(const ObjectInfo& info) {
  int64_t walked = 0;
  for (int s = 0, n = SessionCount(info); s < n; ++s) {
    const int64_t length = static_cast<int64_t>(info.open_close_time[2 * s + 1]) - info.open_close_time[2 * s];
    if (length < 0) return 0;
    walked += (length + 59) / 60;
  }
  const int32_t minutes = GetSessionMinutes(info);
  if (walked > kMaxGridMinutes || minutes <= 1) return 0;
  return static_cast<size_t>(minutes - 1);
}

float SumWords(table_t* table, int row, int col) {
  int32_t words[kBookWords] = {};
  const int n = ReadCellWords(table, row, col, words, kBookWords);
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += words[i];
  return static_cast<float>(sum);
}

// "allvol" of the first row of a nested side table, 0 without one.
float FirstAllVol(table_t* side) {
  if (!side) return 0;
  TableReader reader(side);
  static const char* const kColumns[] = {"allvol"};
  if (!reader.BindColumns(kColumns, 1) || reader.GetRows() < 1) return 0;
  return reader.GetFloat(0, 0);
}

}  // namespace

void QorDataman::ParseMin(const std::string& code, table_t* table, bool clear) {
  static const char* const kColumns[] = {"time", "price", "volume", "amount", "buyvol", "sellvol", "tickcount"};
  TableReader reader(table);
  if (!reader.BindColumns(kColumns, 7)) return;
  const int rows = reader.GetRows();
  QorIndiceData& data = dataSource.objectSeries[code];
  if (clear || data.lines.size() != kMinLines) ResetLines(data, kMinLines, rows);
  QOR_CHART_LOG(kMessage, "%s(min),DataNum(%d) First(%d)", code.c_str(), rows, clear ? 1 : 0);
  std::vector<QorSeries>& l = data.lines;
  for (int row = 0; row < rows; ++row) {
    const int32_t t = table_get_int(table, row, reader.GetColumn(0)) / 60 * 60;
    const float price = reader.GetFloat(1, row);
    const float volume = reader.GetFloat(2, row);
    const float amount = reader.GetFloat(3, row);
    const float buy = SumWords(table, row, reader.GetColumn(4));
    const float sell = SumWords(table, row, reader.GetColumn(5));
    const float ticks = static_cast<float>(table_get_int(table, row, reader.GetColumn(6)));
    if (!l[0].empty() && l[0].back().time == t)
      for (QorSeries& line : l) line.pop_back();  // the minute is replaced
    if (!l[0].empty() && l[0].back().time >= t) continue;
    float prevVolume = 0, prevAmount = 0;
    if (l[1].size() > static_cast<size_t>(std::max(data.historyCount, 0))) {
      prevVolume = l[1].back().values[0];
      prevAmount = l[1].back().values[1];
    }
    l[0].emplace_back(t, price, price);
    l[1].emplace_back(t, volume, amount);
    l[2].emplace_back(t, volume - prevVolume);
    l[3].emplace_back(t, amount - prevAmount);
    l[4].emplace_back(t, buy);
    l[5].emplace_back(t, sell);
    l[6].emplace_back(t, ticks);
  }
}

void QorDataman::ParseMinHistory(const std::string& code, table_t* table) {
  static const char* const kColumns[] = {"time", "close", "volume", "amount"};
  TableReader reader(table);
  if (!reader.BindColumns(kColumns, 4)) return;
  const int rows = reader.GetRows();
  const int lineCount = static_cast<int>(dataSource.objectSeries[code].lines.size());
  const ObjectInfo info = dataSource.GetObjInfo(code);
  int64_t cutoff = 4102444800 - kMarketZoneSeconds;  // 2100-01-01 00:00:00 in the market's time
  {
    const QorIndiceData& data = dataSource.objectSeries[code];
    if (!data.lines.empty() && !data.lines[0].empty()) cutoff = data.lines[0].front().time;
  }
  QorIndiceData temp;
  ResetLines(temp, std::max(lineCount, 1), rows);
  std::vector<QorSeries>& l = temp.lines;
  QOR_CHART_LOG(kMessage, "%s(minhistory),DataNum(%d)", code.c_str(), rows);

  // One {trading date, first index} per day; the date is the instant of the
  // market's midnight.
  std::vector<DayStart> days;
  const TradeDates dates(info);
  float dayVolume = 0, dayAmount = 0;
  for (int row = 0; row < rows; ++row) {
    const int32_t t = table_get_int(table, row, reader.GetColumn(0));
    if (t >= cutoff) break;
    const int32_t d = static_cast<int32_t>(static_cast<int64_t>(dates.Of(t + kMarketZoneSeconds)) -
                                           kMarketZoneSeconds);
    if (days.empty() || days.back().date != d) {
      dayVolume = dayAmount = 0;
      days.push_back(DayStart{d, static_cast<int32_t>(l[0].size())});
    }
    const float volume = reader.GetFloat(2, row);
    const float amount = reader.GetFloat(3, row);
    l[0].emplace_back(t, reader.GetFloat(1, row));
    if (lineCount > 1) l[1].emplace_back(t, volume + dayVolume, amount + dayAmount);
    dayVolume += volume;
    dayAmount += amount;
    if (lineCount > 2) l[2].emplace_back(t, volume);
    if (lineCount > 3) l[3].emplace_back(t, amount);
    for (int k = 4; k < lineCount; ++k) l[static_cast<size_t>(k)].emplace_back(t, 0.0f);
  }

  // Partial days are rebuilt on the full grid: one record per minute end of
  // every session, fillers carrying the last price where a minute is missing.
  const size_t perDay = GridPoints(info);
  bool partial = perDay && l[0].size() % perDay != 0;
  for (const DayStart& day : days)
    if (perDay && static_cast<size_t>(day.index) % perDay != 0) partial = true;
  if (partial) {
    if (days.size() > kMaxGridDays) days.erase(days.begin(), days.end() - kMaxGridDays);
    QorIndiceData grid;
    ResetLines(grid, static_cast<int>(l.size()), static_cast<int>(days.size() * perDay));
    std::vector<QorSeries>& g = grid.lines;
    const int sessions = SessionCount(info);
    for (size_t k = 0; k < days.size(); ++k) {
      size_t i = static_cast<size_t>(days[k].index);
      const size_t end = k + 1 < days.size() ? static_cast<size_t>(days[k + 1].index) : l[0].size();
      float last = l[0][i].values[0];
      for (int s = 0; s < sessions; ++s) {
        const int64_t begin = info.open_close_time[2 * s];
        const int64_t stop = info.open_close_time[2 * s + 1];
        for (int64_t m = begin; m < stop; m += 60) {
          const int64_t at = days[k].date + m + 60;
          // Records between grid times never match and are dropped.
          while (i < end && l[0][i].time < at) ++i;
          if (i < end && l[0][i].time == at) {
            for (size_t line = 0; line < l.size(); ++line) g[line].push_back(l[line][i]);
            last = l[0][i].values[0];
            ++i;
          } else {
            const int32_t time = static_cast<int32_t>(at);
            g[0].emplace_back(time, last);
            for (size_t line = 1; line < g.size(); ++line) g[line].emplace_back(time, 0.0f);
          }
        }
      }
    }
    temp.lines.swap(grid.lines);
  }

  QorIndiceData& data = dataSource.objectSeries[code];
  if (data.lines.empty()) return;
  data.historyCount = static_cast<int32_t>(temp.lines[0].size());
  for (size_t k = 0; k < data.lines.size(); ++k) {
    if (k >= temp.lines.size()) break;
    QorSeries& line = data.lines[k];
    line.insert(line.begin(), temp.lines[k].begin(), temp.lines[k].end());
  }
}

void QorDataman::ParseKline(const std::string& code, table_t* table, bool clear) {
  const bool tick = dataSource.period == kPeriodTick;
  const int type = dataSource.GetObjInfo(code).type;
  const bool counted = type == 7 || type == 8 || type == 16;
  static const char* const kTick[] = {"time", "price", "price", "price", "price", "volume", "amount", "tickcount"};
  static const char* const kBars[] = {"time", "open", "close", "high", "low", "volume", "amount", "tickcount"};
  TableReader reader(table);
  if (!(tick ? reader.BindColumns(kTick, 8) : reader.BindColumns(kBars, counted ? 8 : 7))) return;
  const int rows = reader.GetRows();
  QorIndiceData& data = dataSource.objectSeries[code];
  if (clear || data.lines.size() != kBarLines) ResetLines(data, kBarLines, rows);
  QOR_CHART_LOG(kMessage, "%s(K),DataNum(%d) First(%d)", code.c_str(), rows, clear ? 1 : 0);
  std::vector<QorSeries>& l = data.lines;
  const int mode = dataSource.options.priceMode;
  for (int row = 0; row < rows; ++row) {
    const int32_t t = table_get_int(table, row, reader.GetColumn(0));
    float o = reader.GetFloat(1, row);
    float c = reader.GetFloat(2, row);
    const float h = reader.GetFloat(3, row);
    const float lo = reader.GetFloat(4, row);
    const float volume = reader.GetFloat(5, row);
    const float amount = reader.GetFloat(6, row);
    const float ticks = counted ? static_cast<float>(table_get_int(table, row, reader.GetColumn(7))) : 1.0f;
    if (h < c)
      c = h;
    else if (c < lo)
      c = lo;
    if (h < o)
      o = h;
    else if (lo > o)
      o = lo;
    if (!l[0].empty() && l[0].back().time == t && !tick)
      for (QorSeries& line : l) line.pop_back();  // the bar is replaced
    if (!l[0].empty() && t < l[0].back().time) continue;
    float p;
    switch (mode) {
      case 0: p = c; break;
      case 1: p = (h + lo + 2 * c) * 0.25f; break;
      case 2: p = (o + h + lo + c) * 0.25f; break;
      default: p = (h + lo + c) / 3; break;
    }
    l[1].emplace_back(0, volume, p);
    l[2].emplace_back(0, amount);
    l[0].emplace_back(t, o, c, h, lo);
    l[3].emplace_back(0, ticks);
  }
}

void QorDataman::ParseL2Min(table_t* table, bool clear) {
  static const char* const kColumns[] = {"time", "allorder_buy", "allorder_sell"};
  TableReader reader(table);
  if (!reader.BindColumns(kColumns, 3)) return;
  const int rows = reader.GetRows();
  QorIndiceData& data = dataSource.level2Series;
  if (clear || data.lines.empty()) {
    data.SetLineCount(1);
    data.lines[0].reserve(static_cast<size_t>(std::max(rows, 10)));
  }
  QorSeries& line = data.lines[0];
  for (int row = 0; row < rows; ++row) {
    const int32_t t = table_get_int(table, row, reader.GetColumn(0)) / 60 * 60;
    const float buy = FirstAllVol(table_get_table(table, row, reader.GetColumn(1)));
    const float sell = FirstAllVol(table_get_table(table, row, reader.GetColumn(2)));
    if (!line.empty() && line.back().time == t) line.pop_back();
    if (!line.empty() && line.back().time >= t) continue;
    line.emplace_back(t, buy, sell);
  }
}

}  // namespace qor_chart
