/*
 * Pins down the packed time value: its bit layout, valid range, conversions, carrying, arithmetic
 * and ordering. Values are built from parts, texts, Unix times, tm structures or raw words, and
 * mostly compared through To64, which makes seconds, milliseconds and microseconds count at once.
 * Seconds run from 1900-01-01, and results outside the range collapse to kInvalid. That value is
 * not inert: additions restart from zero on it, while subtractions leave it invalid, so a chain of
 * steps can turn valid again.
 */
#include "base/time/qor_time.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Seconds fill the low 44 bits, milliseconds the next 10 and microseconds the top 10. Here
// 0xE93DFBA5 is 3913153445 seconds, 6 << 44 gives the 0x6000 part and 7 << 54 the 0x01C0 part.
constexpr uint64_t kExampleWord = 0x01C06000E93DFBA5ull;  // 2024-01-02 03:04:05.006007
constexpr uint64_t kInvalid = qor_time_t::kInvalid;

TEST(QorTime, WorkedExampleHasItsWord) {
  const qor_time_t t(2024, 1, 2, 3, 4, 5, 6, 7, 0);
  EXPECT_EQ(t.To64(), kExampleWord);
  EXPECT_EQ(t.Second(), 3913153445ull);
  EXPECT_EQ(t.MilliSecond(), 6);
  EXPECT_EQ(t.MicroSecond(), 7);
  const TQorTimeNumStruct p = t.QorTM();
  EXPECT_EQ(p.year, 2024);
  EXPECT_EQ(p.month, 1);
  EXPECT_EQ(p.day, 2);
  EXPECT_EQ(p.hour, 3);
  EXPECT_EQ(p.minute, 4);
  EXPECT_EQ(p.second, 5);
  EXPECT_EQ(p.weekday, 2);  // a Tuesday
  EXPECT_EQ(p.millisecond, 6);
  EXPECT_EQ(p.microsecond, 7);
  EXPECT_EQ(qor_time_t::QorTimeNumStruct2QorTime(p).To64(), kExampleWord);
  // Date and time are given as decimal digits, so 03:04:05 is 30405 without its leading zero. This
  // form carries no sub-seconds, hence the comparison with a value whose other parts are 0.
  EXPECT_EQ(qor_time_t(20240102u, 30405u, 0).To64(), qor_time_t(uint64_t(3913153445), 0, 0).To64());
  EXPECT_EQ(qor_time_t("2024", "01", "02", "03", "04", "05", "006", "007", 0).To64(), kExampleWord);
}

TEST(QorTime, ValidityLimits) {
  EXPECT_TRUE(qor_time_t().CheckValid());
  EXPECT_EQ(qor_time_t().To64(), 0u);
  const qor_time_t last(qor_time_t::kMaxSeconds, 0, 0);
  EXPECT_TRUE(last.CheckValid());
  // The 200 years from 1900 to 2099 have 73049 days, and 73049 * 86400 is 6311433600, or
  // 0x17830D580.
  EXPECT_EQ(last.Second(), 0x17830D580ull);
  EXPECT_EQ(qor_time_t(2100, 1, 1, 0, 0, 0, 0, 0, 0).To64(), last.To64());
  // The upper limit is itself valid, but only with zero sub-seconds; one microsecond more is out
  // of range.
  EXPECT_EQ(qor_time_t(qor_time_t::kMaxSeconds, 0, 1).To64(), kInvalid);
  EXPECT_EQ(qor_time_t(qor_time_t::kMaxSeconds + 1, 0, 0).To64(), kInvalid);
  EXPECT_EQ(qor_time_t(2100, 1, 1, 0, 0, 0, 0, 1, 0).To64(), kInvalid);
  EXPECT_EQ(qor_time_t(1899, 12, 31, 23, 59, 59, 999, 999, 0).To64(), kInvalid);
  EXPECT_FALSE(qor_time_t(kInvalid).CheckValid());
  qor_time_t raw;
  raw.SetValue(uint64_t(1000) << 44);  // a milliseconds field of 1000 stored unchecked
  EXPECT_FALSE(raw.CheckValid());
  EXPECT_EQ(qor_time_t(raw).To64(), kInvalid);  // the copy of an invalid word
}

