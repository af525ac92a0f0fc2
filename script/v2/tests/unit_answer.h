// The answer of a unit's request as the tests hand it to scripts: two
// securities, SH600000 with two bars and SZ000001 with three, each bar
// nested in a table of its own (times from 2024-01-02 09:30, closes 10.5,
// 11.5, 12.5). The caller frees it with table_destory.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "base/table/table.h"
#include "base/time/fixed_point.h"
#include "base/time/qor_time.h"

namespace qor_script_v2_test {

inline table_t* MakeAnswer() {
  table_t* answer = table_create("obj:16c;data:t", 2, "answer");
  const char* codes[] = {"SH600000", "SZ000001"};
  for (int r = 0; r < 2; ++r) {
    table_set_buff(answer, r, 0, codes[r], static_cast<int>(std::strlen(codes[r]) + 1), 0);
    table_t* bars = table_create("time:T;close:p", r + 2, "data");
    for (int b = 0; b < r + 2; ++b) {
      table_set_uint64(bars, b, 0, qor_time_t(2024, 1, 2 + b, 9, 30, 0, 0, 0, 0).To64());
      table_set_pfloat(bars, b, 1,
                       static_cast<int64_t>(PFloat((std::to_string(10 + b) + ".5").c_str()).ToInt64()));
    }
    table_set_table(answer, r, 1, bars, 0);
    table_destory(bars);
  }
  return answer;
}

}  // namespace qor_script_v2_test
