// The ETF units on outside records and session tables: the bytes give a
// session table (count and twelve bounds), a pre-open count, the chart's
// day starts, and then records, laid into record tables through the table
// API (times around one market day, so most land on the grid) and also
// decoded as a table buffer of their own. Every per-bar and per-minute
// unit reads them as today's and as history answers, first and later, and
// computes. What is checked is memory, undefined behaviour and that each
// line stays within its days' grids.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/table/table.h"
#include "base/time/qor_time.h"
#include "plugin_view/calc_units/etf_minute_units_internal.h"
#include "plugin_view/calc_units/etf_units_internal.h"

namespace {

using namespace qor_chart;

struct Bytes {
  const uint8_t* p;
  size_t n;
  template <class T>
  T Take() {
    T v{};
    const size_t k = n < sizeof v ? n : sizeof v;
    std::memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
  }
};

constexpr int32_t kDay = 1710432000;  // 2024-03-15 00:00 in UTC+8
constexpr size_t kRecordBytes = 2 + 2 + 4 + 4 + 8 + 8 + 8;

struct TableFree {
  void operator()(table_t* t) const { table_destory(t); }
};
using TablePtr = std::unique_ptr<table_t, TableFree>;

// Records from the bytes: a day offset, a minute of the day and a second
// (or, with the top bit of the minute, a raw time word), counts, amounts.
TablePtr Records(Bytes in, bool flow) {
  const int rows = static_cast<int>(in.n / kRecordBytes);
  TablePtr t(
      table_create(flow ? "UpdateTime:T;EtfBuyNumber:I;EtfSellNumber:I;EtfBuyMoney:p;EtfSellMoney:p;"
                          "EtfBuyAmount:v;EtfSellAmount:d"
                        : "UpdateTime:T;Price:d",
                   rows, "data"));
  for (int r = 0; r < rows; ++r) {
    const int8_t day = in.Take<int8_t>();
    const uint8_t second = in.Take<uint8_t>();
    const uint16_t minute = in.Take<uint16_t>();
    const int32_t buyN = in.Take<int32_t>();
    const int32_t sellN = in.Take<int32_t>();
    const uint64_t raw = in.Take<uint64_t>();
    const double a = in.Take<double>();
    const double b = in.Take<double>();
    uint64_t word =
        qor_time_t(static_cast<int32_t>(kDay + day * 86400 + (minute % 1440) * 60 + second % 60)).To64();
    if (minute & 0x8000) word = raw;
    table_set_uint64(t.get(), r, 0, word);
    if (flow) {
      table_set_uint(t.get(), r, 1, static_cast<unsigned>(buyN));
      table_set_uint(t.get(), r, 2, static_cast<unsigned>(sellN));
      table_set_pfloat(t.get(), r, 3, static_cast<int64_t>(raw));
      table_set_pfloat(t.get(), r, 4, static_cast<int64_t>(raw >> 3));
      table_set_vfloat(t.get(), r, 5, static_cast<int64_t>(raw ^ static_cast<uint64_t>(buyN)));
      table_set_double(t.get(), r, 6, a);
    } else {
      table_set_double(t.get(), r, 1, b);
    }
  }
  return t;
}

TablePtr Nested(table_t* records) {
  TablePtr t(table_create("obj:32c;data:t", 2, ""));
  table_set_buff(t.get(), 0, 0, "510050.SH", 9, 0);
  table_set_table(t.get(), 0, 1, records, 1);
  table_set_table(t.get(), 1, 1, records, 1);  // no code: skipped
  return t;
}

void CheckBounded(const QorIndiceData& result, size_t seriesPoints) {
  for (const QorSeries& line : result.lines)
    if (line.size() > (kMaxHistoryDays + 1) * 1441 + seriesPoints) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  table_clean_schema_pool();
  Bytes in{data, size};
  ObjectInfo info;
  info.open_close_num = in.Take<int8_t>();
  for (int i = 0; i < 12; ++i) {
    const int16_t v = in.Take<int16_t>();
    // Small values stay near the default sessions; the top bit makes them wild.
    info.open_close_time[i] = (v & 0x4000) ? static_cast<int32_t>(static_cast<uint32_t>(v) * 131071u)
                                           : info.open_close_time[i] + v % 600;
  }
  const int preOpen = in.Take<int8_t>();
  QorIndiceData series;
  series.SetLineCount(1);
  const uint8_t points = in.Take<uint8_t>();
  for (int i = 0; i < points; ++i) series.lines[0].emplace_back(kDay + 34200 + 60 * i, 1.0f);
  std::vector<DayStart> days{{kDay, static_cast<int32_t>(in.Take<int16_t>())}};

  TablePtr flow = Records(in, true);
  TablePtr iopv = Records(in, false);
  TablePtr raw(table_frombuff(in.p, static_cast<int>(in.n)));
  std::vector<table_t*> answers;
  TablePtr nestedFlow = Nested(flow.get()), nestedIopv = Nested(iopv.get());
  answers = {nestedFlow.get(), nestedIopv.get()};
  TablePtr nestedRaw;
  if (raw) {
    nestedRaw = Nested(raw.get());
    answers.push_back(nestedRaw.get());
    answers.push_back(raw.get());
  }

  UnitContext context;
  context.period = kPeriodTrend;
  context.series = &series;
  context.objectInfo = &info;
  context.preOpenMinutes = preOpen;
  context.dayStarts = days;
  CalcUnitEnvironment env;
  env.series = &series;
  env.objectInfo = &info;
  env.preOpenMinutes = preOpen;
  env.dayStarts = days;

  std::vector<std::unique_ptr<ICalculateUnit>> bar;
  for (auto create :
       {&CETFPurchaseCalcUnit::Create, &CETFPurchaseAvgCalcUnit::Create, &CETFRedeemCalcUnit::Create,
        &CETFRedeemAvgCalcUnit::Create, &CETFPRSumUnit::Create, &ETFIOPV::Create}) {
    bar.emplace_back(create());
    bar.back()->todayRequests = {{"t", "t"}};
    bar.back()->historyRequests = {{"h", "h"}};
  }
  std::vector<std::unique_ptr<ICalcUnit>> minute;
  for (const MinuteUnitEntry& e : MinuteUnitRegistry()) minute.emplace_back(e.create());

  // History first, then today's first and later answers, then history
  // again after today (its rows cut at today's date).
  const struct {
    const char* tag;
    int kind, answers;
  } steps[] = {{"h", 302, 0}, {"t", 301, 0}, {"t", 301, 1}, {"h", 302, 1}};
  for (const auto& step : steps) {
    for (table_t* answer : answers) {
      PendingRequest r;
      r.tag = step.tag;
      r.kind = step.kind;
      r.answers = step.answers;
      for (auto& unit : bar) {
        if (unit->AcceptsRequest(r)) unit->OnData(context, r, answer);
        CheckBounded(unit->result, points);
      }
      for (int did : {kDidEtfFlow, kDidIopv}) {
        r.did = did;
        for (auto& unit : minute) {
          if (unit->AcceptsRequest(r)) unit->OnData(env, r, answer);
          CheckBounded(unit->result, points);
        }
      }
    }
  }
  return 0;
}
