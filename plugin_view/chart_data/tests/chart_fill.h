// Fill-ins for chart tests: a data source and its indicator library filled
// without the wire, the way the answer parsers fill them (they insert into
// the public maps). Series, object information, indicator results and
// catalogue entries, information-mine marks, and time-sharing trends of
// whole trading days whose day starts a test knows.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "plugin_view/chart_data/data_source.h"
#include "plugin_view/chart_data/trading_session.h"

namespace chart_test {

// One element {time, v0, v1, v2, v3}; a bar is {time, open, high, low, close}.
struct Point {
  int32_t time;
  float v0, v1 = 0, v2 = 0, v3 = 0;
};

inline qor_chart::QorSeries Series(std::initializer_list<Point> points) {
  qor_chart::QorSeries s;
  for (const Point& p : points) s.emplace_back(p.time, p.v0, p.v1, p.v2, p.v3);
  return s;
}

// The code's series becomes these lines (line 0 first), offsets 0.
inline void SetSeries(qor_chart::QorDataSource& ds, const std::string& code,
                      std::vector<qor_chart::QorSeries> lines, int32_t historyCount = 0) {
  qor_chart::QorIndiceData& data = ds.objectSeries[code];
  data.lines = std::move(lines);
  data.offsets.assign(data.lines.size(), 0);
  data.historyCount = historyCount;
}

// Object information with the given sessions ({begin, end} pairs in seconds
// from midnight) and the code's first two characters as its market.
inline qor_chart::ObjectInfo MakeObjectInfo(const std::string& code, const std::string& name,
                                            std::initializer_list<std::pair<int32_t, int32_t>> sessions) {
  qor_chart::ObjectInfo info;
  info.name = name;
  info.market = code.substr(0, 2);
  info.open_close_num = static_cast<int32_t>(sessions.size());
  int i = 0;
  for (const auto& s : sessions) {
    if (i >= 2 * qor_chart::kMaxSessions) break;
    info.open_close_time[i++] = s.first;
    info.open_close_time[i++] = s.second;
  }
  for (; i < 2 * qor_chart::kMaxSessions; ++i) info.open_close_time[i] = 0;
  return info;
}

// A market information record for the two letters ("SH", "SZ").
inline void SetMarket(qor_chart::QorDataSource& ds, const char* letters, int32_t minbasetime = 0,
                      int32_t shlevel2 = 1) {
  qor_chart::MarketInfo m;
  m.marketlabel[0] = letters[0];
  m.marketlabel[1] = letters[1];
  m.minbasetime = minbasetime;
  m.shlevel2 = shlevel2;
  ds.SetMarketInfo(m, letters);
}

// The result lines of an indicator title, with their offsets (0 when not given).
inline void SetIndiceResult(qor_chart::QorDataSource& ds, const qor_chart::IndiceTitle& title,
                            std::vector<qor_chart::QorSeries> lines, std::vector<int32_t> offsets = {}) {
  qor_chart::QorIndiceData& data = ds.indiceResults[title];
  offsets.resize(lines.size(), 0);
  data.lines = std::move(lines);
  data.offsets = std::move(offsets);
}

// A catalogue entry: with `configured` also as one the configuration described.
inline void AddCatalogueEntry(qor_chart::QorIndiceLibrary& library, const std::string& name,
                              const qor_chart::IndiceDesc& desc, bool configured = true) {
  library.descs[name] = desc;
  if (configured) library.configuredDescs[name] = desc;
}

// An indicator description with named parameters and output lines.
inline qor_chart::IndiceDesc MakeIndiceDesc(std::initializer_list<std::pair<const char*, float>> params,
                                            std::initializer_list<const char*> outputs,
                                            int32_t type = 2) {
  qor_chart::IndiceDesc desc;
  desc.type = type;
  for (const auto& p : params) {
    qor_chart::IndiceParam param;
    param.name = p.first;
    param.value = p.second;
    desc.params.push_back(param);
  }
  for (const char* name : outputs) {
    qor_chart::IndiceOutput out;
    out.lineType = 1;
    out.name = name;
    desc.outputs.push_back(out);
  }
  return desc;
}

// An information-mine mark at a time, as one answer row.
inline void AddInfoMine(qor_chart::QorDataSource& ds, const std::string& code, int32_t time,
                        const std::string& title, bool firstRow = false) {
  qor_chart::InfoMineRecord mark;
  mark.obj = code;
  mark.time = time;
  mark.titletext = title;
  ds.AddInfoMine(mark, time, firstRow);
}

// A time-sharing trend of whole trading days for the code: the object
// information `info` is stored, and for each day (a UTC midnight, in time
// order) one record per grid minute of its sessions (MinuteIndexToTime
// with no pre-open minutes) with the price base + day + minute / 100 and
// the volume 100. The index of each day's first record is appended to
// `starts` when given. The period becomes the time-sharing trend.
inline void SetTrendDays(qor_chart::QorDataSource& ds, const std::string& code,
                         const qor_chart::ObjectInfo& info, const std::vector<int32_t>& days,
                         float base = 10.0f, std::vector<qor_chart::DayStart>* starts = nullptr) {
  ds.period = qor_chart::kPeriodTrend;
  ds.SetObjInfo(code, info);
  qor_chart::QorSeries line;
  const int minutes = qor_chart::GetSessionMinutes(info);
  for (size_t d = 0; d < days.size(); ++d) {
    if (starts) starts->push_back(qor_chart::DayStart{days[d], static_cast<int32_t>(line.size())});
    for (int k = 0; k < minutes; ++k)
      line.emplace_back(days[d] + qor_chart::MinuteIndexToTime(k, 0, info),
                        base + static_cast<float>(d) + static_cast<float>(k) / 100, 100.0f);
  }
  SetSeries(ds, code, {std::move(line)});
}

}  // namespace chart_test
