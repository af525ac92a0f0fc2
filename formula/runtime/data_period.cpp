/*
 * Maps period codes to seconds and short text, and hashes text to a 32-bit key. Fixed codes are
 * looked up in a table, while minute and day ranges are computed from their offset, so 1005 gives
 * 300 seconds and "5m".
 */
#include "formula/runtime/data_period.h"

#include <cstdio>
#include <cstring>

namespace {

struct PeriodRow {
  const char* text;
  // Calendar periods use nominal lengths: 30 days a month, 365 a year, and a quarter or half of
  // that year.
  int32_t seconds;
};

// Indexed by the fixed period values 0 to 14.
constexpr PeriodRow kPeriods[] = {
    {"无效", 0},     {"tick", 1},     {"min", 60},      {"1m", 60},       {"5m", 300},
    {"15m", 900},    {"30m", 1800},   {"60m", 3600},    {"1d", 86400},    {"1w", 604800},
    {"1M", 2592000}, {"1q", 7884000}, {"hy", 15768000}, {"1y", 31536000}, {"50d", 14},
};

bool IsMinutes(int32_t period) { return period >= 1001 && period <= 1300; }
bool IsDays(int32_t period) { return period >= 2001 && period <= 3000; }
bool IsFixed(int32_t period) { return period >= 1 && period <= 14; }

uint32_t Mix(uint32_t h, uint32_t word) {
  // The signed shift copies the top bit downwards: 0x80000000 contributes 0xFFFFFFF0, not 16.
  const uint32_t shifted = static_cast<uint32_t>(static_cast<int32_t>(h) >> 27);
  return ((h << 5) + h + shifted) ^ word;
}

// The little-endian word of the four bytes at text + at, zero past the end.
uint32_t WordAt(const char* text, size_t length, size_t at) {
  uint32_t word = 0;
  for (size_t i = 0; i < 4; ++i)
    if (at + i < length)
      word |= static_cast<uint32_t>(static_cast<unsigned char>(text[at + i])) << (8 * i);
  return word;
}

}  // namespace

int32_t SecondsOfPeriod(DataPeriod period) {
  if (IsFixed(period)) return kPeriods[period].seconds;
  if (IsMinutes(period)) return (period - 1000) * 60;
  if (IsDays(period)) return (period - 2000) * 86400;
  return 0;
}

void StringOfPeriod(DataPeriod period, char (&text)[10]) {
  if (IsMinutes(period)) {
    std::snprintf(text, sizeof text, "%dm", static_cast<int>(period - 1000));
  } else if (IsDays(period)) {
    std::snprintf(text, sizeof text, "%dd", static_cast<int>(period - 2000));
  } else {
    // Codes outside the table fall back to row 0, which keeps the index in bounds.
    std::snprintf(text, sizeof text, "%s", kPeriods[IsFixed(period) ? period : 0].text);
  }
}

int32_t StrtoKey(const char* text) {
  uint32_t h1 = 0x15051505, h2 = 0x15051505;
  const size_t length = std::strlen(text);
  int64_t r = static_cast<int64_t>(length);
  for (size_t at = 0; r > 0; at += 8, r -= 8) {
    h1 = Mix(h1, WordAt(text, length, at));
    // With one or two bytes left h2 is not mixed; with three or four it takes a zero word. Ten
    // bytes therefore mix h1 twice and h2 once.
    if (r <= 2) break;
    h2 = Mix(h2, WordAt(text, length, at + 4));
  }
  return static_cast<int32_t>(h1 + h2 * 1566083941u);
}
