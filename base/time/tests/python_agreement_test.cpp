// Random instants and fixed-point operations checked against Python's datetime
// and decimal (value_cases.py computes the expected results).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/time/fixed_point.h"
#include "base/time/qor_time.h"

namespace {

using Fields = std::vector<std::string>;

// Runs the script and splits its output into lines and tab-separated fields. If the pipe cannot be
// opened the result is empty, so callers must check the number of cases or their loops would pass
// without testing anything.
std::vector<Fields> RunCases(const char* mode, int seed, int count) {
  const std::string command = std::string("/usr/bin/python3 " QOR_SOURCE_DIR "/base/time/tests/value_cases.py ") +
                              mode + " " + std::to_string(seed) + " " + std::to_string(count);
  std::vector<Fields> cases;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return cases;
  std::string line;
  // c is an int so that EOF stays distinct from the byte values. A last line without a newline is
  // not added to the cases.
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c != '\n') {
      line += char(c);
      continue;
    }
    // Starting with one empty field keeps empty columns in place: "a", tab, tab, "b" gives three
    // fields, the middle one empty.
    Fields fields(1);
    for (char ch : line) {
      if (ch == '\t')
        fields.emplace_back();
      else
        fields.back() += ch;
    }
    cases.push_back(fields);
    line.clear();
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return cases;
}

// Maps a null result to "invalid", the word the script's expected columns use for a result out of
// range, so both outcomes compare as plain text.
std::string Text20(const qor_time_t& t) {
  char buffer[32];
  const char* text = qor_time_t::TimeToString(t, buffer, sizeof buffer, 0);
  return text ? text : "invalid";
}

TEST(PythonAgreement, InstantsFrom1900To2099) {
  const auto cases = RunCases("time", 20240102, 3000);
  // The fixed seed repeats the same cases on each run. A count of 3000 must give 6000 lines, made
  // up of T and S cases.
  ASSERT_EQ(cases.size(), 6000u);
  for (const Fields& f : cases) {
    if (f[0] == "T") {
      ASSERT_EQ(f.size(), 10u);
      const qor_time_t t = qor_time_t::StringToTime(f[1].c_str(), 0);
      ASSERT_TRUE(t.CheckValid()) << f[1];
      EXPECT_EQ(t.Second(), std::stoull(f[2])) << f[1];
      EXPECT_EQ(t.MilliSecond(), std::stoul(f[3])) << f[1];
      EXPECT_EQ(t.MicroSecond(), std::stoul(f[4])) << f[1];
      EXPECT_EQ(t.QorTM().weekday, std::stoul(f[5])) << f[1];
      EXPECT_EQ(t.ToTime(), std::stol(f[6])) << f[1];
      EXPECT_EQ(Text20(t), f[1]);
      char buffer[64];
      const char* long_form = t.FormatTimeToString("%Y-%m-%d %H:%M:%S %06u", buffer, sizeof buffer, 0);
      EXPECT_EQ(std::string(long_form ? long_form : "null"), f[7]);
      // Reads the long form back with the format that wrote it; six sub-second digits are enough
      // to restore the whole word.
      EXPECT_EQ(qor_time_t::StringToTime(f[7].c_str(), "%Y-%m-%d %H:%M:%S %06u", 0).To64(), t.To64());
      const char* short_form = t.FormatTimeToString("%y%m%d", buffer, sizeof buffer, 0);
      EXPECT_EQ(std::string(short_form ? short_form : "null"), f[8]);
      const char* half_day = t.FormatTimeToString("%h%M", buffer, sizeof buffer, 0);
      EXPECT_EQ(std::string(half_day ? half_day : "null"), f[9]);
      const TQorTimeNumStruct parts = t.QorTM();
      EXPECT_EQ(qor_time_t::QorTimeNumStruct2QorTime(parts).To64(), t.To64());
      EXPECT_EQ(qor_time_t(t.To64()).To64(), t.To64());
    } else {
      ASSERT_EQ(f[0], "S");
      ASSERT_EQ(f.size(), 6u);
      const qor_time_t t = qor_time_t::StringToTime(f[1].c_str(), 0);
      const long long delta = std::stoll(f[2]);
      // Negating in unsigned arithmetic stays defined even for the lowest long long, whose
      // magnitude has no signed form.
      const unsigned long long span = delta < 0 ? 0ull - (unsigned long long)delta : (unsigned long long)delta;
      // Splits microseconds into the three parts: a span of 1234567 becomes 1 s, 234 ms and 567
      // us.
      const qor_time_t duration(span / 1000000, uint16_t(span / 1000 % 1000), uint16_t(span % 1000));
      EXPECT_EQ(Text20(delta < 0 ? t - duration : t + duration), f[3]) << f[1] << " " << delta;
      // Stepping by seconds, then by microseconds; an adder on the invalid value starts from 0.
      qor_time_t stepped = t;
      // The addition checks validity between its steps. Without that, a sum past the end would
      // become invalid, and the microsecond step would then restart from 0 and yield a valid early
      // time.
      if (delta < 0)
        stepped.SubSecond(span / 1000000).SubMicroSecond(uint32_t(span % 1000000));
      else if (stepped.AddSecond(span / 1000000).CheckValid())
        stepped.AddMicroSecond(uint32_t(span % 1000000));
      EXPECT_EQ(Text20(stepped), f[3]) << f[1] << " " << delta;
      const int16_t offset = int16_t(std::stoi(f[4]));
      EXPECT_EQ(Text20(qor_time_t::StringToTime(f[1].c_str(), offset)), f[5]) << f[1] << " " << offset;
      // The way back exists only for a valid instant: reading subtracts the offset and writing
      // adds it, so the original text must return.
      if (f[5] != "invalid") {
        char local[32];
        const qor_time_t utc = qor_time_t::StringToTime(f[5].c_str(), 0);
        EXPECT_STREQ(qor_time_t::TimeToString(utc, local, sizeof local, offset), f[1].c_str());
      }
    }
  }
}

