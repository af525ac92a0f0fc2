// Record tables of the ETF data ids for the unit tests, made through the
// table API with the columns the quote server sends (times as qor_time_t
// words; counts as 32-bit unsigned; amounts as doubles here), and the
// market's times: Beijing wall-clock minutes of a date.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "base/table/table.h"
#include "base/time/qor_time.h"
#include "plugin_view/calc_units/did_records_internal.h"
#include "plugin_view/chart_data/tests/answer_tables.h"

namespace etf_test {

using chart_test::TablePtr;

// Seconds since 1970 of y-m-d hh:mm:ss in UTC+8.
inline int32_t Bj(int y, int m, int d, int hh, int mm, int ss = 0) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  t.tm_hour = hh;
  t.tm_min = mm;
  t.tm_sec = ss;
  return static_cast<int32_t>(timegm(&t) - 28800);
}
// A minute of the test's today, 2024-03-15 (a Friday).
inline int32_t Today(int hh, int mm, int ss = 0) { return Bj(2024, 3, 15, hh, mm, ss); }

inline int64_t TimeWord(int32_t t) { return static_cast<int64_t>(qor_time_t(t).To64()); }

inline TablePtr FlowTable(const std::vector<qor_chart::DID100130>& rows) {
  TablePtr t = chart_test::MakeTable(
      "UpdateTime:T;EtfBuyNumber:I;EtfSellNumber:I;EtfBuyMoney:d;EtfSellMoney:d;EtfBuyAmount:d;"
      "EtfSellAmount:d",
      static_cast<int>(rows.size()));
  int row = 0;
  for (const qor_chart::DID100130& r : rows) {
    table_set_int64(t.get(), row, 0, TimeWord(r.UpdateTime));
    table_set_uint(t.get(), row, 1, static_cast<unsigned>(r.EtfBuyNumber));
    table_set_uint(t.get(), row, 2, static_cast<unsigned>(r.EtfSellNumber));
    table_set_double(t.get(), row, 3, r.EtfBuyMoney);
    table_set_double(t.get(), row, 4, r.EtfSellMoney);
    table_set_double(t.get(), row, 5, r.EtfBuyAmount);
    table_set_double(t.get(), row, 6, r.EtfSellAmount);
    ++row;
  }
  return t;
}

inline TablePtr IopvTable(const std::vector<qor_chart::DID100102>& rows) {
  TablePtr t = chart_test::MakeTable("UpdateTime:T;Price:d", static_cast<int>(rows.size()));
  int row = 0;
  for (const qor_chart::DID100102& r : rows) {
    table_set_int64(t.get(), row, 0, TimeWord(r.UpdateTime));
    table_set_double(t.get(), row, 1, r.Price);
    ++row;
  }
  return t;
}

// A flow record of cumulative buy and sell amounts and counts.
inline qor_chart::DID100130 Flow(int32_t t, double buy, double sell = 0, int32_t buyN = 0,
                                 int32_t sellN = 0) {
  qor_chart::DID100130 r;
  r.UpdateTime = t;
  r.EtfBuyAmount = buy;
  r.EtfSellAmount = sell;
  r.EtfBuyNumber = buyN;
  r.EtfSellNumber = sellN;
  return r;
}

// The nested answer of one security.
inline TablePtr Answer(const char* code, table_t* records) {
  return chart_test::Nested({{code, records}});
}

}  // namespace etf_test
