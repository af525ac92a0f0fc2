#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/time/qor_time.h"

namespace {

constexpr uint64_t kInvalid = qor_time_t::kInvalid;
const qor_time_t kExample(2024, 1, 2, 3, 4, 5, 6, 7, 0);

std::string Format(const qor_time_t& t, const char* format, int length = 64, int16_t offset = 0) {
  std::vector<char> buffer(size_t(length > 0 ? length : 1), 'x');
  const char* text = t.FormatTimeToString(format, buffer.data(), length, offset);
  return text ? std::string(text) : std::string("<null:") + buffer.data() + ">";
}

TEST(TimeText, TwentyDigitForm) {
  char buffer[32];
  EXPECT_STREQ(qor_time_t::TimeToString(qor_time_t(), buffer, sizeof buffer, 0), "19000101000000000000");
  EXPECT_STREQ(qor_time_t::TimeToString(kExample, buffer, sizeof buffer, 0), "20240102030405006007");
  EXPECT_EQ(qor_time_t::StringToTime("20240102030405006007", 0).To64(), kExample.To64());
  EXPECT_EQ(qor_time_t("20240102030405006007", 0).To64(), kExample.To64());
  EXPECT_EQ(qor_time_t::StringToTime("20240102110405006007", 480).To64(), kExample.To64());

  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"20240229000000000000", true},  {"20230229000000000000", false},
      {"2024010203040500600", false},  {"202401020304050060071", false},
      {"2024010203040500600a", false}, {"18991231235959999999", false},
      {"21000101000000000000", true},  {"21000101000000000001", false},
      {"20241301000000000000", false}, {"20240101240000000000", false},
      {"20240101006000000000", false}, {"20240101000060000000", false},
      {"20240132000000000000", false}, {"", false},
      {" 2024010203040500600", false}, {"+2024010203040500600", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qor_time_t::StringToTime(c.text, 0).CheckValid(), c.valid) << c.text;
  EXPECT_EQ(qor_time_t::StringToTime(nullptr, 0).To64(), kInvalid);
}

TEST(TimeText, DefaultFormatNeeds23Bytes) {
  char buffer[23];
  EXPECT_STREQ(qor_time_t::TimeToString(kExample, buffer, 23, 0), "20240102030405006007");
  EXPECT_EQ(qor_time_t::TimeToString(kExample, buffer, 22, 0), nullptr);
  EXPECT_STREQ(buffer, "2024010203040506");  // what was written before the failing element
}

TEST(TimeText, EveryDirective) {
  const qor_time_t afternoon(2009, 7, 8, 12, 30, 45, 123, 456, 0);
  const struct {
    const qor_time_t* value;
    const char* format;
    const char* text;
  } cases[] = {
      {&kExample, "%Y-%m-%d", "2024-01-02"},
      {&kExample, "%y", "24"},
      {&kExample, "%H:%M:%S", "03:04:05"},
      {&kExample, "%03u", "006"},
      {&kExample, "%u", "006007"},
      {&kExample, "%06u", "006007"},
      {&kExample, "%01u", "0"},
      {&kExample, "%05u", "00600"},
      {&kExample, "%Y-%m-%d %H:%M:%S %06u", "2024-01-02 03:04:05 006007"},
      {&afternoon, "%h:%M", "00:30PM"},
      {&afternoon, "%h %Y", "00 2009PM"},  // the suffix ends the text
      {&kExample, "%h", "03AM"},
      {&afternoon, "%Y/%m/%d", "2009/07/08"},
      {&afternoon, "%Y%m%d %H:%M", "20090708 12:30"},
      {&afternoon, "%S.%03u", "45.123"},
      {&kExample, "Date %Y", "Date 2024"},
      {&kExample, "中文%Y", "中文2024"},  // GBK bytes pass as literals
      {&kExample, "%Y%", "2024"},        // a % at the end is ignored
      {&kExample, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(*c.value, c.format), c.text) << c.format;
}

TEST(TimeText, FormatFailures) {
  const struct {
    const char* format;
    const char* written;  // what the buffer holds after the failure
  } cases[] = {
      {"date %Y", ""},       // d is a conversion letter only after %
      {"%Y %%", "2024 "},    // no literal percent sign
      {"%Y u", "2024 "},     // u outside a conversion
      {"%Y %1u", "2024 "},   // the character after % needs u two places further
      {"%00u", "00"},        // N of 0; the two copied characters stay
      {"%07u", "07"},        // N of 7
      {"%a1u", "a1"},        // XY must be digits
      {"%Y-%q", "2024-"},
      {"%h %Yx%Q", "03 2024xAM"},  // the suffix is appended even after a failure
  };
  for (const auto& c : cases) {
    char buffer[64];
    EXPECT_EQ(kExample.FormatTimeToString(c.format, buffer, sizeof buffer, 0), nullptr) << c.format;
    EXPECT_STREQ(buffer, c.written) << c.format;
  }
}

TEST(TimeText, FormatRoomAndInvalidValue) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(qor_time_t(kInvalid).FormatTimeToString("%Y", buffer, sizeof buffer, 0), nullptr);
  for (char c : buffer) EXPECT_EQ(c, 0);
  EXPECT_EQ(Format(kExample, "%Y", 5), "2024");
  EXPECT_EQ(Format(kExample, "%Y", 4), "<null:>");
  EXPECT_EQ(Format(kExample, "%Y%m", 6), "<null:2024>");
  // %h needs room for its suffix, which is therefore always appended within the buffer.
  EXPECT_EQ(Format(kExample, "%h", 5), "03AM");
  EXPECT_EQ(Format(kExample, "%h", 4), "<null:>");
  EXPECT_EQ(Format(kExample, "%h%M", 5), "<null:03AM>");
  EXPECT_EQ(Format(kExample, "%h%M", 7), "0304AM");
  EXPECT_EQ(Format(kExample, "%h%h", 7), "0303AM");
}

