// What the data source derives for drawing: counts, the day structure of a
// time-sharing trend and its reference price, level-2 volumes and tradable
// shares. Recomputed at every call; a trend series stays a few days long.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/time/numeral.h"
#include "plugin_view/chart/find_data_by_time.h"
#include "plugin_view/chart_data/data_source.h"
#include "plugin_view/chart_data/trading_session.h"

namespace qor_chart {

int QorDataSource::GetDataCount() const {
  const QorSeries* line = objects.empty() ? nullptr : Line0(objects.front());
  return line ? static_cast<int>(line->size()) : 0;
}

int QorDataSource::GetAlignOffset(const std::string& code) const {
  const QorSeries* main = Line0(GetMainObj());
  const QorSeries* other = Line0(OrMain(code));
  return static_cast<int>((main ? main->size() : 0)) - static_cast<int>((other ? other->size() : 0));
}

int QorDataSource::GetMainSessionMinutes() const { return GetSessionMinutes(GetObjInfo(GetMainObj())); }

std::vector<DayStart> QorDataSource::GetDayStarts(const std::string& code) const {
  std::vector<DayStart> days;
  const std::string key = OrMain(code);
  if (period != kPeriodTrend || key.empty()) return days;
  const TradeDates dates(GetObjInfo(key));
  const QorSeries* line = Line0(key);
  if (!line) return days;
  days.reserve(9);
  int32_t previous = 0;  // the first record is compared with 0
  for (size_t i = 0; i < line->size(); ++i) {
    const int32_t date = dates.Of((*line)[i].time);
    if (date != previous) days.push_back(DayStart{date, static_cast<int32_t>(i)});
    previous = date;
  }
  return days;
}

int QorDataSource::GetTrendDayCount() const {
  if (period != kPeriodTrend) return 0;
  const size_t days = GetDayStarts(std::string()).size();
  return days ? static_cast<int>(days) : 1;
}

int QorDataSource::GetTrendMinuteOffset() const {
  if (period != kPeriodTrend) return 0;
  const std::vector<DayStart> days = GetDayStarts(std::string());
  if (days.empty()) return 0;
  const QorSeries& line = *Line0(GetMainObj());
  const int64_t t = line[static_cast<size_t>(days.back().index)].time;
  const int64_t begin = GetObjInfo(GetMainObj()).open_close_time[0];
  // Both reduced to a time of day first, so the result stays in 0 .. 1439
  // for any times an answer gives.
  const int64_t of_day = (t % 86400 + 86400) % 86400;
  return static_cast<int>((((begin - of_day) % 86400 + 86400) % 86400) / 60);
}

float QorDataSource::GetLastValue(const std::string& code) const {
  const std::string key = OrMain(code);
  if (period != kPeriodTrend || key.empty()) return 0;
  const QorSeries* line = Line0(key);
  if (!line || line->empty()) return 0;
  const std::vector<DayStart> days = GetDayStarts(key);
  if (days.size() >= 2) return (*line)[static_cast<size_t>(days.back().index) - 1].values[0];
  auto quote = quotes.find(key);
  if (quote != quotes.end() && qor_base::numeral::CompareF(quote->second.lastclose, 0.0f) > 0)
    return quote->second.lastclose;
  return line->front().values[0];
}

void QorDataSource::ExtendMaxByQuote(float& maximum, const std::string& code) const {
  if (period != kPeriodTrend) return;
  auto quote = quotes.find(OrMain(code));
  if (quote != quotes.end() && quote->second.high > 0) maximum = std::fmax(maximum, quote->second.high);
}

void QorDataSource::ExtendMinByQuote(float& minimum, const std::string& code) const {
  if (period != kPeriodTrend) return;
  auto quote = quotes.find(OrMain(code));
  if (quote != quotes.end() && quote->second.low > 0) minimum = std::fmin(minimum, quote->second.low);
}

bool QorDataSource::GetValueAtTime(int32_t time, int& first, int& second) const {
  first = 0;
  second = 0;
  if (GetMarketInfo(GetMainObj()).shlevel2 == 0) return false;
  const QorSeries& line = level2Series.GetLine(0);
  const int at = FindDataByTime(line, time);
  if (at < 0) return false;
  // Truncated toward zero; volumes beyond an int are cut to its range.
  auto whole = [](float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
  };
  first = whole(line[static_cast<size_t>(at)].values[0]);
  second = whole(line[static_cast<size_t>(at)].values[1]);
  return true;
}

float QorDataSource::GetTradableShares(const std::string& code) const {
  const ObjectInfo& info = GetObjInfo(code);
  const MarketInfo& market = GetMarketInfo(code);
  const FinanceFields& fields = GetFinance(code);
  // The two letters and the terminating zero.
  const bool sh_or_sz =
      std::memcmp(market.marketlabel, "SH", 3) == 0 || std::memcmp(market.marketlabel, "SZ", 3) == 0;
  const char* field = !sh_or_sz || info.type == 0 ? "norestrictshare"
                      : (info.attr & 4)           ? "bshare"
                                                  : "ashare";
  float x = 0;
  auto cell = fields.find(field);
  if (cell != fields.end()) std::memcpy(&x, &cell->second, sizeof x);
  if (info.volunit <= 0) return 0;
  const long double shares = static_cast<long double>(x) * 10000 / info.volunit;
  // A count beyond a float is its infinity (finance cells come from answers).
  if (shares > FLT_MAX) return HUGE_VALF;
  if (shares < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(shares);
}

}  // namespace qor_chart
