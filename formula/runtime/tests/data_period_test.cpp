// Periods, their seconds and texts, and the string key.
#include <gtest/gtest.h>

#include <cstring>

#include "formula/runtime/data_period.h"

namespace {

TEST(DataPeriod, SecondsAndTexts) {
  struct Case {
    int period;
    int seconds;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0, "无效"}, {1, 1, "tick"}, {2, 60, "min"}, {3, 60, "1m"}, {4, 300, "5m"}, {5, 900, "15m"},
      {6, 1800, "30m"}, {7, 3600, "60m"}, {8, 86400, "1d"}, {9, 604800, "1w"}, {10, 2592000, "1M"},
      {11, 7884000, "1q"}, {12, 15768000, "hy"}, {13, 31536000, "1y"}, {14, 14, "50d"},
      {15, 0, "无效"}, {1000, 0, "无效"}, {1001, 60, "1m"}, {1005, 300, "5m"}, {1300, 18000, "300m"},
      {1301, 0, "无效"}, {2000, 0, "无效"}, {2001, 86400, "1d"}, {2003, 259200, "3d"},
      {3000, 86400000, "1000d"}, {3001, 0, "无效"}, {-1, 0, "无效"}, {-2003, 0, "无效"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const auto period = static_cast<DataPeriod>(c.period);
    EXPECT_EQ(SecondsOfPeriod(period), c.seconds) << c.period;
    char text[10];
    std::memset(text, 'x', sizeof text);
    StringOfPeriod(period, text);
    EXPECT_STREQ(text, c.text) << c.period;
  }
}

// Keys computed by an independent transcription of the hash in Python.
TEST(DataPeriod, StringKeys) {
  struct Case {
    const char* text;
    int32_t key;
  };
  // clang-format off
  const Case cases[] = {
      {"", 757602046}, {"abc", -1929826391}, {"a", -842352705}, {"ab", -842344001},
      {"abcd", -1460064343}, {"abcdefgh", 1182972240}, {"abcdefghi", 2132652659},
      {"600000.SH", -1623529092}, {"时间1d", -1532156261}, {"4001_600000_8", -144174109},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(StrtoKey(c.text), c.key) << c.text;
  // Bytes after the terminator never count.
  char padded[16] = "abc\0zzzzzzzzzzz";
  EXPECT_EQ(StrtoKey(padded), -1929826391);
  EXPECT_EQ(StrtoKey("600000.SH"), StrtoKey(std::string("600000.SH").c_str()));
}

}  // namespace
