#include "feedhub/util/conversions_internal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using datamodule_util::NumberToTime;
using datamodule_util::TimeToNumber;
using datamodule_util::Utf8ToAnsi;

std::string Ansi(const char* utf8) {
  std::unique_ptr<char[]> out(Utf8ToAnsi(utf8));
  return out.get();
}

TEST(Utf8ToAnsi, ConvertsIntoGbk) {
  EXPECT_EQ(Ansi(u8"中文abc"), "中文abc");  // narrow literals are GBK
  EXPECT_EQ(Ansi(u8"€"), "\x80");
  EXPECT_EQ(Ansi("a\xF0\x9F\x98\x80"
                 "b"),
            "a?b");  // U+1F600 has no GBK form
  EXPECT_EQ(Ansi(""), "");
  EXPECT_EQ(Ansi(nullptr), "");
}

// Expected values from Python's datetime at UTC+8 (the tests run with TZ=CST-8).
TEST(TimeNumbers, BothWaysAtUtcPlus8) {
  EXPECT_EQ(TimeToNumber(0), 19700101080000);
  EXPECT_EQ(TimeToNumber(1363104000), 20130313000000);
  EXPECT_EQ(TimeToNumber(1363138200), 20130313093000);
  struct Case {
    int64_t number;
    int32_t seconds;
  } cases[] = {
      {19700101080000, 0},  // the start of 1970 here, and everything below it
      {19700101075959, 0},
      {0, 0},
      {-5, 0},
      {19700101080001, 1},
      {20130313000000, 1363104000},
      {20130313000075, 1363104059},  // second 75 becomes 59
      {20130313007500, 1363104000 + 59 * 60},
      {20130313990000, 1363186800},  // hour 99 becomes 23
      {20130013000000, 1358006400},  // month 0 becomes 1
      {20130300000000, 1362067200},  // day 0 becomes 1
      {20130231000000, 1362240000},  // 31 February runs into 3 March
  };
  for (const Case& c : cases) EXPECT_EQ(NumberToTime(c.number), c.seconds) << c.number;
}

}  // namespace
