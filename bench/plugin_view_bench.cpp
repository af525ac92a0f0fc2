// The chart data source on the paths every redraw takes.
//
// TrendRedraw/<impl>: the values a time-trend redraw derives from its data
// source (GetDayStarts, GetLastValue, GetTrendDayCount and
// GetTrendMinuteOffset, each recomputed from the series as the views ask
// for them) over a nine-day trend of 2,169 minute records, against one
// plain pass over the same records computing the same four values
// ("floor"). Items are records.
//
// NoCaseLookup/<impl>/<codes>: 100,000 look-ups of security codes, in
// mixed letter case, in a map ordered without regard to case (GBK-aware, as
// the data source's maps are), against a std::map with byte-wise order
// looked up with codes in the stored case ("floor"). Items are look-ups.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "plugin_view/chart/no_case.h"
#include "plugin_view/chart_data/data_source.h"
#include "plugin_view/chart_data/trading_session.h"

namespace {

using namespace qor_chart;

constexpr int kDays = 9;
constexpr int32_t kFirstDay = 18500 * 86400;  // a UTC midnight

// Nine trading days of the default sessions, 241 records a day.
QorDataSource& NineDayTrend() {
  static QorDataSource* ds = [] {
    auto* s = new QorDataSource(false);
    s->SetObjects({"SH600000"});
    s->period = kPeriodTrend;
    s->SetObjInfo("SH600000", ObjectInfo());
    QorSeries line;
    const ObjectInfo info;
    for (int d = 0; d < kDays; ++d)
      for (int k = 0; k < GetSessionMinutes(info); ++k)
        line.emplace_back(kFirstDay + d * 86400 + MinuteIndexToTime(k, 0, info), 10.0f + k * 0.01f,
                          100.0f);
    s->objectSeries["SH600000"].lines = {line};
    QuoteInfo quote;
    quote.lastclose = 9.9f;
    s->SetQuote("SH600000", quote);
    return s;
  }();
  return *ds;
}

void TrendRedrawQor(benchmark::State& state) {
  const QorDataSource& ds = NineDayTrend();
  for (auto _ : state) {
    std::vector<DayStart> days = ds.GetDayStarts("");
    float last = ds.GetLastValue("");
    int count = ds.GetTrendDayCount();
    int offset = ds.GetTrendMinuteOffset();
    benchmark::DoNotOptimize(days.data());
    benchmark::DoNotOptimize(last);
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(offset);
  }
  state.SetItemsProcessed(state.iterations() * ds.GetDataCount());
}

void TrendRedrawPlain(benchmark::State& state) {
  const QorDataSource& ds = NineDayTrend();
  const QorSeries& line = ds.objectSeries.at("SH600000").lines[0];
  const int32_t first_begin = ds.GetObjInfo("SH600000").open_close_time[0];
  const float lastclose = ds.quotes.at("SH600000").lastclose;
  for (auto _ : state) {
    std::vector<DayStart> days;
    days.reserve(9);
    int32_t previous = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const int32_t date = line[i].time / 86400 * 86400;  // the default sessions' trading date
      if (date != previous) days.push_back(DayStart{date, static_cast<int32_t>(i)});
      previous = date;
    }
    const float last = days.size() >= 2 ? line[static_cast<size_t>(days.back().index) - 1].values[0]
                       : lastclose > 0  ? lastclose
                                        : line[0].values[0];
    const int count = days.empty() ? 1 : static_cast<int>(days.size());
    const int32_t t = line[static_cast<size_t>(days.back().index)].time;
    const int offset = ((first_begin - t % 86400) % 86400 + 86400) % 86400 / 60;
    benchmark::DoNotOptimize(days.data());
    benchmark::DoNotOptimize(last);
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(offset);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(line.size()));
  state.SetLabel("floor");
}

constexpr int kLookups = 100000;

// Codes as the data source keys them ("SH600000" ...), and the same codes
// as callers may write them ("sh600000", "Sh600000" ...).
std::vector<std::string> Codes(int n, bool mixed) {
  std::vector<std::string> codes;
  for (int i = 0; i < n; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%s%06d", i % 2 ? "SZ" : "SH", 600000 + i * 7);
    if (mixed && i % 3 == 1) code[0] = static_cast<char>(code[0] + 32);
    if (mixed && i % 3 == 2) code[1] = static_cast<char>(code[1] + 32);
    codes.push_back(code);
  }
  return codes;
}

template <class Map>
void Lookups(benchmark::State& state, bool mixed) {
  const int n = static_cast<int>(state.range(0));
  Map map;
  for (const std::string& code : Codes(n, false)) map[code] = ObjectInfo();
  const std::vector<std::string> keys = Codes(n, mixed);
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < kLookups; ++i) found += map.find(keys[static_cast<size_t>(i % n)]) != map.end();
    if (found != kLookups) state.SkipWithError("a code was not found");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}

void NoCaseLookupQor(benchmark::State& state) { Lookups<NoCaseMap<ObjectInfo>>(state, true); }

void NoCaseLookupBytewise(benchmark::State& state) {
  Lookups<std::map<std::string, ObjectInfo>>(state, false);
  state.SetLabel("floor");
}

}  // namespace

BENCHMARK(TrendRedrawQor)->Name("TrendRedraw/qor");
BENCHMARK(TrendRedrawPlain)->Name("TrendRedraw/plain_pass");
BENCHMARK(NoCaseLookupQor)->Name("NoCaseLookup/qor")->Arg(16)->Arg(4096);
BENCHMARK(NoCaseLookupBytewise)->Name("NoCaseLookup/byte_map")->Arg(16)->Arg(4096);