TEST(QorTime, PartsAreChecked) {
  // The February rows cover the century rule: 1900 is not a leap year, 2000 is.
  struct Case {
    int y, mo, d, h, mi, s, ms, us;
    bool valid;
  } cases[] = {
      {2024, 2, 29, 0, 0, 0, 0, 0, true},   {2023, 2, 29, 0, 0, 0, 0, 0, false},
      {1900, 2, 29, 0, 0, 0, 0, 0, false},  {2000, 2, 29, 0, 0, 0, 0, 0, true},
      {2024, 13, 1, 0, 0, 0, 0, 0, false},  {2024, 0, 1, 0, 0, 0, 0, 0, false},
      {2024, 4, 31, 0, 0, 0, 0, 0, false},  {2024, 1, 0, 0, 0, 0, 0, 0, false},
      {2024, 1, 1, 24, 0, 0, 0, 0, false},  {2024, 1, 1, 0, 60, 0, 0, 0, false},
      {2024, 1, 1, 0, 0, 60, 0, 0, false},  {2024, 1, 1, 0, 0, 0, 1000, 0, false},
      {2024, 1, 1, 0, 0, 0, 0, 1000, false}, {2099, 12, 31, 23, 59, 59, 999, 999, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qor_time_t(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms, c.us, 0).CheckValid(), c.valid)
        << c.y << "-" << c.mo << "-" << c.d;
  EXPECT_EQ(qor_time_t("2024", nullptr, "1", nullptr, nullptr, nullptr, nullptr, nullptr, 0).To64(),
            kInvalid);  // month 0
  // Null and empty parts both read as 0, which is fine for an hour but not for a month or a day.
  EXPECT_EQ(qor_time_t("2024", "1", "1", "", nullptr, nullptr, nullptr, nullptr, 0).To64(),
            qor_time_t(2024, 1, 1, 0, 0, 0, 0, 0, 0).To64());
  EXPECT_EQ(qor_time_t("2024", "1", "1", "1a", nullptr, nullptr, nullptr, nullptr, 0).To64(), kInvalid);
  EXPECT_EQ(qor_time_t("2024", "+1", "1", nullptr, nullptr, nullptr, nullptr, nullptr, 0).To64(),
            kInvalid);
}

TEST(QorTime, OffsetIsSubtractedFromLocalParts) {
  const qor_time_t utc(2024, 1, 1, 16, 0, 0, 0, 0, 0);
  // The offset is in minutes: midnight on 2 January less 480 minutes is 16:00 on 1 January.
  EXPECT_EQ(qor_time_t(2024, 1, 2, 0, 0, 0, 0, 0, 480).To64(), utc.To64());
  EXPECT_EQ(qor_time_t(2024, 1, 1, 8, 0, 0, 0, 0, -480).To64(), utc.To64());
  // The local parts are valid here; it is the shift that leaves the range. 07:00 less 8 hours
  // falls before 1900, and in the next case 20:00 plus 8 hours falls after the end.
  EXPECT_EQ(qor_time_t(1900, 1, 1, 7, 0, 0, 0, 0, 480).To64(), kInvalid);
  EXPECT_EQ(qor_time_t(2099, 12, 31, 20, 0, 0, 0, 0, -480).To64(), kInvalid);
  tm local;
  utc.ToLocalTime(local, 480);
  EXPECT_EQ(local.tm_mday, 2);
  EXPECT_EQ(local.tm_hour, 0);
}

TEST(QorTime, UnixTimeAndTm) {
  // The int32_t cast selects the Unix time constructor rather than one of the other integer forms.
  EXPECT_EQ(qor_time_t(int32_t(-1)).To64(), kInvalid);
  const qor_time_t epoch(int32_t(0));
  EXPECT_EQ(epoch.Second(), qor_time_t::kUnixEpochSeconds);
  EXPECT_EQ(epoch.ToTime(), 0);
  EXPECT_EQ(qor_time_t(kInvalid).ToTime(), -1);
  // One second before the epoch also gives -1, so that result alone does not prove a value
  // invalid; CheckValid does.
  EXPECT_EQ(qor_time_t(1969, 12, 31, 23, 59, 59, 0, 0, 0).ToTime(), -1);
  EXPECT_EQ(qor_time_t(2038, 1, 19, 3, 14, 7, 0, 0, 0).ToTime(), INT32_MAX);
  EXPECT_EQ(qor_time_t(2038, 1, 19, 3, 14, 8, 0, 0, 0).ToTime(), INT32_MIN);  // 32-bit wrap

  tm g;
  qor_time_t(kExampleWord).ToGMTime(g);
  EXPECT_EQ(g.tm_year, 124);
  EXPECT_EQ(g.tm_mon, 0);
  EXPECT_EQ(g.tm_mday, 2);
  EXPECT_EQ(g.tm_hour, 3);
  EXPECT_EQ(g.tm_min, 4);
  EXPECT_EQ(g.tm_sec, 5);
  EXPECT_EQ(g.tm_wday, 2);
  EXPECT_EQ(g.tm_isdst, 0);
  // The field holds milliseconds * 1000 + microseconds, here 6 * 1000 + 7.
  EXPECT_EQ(g.tm_yday, 6007);  // the sub-seconds, not the day of the year
  qor_time_t(kInvalid).ToGMTime(g);
  tm zero;
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&g, &zero, sizeof g), 0);

  // From tm the day comes from tm_yday; tm_mon and tm_mday are not read.
  tm in;
  std::memset(&in, 0, sizeof in);
  in.tm_year = 124;
  // tm_yday counts from 0, so 1 is 2 January. The month and day set below contradict it on
  // purpose.
  in.tm_yday = 1;
  in.tm_mon = 7;
  in.tm_mday = 30;
  in.tm_hour = 3;
  in.tm_min = 4;
  in.tm_sec = 5;
  EXPECT_EQ(qor_time_t(&in, 0).To64(), qor_time_t(2024, 1, 2, 3, 4, 5, 0, 0, 0).To64());
  // A set daylight flag takes one hour off, so 03:04:05 becomes 02:04:05.
  in.tm_isdst = 1;
  EXPECT_EQ(qor_time_t(&in, 0).To64(), qor_time_t(2024, 1, 2, 2, 4, 5, 0, 0, 0).To64());
  EXPECT_EQ(qor_time_t(static_cast<const tm*>(nullptr), 0).To64(), kInvalid);
  in.tm_year = -1;
  EXPECT_EQ(qor_time_t(&in, 0).To64(), kInvalid);
}

