// Answer tables for the chart data manager's tests, made through the table
// API the way the quote server's answers decode: flat rows, and the nested
// form ("obj", "data") with one row per security.
#pragma once

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/table/table.h"

namespace chart_test {

struct TableFree {
  void operator()(table_t* t) const { table_destory(t); }
};
using TablePtr = std::unique_ptr<table_t, TableFree>;

inline TablePtr MakeTable(const char* schema, int rows) { return TablePtr(table_create(schema, rows, "")); }

// Column by name, -1 without.
inline int Col(table_t* t, const char* name) { return table_col_index(t, name); }

inline void SetText(table_t* t, int row, const char* column, const std::string& text) {
  const int col = Col(t, column);
  if (table_col_type(t, col) == 7) {
    table_set_str(t, row, col, text.c_str(), 1);
  } else {
    const int size = table_col_size(t, col);
    std::vector<char> cell(static_cast<size_t>(size), 0);
    std::memcpy(cell.data(), text.data(), std::min<size_t>(text.size(), cell.size()));
    table_set_buff(t, row, col, cell.data(), size, 0);
  }
}

// Words into a fixed column of several 32-bit cells ("5i", "12i", "7i").
inline void SetWords(table_t* t, int row, const char* column, const std::vector<int32_t>& words) {
  table_set_buff(t, row, Col(t, column), words.data(), static_cast<int>(words.size() * 4), 0);
}

// The nested answer: one row per {code, inner table}; the inner tables are
// copied.
inline TablePtr Nested(std::initializer_list<std::pair<std::string, table_t*>> rows) {
  TablePtr t = MakeTable("obj:s;data:t", static_cast<int>(rows.size()));
  int row = 0;
  for (const auto& r : rows) {
    table_set_str(t.get(), row, 0, r.first.c_str(), 1);
    if (r.second) table_set_table(t.get(), row, 1, r.second, 1);
    ++row;
  }
  return t;
}

// A minute table ("time", "price", "volume", "amount", "buyvol", "sellvol",
// "tickcount") of rows {time, price, cumulative volume, cumulative amount}.
struct MinuteRow {
  int32_t time;
  float price, volume, amount;
};
inline TablePtr Minutes(std::initializer_list<MinuteRow> rows) {
  TablePtr t = MakeTable("time:i;price:f;volume:f;amount:f;buyvol:5i;sellvol:5i;tickcount:i",
                         static_cast<int>(rows.size()));
  int row = 0;
  for (const MinuteRow& r : rows) {
    table_set_int(t.get(), row, 0, r.time);
    table_set_float(t.get(), row, 1, r.price);
    table_set_float(t.get(), row, 2, r.volume);
    table_set_float(t.get(), row, 3, r.amount);
    SetWords(t.get(), row, "buyvol", {1, 2, 3, 4, 5});
    SetWords(t.get(), row, "sellvol", {10, 20, 30, 40, 50});
    table_set_int(t.get(), row, 6, 7);
    ++row;
  }
  return t;
}

// A bar table of rows {time, open, close, high, low, volume, amount}.
struct BarRow {
  int32_t time;
  float open, close, high, low, volume, amount;
};
inline TablePtr Bars(std::initializer_list<BarRow> rows, bool ticks = false) {
  TablePtr t = MakeTable(ticks ? "time:i;open:f;close:f;high:f;low:f;volume:f;amount:f;tickcount:i"
                               : "time:i;open:f;close:f;high:f;low:f;volume:f;amount:f",
                         static_cast<int>(rows.size()));
  int row = 0;
  for (const BarRow& r : rows) {
    table_set_int(t.get(), row, 0, r.time);
    const float v[] = {r.open, r.close, r.high, r.low, r.volume, r.amount};
    for (int k = 0; k < 6; ++k) table_set_float(t.get(), row, k + 1, v[k]);
    if (ticks) table_set_int(t.get(), row, 7, 3);
    ++row;
  }
  return t;
}

}  // namespace chart_test
