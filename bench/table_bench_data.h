// The tables the table benchmarks measure: K-line bars and a table of nested bars.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "base/table/table.h"

namespace qor_bench {

constexpr const char* kKlineSchema =
    "time:T;open:p;high:p;low:p;close:p;volume:v;amount:v;name:s";

inline table_t* MakeKline(int rows, uint32_t seed = 1) {
  std::mt19937 rng(seed);
  table_t* t = table_create(kKlineSchema, rows, "kline");
  for (int r = 0; r < rows; ++r) {
    table_set_time(t, r, 0, 1700000000u + static_cast<uint32_t>(r) * 60u, 0);
    int64_t base = 100000 + static_cast<int64_t>(rng() % 2000);
    for (int c = 1; c <= 4; ++c) table_set_pfloat(t, r, c, base + static_cast<int64_t>(rng() % 50));
    table_set_vfloat(t, r, 5, static_cast<int64_t>(rng() % 1000000));
    table_set_vfloat(t, r, 6, static_cast<int64_t>(rng() % 100000000));
    table_set_str(t, r, 7, r % 2 ? "浦发银行" : "平安银行", 1);
  }
  return t;
}

// Rows of a code and a nested K-line table each.
inline table_t* MakeNested(int rows, int bars) {
  table_t* t = table_create("code:6c;bars:t", rows, "nested");
  for (int r = 0; r < rows; ++r) {
    std::string code = std::to_string(600000 + r);
    table_set_buff(t, r, 0, code.data(), 6, 0);
    table_set_table_raw(t, r, 1, MakeKline(bars, static_cast<uint32_t>(r) + 1));
  }
  return t;
}

}  // namespace qor_bench