TEST(QorTime, PackedWordIsNormalised) {
  // Each 10-bit field can hold up to 1023, so a raw word may need a carry: 10 s and 1001 ms become
  // 11 s and 1 ms.
  const uint64_t ms1001 = uint64_t(1001) << 44 | 10;
  const qor_time_t t(ms1001);
  EXPECT_EQ(t.Second(), 11u);
  EXPECT_EQ(t.MilliSecond(), 1);
  EXPECT_EQ(qor_time_t(uint64_t(1023) << 54).To64(), qor_time_t(uint64_t(0), 1, 23).To64());
  EXPECT_EQ(qor_time_t(uint64_t(qor_time_t::kMaxSeconds + 1)).To64(), kInvalid);
  EXPECT_EQ(qor_time_t(uint64_t(1) << 44 | qor_time_t::kMaxSeconds).To64(), kInvalid);
  qor_time_t a;
  a = ms1001;
  EXPECT_EQ(a.To64(), t.To64());
  // Comparing with a raw word normalises it first, as construction and assignment do; SetValue
  // below does not.
  EXPECT_TRUE(t == ms1001);
  qor_time_t b;
  b.SetValue(ms1001);  // stored unchanged
  EXPECT_EQ(b.To64(), ms1001);
}

TEST(QorTime, SettersCarryAndRespectTheRange) {
  qor_time_t t(uint64_t(1), 999, 999);
  t.AddMicroSecond(1);
  EXPECT_EQ(t.To64(), qor_time_t(uint64_t(2), 0, 0).To64());

  qor_time_t z;
  z.SubSecond(1);
  EXPECT_EQ(z.To64(), kInvalid);
  z.SubMilliSecond(5);
  EXPECT_EQ(z.To64(), kInvalid);  // the invalid value stays
  z.AddSecond(5);
  EXPECT_EQ(z.To64(), qor_time_t(uint64_t(5), 0, 0).To64());

  qor_time_t m(uint64_t(10), 500, 0);
  // Setting replaces the old 500 ms and carries whole seconds: 2500 ms adds 2 s to the 10 and
  // leaves 500.
  m.SetMilliSecond(2500);
  EXPECT_EQ(m.To64(), qor_time_t(uint64_t(12), 500, 0).To64());
  m.SetMicroSecond(1234567);  // 1234 ms carried on top of the 500 already there
  EXPECT_EQ(m.To64(), qor_time_t(uint64_t(13), 734, 567).To64());
  // Large microsecond counts carry whole, instead of cutting the millisecond carry to 16 bits.
  qor_time_t big;
  big.AddMicroSecond(4000000000u);
  EXPECT_EQ(big.To64(), qor_time_t(uint64_t(4000), 0, 0).To64());
  qor_time_t ms;
  ms.AddMilliSecond(65535);
  ms.AddMilliSecond(65535);
  // 65535 ms twice is 131070 ms, that is 131 s and 70 ms.
  EXPECT_EQ(ms.To64(), qor_time_t(uint64_t(131), 70, 0).To64());

  qor_time_t s(uint64_t(10), 5, 3);
  s.SubMilliSecond(6);  // borrows a second
  EXPECT_EQ(s.To64(), qor_time_t(uint64_t(9), 999, 3).To64());
  // 9.999003 s less 1.000004 s is 8.998999 s, with a borrow from the milliseconds.
  s.SubMicroSecond(1000004);
  EXPECT_EQ(s.To64(), qor_time_t(uint64_t(8), 998, 999).To64());
  qor_time_t small(uint64_t(0), 0, 5);
  small.SubMicroSecond(6);
  EXPECT_EQ(small.To64(), kInvalid);

  qor_time_t end(qor_time_t::kMaxSeconds - 1, 0, 0);
  end.AddSecond(1);
  EXPECT_TRUE(end.CheckValid());
  end.AddMicroSecond(1);
  EXPECT_EQ(end.To64(), kInvalid);
}