TEST(TimeText, OffsetShiftsTheWrittenText) {
  EXPECT_EQ(Format(kExample, "%Y-%m-%d %H:%M", 64, 480), "2024-01-02 11:04");
  EXPECT_EQ(Format(kExample, "%Y-%m-%d %H:%M", 64, -240), "2024-01-01 23:04");
}

TEST(TimeText, ReadByFormat) {
  auto read = [](const char* text, const char* format) {
    return qor_time_t::StringToTime(text, format, 0);
  };
  EXPECT_EQ(read("2024/01/02", "%Y-%m-%d").To64(), qor_time_t(2024, 1, 2, 0, 0, 0, 0, 0, 0).To64());
  EXPECT_EQ(read("20240102 0930PM", "%Y%m%d %h%M").To64(),
            qor_time_t(2024, 1, 2, 21, 30, 0, 0, 0, 0).To64());
  EXPECT_EQ(read("20240102 0930AM", "%Y%m%d %h%M").To64(),
            qor_time_t(2024, 1, 2, 9, 30, 0, 0, 0, 0).To64());
  EXPECT_EQ(read("0930PM", "%h%M").To64(), kInvalid);
  EXPECT_EQ(read("240102", "%y%m%d").To64(), qor_time_t(2024, 1, 2, 0, 0, 0, 0, 0, 0).To64());
  EXPECT_EQ(read("20240102 12.5", "%Y%m%d %H.%u").To64(),
            qor_time_t(2024, 1, 2, 12, 0, 0, 500, 0, 0).To64());
  EXPECT_EQ(read("20240102 123456", "%Y%m%d %u").To64(),
            qor_time_t(2024, 1, 2, 0, 0, 0, 123, 456, 0).To64());
  EXPECT_EQ(read("20240102 12", "%Y%m%d %03u").To64(), kInvalid);  // needs 3 digits
  EXPECT_EQ(read("20240102 125", "%Y%m%d %03u").To64(),
            qor_time_t(2024, 1, 2, 0, 0, 0, 125, 0, 0).To64());
  EXPECT_EQ(read("20240102 1234567", "%Y%m%d %06u").To64(),
            qor_time_t(2024, 1, 2, 0, 0, 0, 123, 456, 0).To64());
  EXPECT_EQ(read("2024-01-02 03:04:05 006007", "%Y-%m-%d %H:%M:%S %06u").To64(), kExample.To64());
  EXPECT_EQ(qor_time_t::StringToTime("2024-01-02 11:04:05 006007", "%Y-%m-%d %H:%M:%S %06u", 480).To64(),
            kExample.To64());
  EXPECT_EQ(qor_time_t::StringToTime(nullptr, "%Y", 0).To64(), 0u);

  const struct {
    const char* text;
    const char* format;
  } invalid[] = {
      {"2024", "%Y"},                  // month and day missing
      {"20240102", ""},                // an empty format
      {"2024x102", "%Y%m%d"},          // not digits
      {"202401", "%Y%m%d"},            // the day is missing
      {"2024010", "%Y%m%d"},           // too short for %d
      {"20240102", "%Y%%m%d"},         // % inside a conversion
      {"2024202401", "%Y%Y%m"},        // a slot taken twice
      {"20240102 1330PM", "%Y%m%d %h%M"},  // %h above 11
      {"20240102 0930XM", "%Y%m%d %h%M"},  // no AM or PM at the end
      {"20240102 12", "%Y%m%d %q"},     // a character after % not followed by u
      {"20240102 123", "%Y%m%d %07u"},  // N of 7
      {"20240102 1251251", "%Y%m%d %u%u"},
      {"20240102x", "%Y%m%dY"},          // a conversion letter outside a conversion
      {"20241302", "%Y%m%d"},
  };
  for (const auto& c : invalid) EXPECT_EQ(read(c.text, c.format).To64(), kInvalid) << c.text << " / " << c.format;
}

}  // namespace