template <class T>
std::string Text(const T& v) {
  char buffer[300];
  return v.GetStrValue(buffer);
}

template <class T>
void CheckDecimalCase(const Fields& f) {
  if (f[0] == "A") {
    ASSERT_EQ(f.size(), 11u);
    const T a(f[2].c_str()), b(f[3].c_str());
    // The operands must already be in the form the type prints, or this round trip fails before
    // any arithmetic is judged.
    EXPECT_EQ(Text(a), f[2]);
    EXPECT_EQ(Text(a + b), f[4]) << f[2] << " + " << f[3];
    EXPECT_EQ(Text(a - b), f[5]) << f[2] << " - " << f[3];
    EXPECT_EQ(Text(a * b), f[6]) << f[2] << " * " << f[3];
    // The product in double differs from the exact one by at most one unit.
    EXPECT_LE(std::llabs((a * b).GetBase() - T(f[7].c_str()).GetBase()), 1) << f[2] << " * " << f[3];
    // A "-" in this column means that the case has no quotient, so the division is not carried
    // out.
    if (f[8] != "-") {
      EXPECT_EQ(Text(a / b), f[8]) << f[2] << " / " << f[3];
      EXPECT_LE(std::llabs((a / b).GetBase() - T(f[9].c_str()).GetBase()), 1) << f[2] << " / " << f[3];
    }
    // Only the sign of this column matters; one number settles the three operators.
    const int cmp = std::stoi(f[10]);
    EXPECT_EQ(a > b, cmp > 0) << f[2] << " > " << f[3];
    EXPECT_EQ(a < b, cmp < 0) << f[2] << " < " << f[3];
    EXPECT_EQ(a == b, cmp == 0) << f[2] << " == " << f[3];
  } else if (f[0] == "C") {
    ASSERT_EQ(f.size(), 5u);
    T v(f[2].c_str());
    v.ChangePrec(int16_t(std::stoi(f[3])));
    // The text is taken from a copy, so the changed precision must survive copying too.
    EXPECT_EQ(Text(T(v)), f[4]) << f[2] << " to " << f[3];
  } else {
    ASSERT_EQ(f[0], "R");
    ASSERT_EQ(f.size(), 4u);
    // Unlike the operands of an A case, the text read here may differ from the text printed.
    EXPECT_EQ(Text(T(f[2].c_str())), f[3]) << f[2];
  }
}

TEST(PythonAgreement, FixedPointArithmetic) {
  const auto cases = RunCases("decimal", 1250, 3000);
  ASSERT_GT(cases.size(), 12000u);
  for (const Fields& f : cases) {
    // Column 1 picks the type, so it must exist before it is read; the exact column count is
    // checked later for each kind of case.
    ASSERT_GE(f.size(), 2u);
    if (f[1] == "p")
      CheckDecimalCase<PFloat>(f);
    else
      CheckDecimalCase<VFloat>(f);
  }
}

}  // namespace