TEST(QorTime, CalendarStepsUse32BitProducts) {
  qor_time_t t(2024, 1, 31, 12, 0, 0, 0, 0, 0);
  t.AddDay(30);
  EXPECT_EQ(t.To64(), qor_time_t(2024, 3, 1, 12, 0, 0, 0, 0, 0).To64());
  t.SubHour(36);
  EXPECT_EQ(t.To64(), qor_time_t(2024, 2, 29, 0, 0, 0, 0, 0, 0).To64());
  t.AddMinute(90);
  EXPECT_EQ(t.To64(), qor_time_t(2024, 2, 29, 1, 30, 0, 0, 0, 0).To64());
  t.SubDay(1).SubMinute(30);
  EXPECT_EQ(t.To64(), qor_time_t(2024, 2, 28, 1, 0, 0, 0, 0, 0).To64());
  // 49711 days do not fit in 32 bits of seconds: the product wraps.
  qor_time_t w;
  w.AddDay(49711);
  // 49711 * 86400 is 4295030400; less 2^32 this leaves 63104 seconds, so the value lands on the
  // first day.
  EXPECT_EQ(w.Second(), uint64_t(uint32_t(49711u * 86400u)));
  qor_time_t inv(kInvalid);
  inv.AddHour(1);
  EXPECT_EQ(inv.To64(), qor_time_t(uint64_t(3600), 0, 0).To64());
}

TEST(QorTime, ArithmeticTreatsTheOtherValueAsADuration) {
  const qor_time_t a(uint64_t(100), 900, 900), b(uint64_t(1), 200, 200);
  EXPECT_EQ((a + b).To64(), qor_time_t(uint64_t(102), 101, 100).To64());
  EXPECT_EQ((a - b).To64(), qor_time_t(uint64_t(99), 700, 700).To64());
  EXPECT_EQ((b - a).To64(), kInvalid);
  const qor_time_t inv(kInvalid);
  // In a sum an invalid operand counts as zero, unless both are invalid. In a difference only the
  // right operand is forgiven.
  EXPECT_EQ((a + inv).To64(), a.To64());
  EXPECT_EQ((inv + a).To64(), a.To64());
  EXPECT_EQ((inv + inv).To64(), kInvalid);
  EXPECT_EQ((a - inv).To64(), a.To64());
  EXPECT_EQ((inv - a).To64(), kInvalid);
  const qor_time_t last(qor_time_t::kMaxSeconds, 0, 0);
  EXPECT_EQ((last + qor_time_t(uint64_t(0), 0, 1)).To64(), kInvalid);
  qor_time_t c = a;
  c += uint64_t(uint64_t(1001) << 44);  // normalised to 1.001 s first
  EXPECT_EQ(c.To64(), qor_time_t(uint64_t(101), 901, 900).To64());
  c -= b;
  EXPECT_EQ(c.To64(), qor_time_t(uint64_t(100), 701, 700).To64());
}

TEST(QorTime, Ordering) {
  const qor_time_t inv(kInvalid), zero, one(uint64_t(0), 0, 1), later(uint64_t(1), 0, 0);
  EXPECT_TRUE(inv < zero);
  EXPECT_TRUE(zero > inv);
  EXPECT_FALSE(inv < inv);
  EXPECT_TRUE(inv <= inv && inv >= inv);
  EXPECT_TRUE(inv == qor_time_t(kInvalid));
  // Raw words would sort these wrongly, since microseconds sit in the highest bits: 1 us is 1 <<
  // 54, while 1 s is just 1. The order must go by seconds first, then milliseconds, then
  // microseconds.
  EXPECT_TRUE(zero < one && one < later);
  EXPECT_TRUE(later >= one && one <= later && later != one);
  EXPECT_TRUE(qor_time_t(uint64_t(0), 1, 0) > one);
  EXPECT_TRUE(later == uint64_t(uint64_t(1000) << 44));
  EXPECT_TRUE(one < uint64_t(uint64_t(1000) << 44));
}

TEST(QorTime, TickCountIsNow) {
  const qor_time_t now = qor_time_t::GetTickCount();
  EXPECT_TRUE(now.CheckValid());
  // The clock reading stops at milliseconds.
  EXPECT_EQ(now.MicroSecond(), 0);
  const int64_t unix_now = int64_t(time(nullptr));
  EXPECT_NEAR(double(int64_t(now.Second()) - int64_t(qor_time_t::kUnixEpochSeconds)),
              double(unix_now), 5.0);
  // A null text passed to this constructor means the current time. The cast is needed to choose
  // the text overload.
  const qor_time_t from_null(static_cast<const char*>(nullptr), 0);
  EXPECT_NEAR(double(from_null.Second()), double(now.Second()), 5.0);
}

}  // namespace
