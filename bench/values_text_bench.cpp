// qor_time_t, PFloat and VFloat text forms against strftime/strptime, and
// against std::to_chars/std::from_chars and snprintf/strtod of the same
// values giving the same digits; prices also against the integer floor, the
// whole part through to_chars with the two places written after it.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "base/time/fixed_point.h"
#include "base/time/qor_time.h"

namespace {

// Values handled in one pass of each timed loop; the item counts multiply by it, so every input
// list must hold exactly this many.
constexpr int kValues = 1024;
// Gives 19 characters for a four-digit year, as in "2033-05-18 03:33:20", so the 32-byte buffers
// hold it with its terminator.
const char kFormat[] = "%Y-%m-%d %H:%M:%S";

// Random whole seconds from the start of 1970 up to May 2033, the same list on each call because
// the seed is fixed. The Unix epoch offset is added here and taken off again where a time_t is
// needed.
std::vector<qor_time_t> Instants() {
  std::mt19937_64 rng(7);
  std::vector<qor_time_t> out;
  for (int i = 0; i < kValues; ++i)
    out.emplace_back(uint64_t(qor_time_t::kUnixEpochSeconds + rng() % 2000000000ull), uint16_t(0),
                     uint16_t(0));
  return out;
}

std::vector<std::string> InstantTexts() {
  std::vector<std::string> out;
  char buffer[32];
  // Each text goes into a string of its own before the next pass overwrites the shared buffer.
  for (const qor_time_t& t : Instants()) out.push_back(t.FormatTimeToString(kFormat, buffer, sizeof buffer, 0));
  return out;
}

void TimeFormatQor(benchmark::State& state) {
  const auto values = Instants();
  char buffer[32];
  for (auto _ : state)
    for (const qor_time_t& t : values) benchmark::DoNotOptimize(t.FormatTimeToString(kFormat, buffer, sizeof buffer, 0));
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

void TimeFormatStrftime(benchmark::State& state) {
  std::vector<time_t> values;
  // Moves the same instants to the Unix epoch before timing starts, so both formatters write the
  // same moments.
  for (const qor_time_t& t : Instants()) values.push_back(time_t(t.Second() - qor_time_t::kUnixEpochSeconds));
  char buffer[32];
  for (auto _ : state)
    for (time_t t : values) {
      tm parts;
      // strftime takes only broken-down time, so the split into fields belongs to the timed work.
      // gmtime_r splits in UTC and needs no time zone rules.
      gmtime_r(&t, &parts);
      benchmark::DoNotOptimize(strftime(buffer, sizeof buffer, kFormat, &parts));
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
  state.SetLabel("peer");
}

void TimeParseQor(benchmark::State& state) {
  const auto texts = InstantTexts();
  for (auto _ : state)
    for (const std::string& s : texts) benchmark::DoNotOptimize(qor_time_t::StringToTime(s.c_str(), kFormat, 0));
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

void TimeParseStrptime(benchmark::State& state) {
  const auto texts = InstantTexts();
  for (auto _ : state)
    for (const std::string& s : texts) {
      // Zeroed on each pass because strptime fills in only what the format names; the remaining
      // fields would otherwise hold leftover values when timegm reads them.
      tm parts{};
      strptime(s.c_str(), kFormat, &parts);
      // timegm reads the fields as UTC, the inverse of gmtime_r, where mktime would apply the
      // local time zone.
      benchmark::DoNotOptimize(timegm(&parts));
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
  state.SetLabel("peer");
}

std::vector<std::string> PriceTexts() {
  std::mt19937 rng(11);
  std::vector<std::string> out;
  for (int i = 0; i < kValues; ++i) {
    char buffer[32];
    // Whole part 0 to 99999 and always two decimals: 7 and 5 give "7.05", since %02u keeps the
    // leading zero.
    std::snprintf(buffer, sizeof buffer, "%u.%02u", unsigned(rng() % 100000), unsigned(rng() % 100));
    out.push_back(buffer);
  }
  return out;
}

void PriceFormatQor(benchmark::State& state) {
  std::vector<PFloat> values;
  // Parsed before the loop, so only the formatting is timed.
  for (const std::string& s : PriceTexts()) values.emplace_back(s.c_str());
  char buffer[64];
  for (auto _ : state)
    for (const PFloat& p : values) benchmark::DoNotOptimize(p.GetStrValue(buffer));
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

void PriceFormatSnprintf(benchmark::State& state) {
  std::vector<double> values;
  for (const std::string& s : PriceTexts()) values.push_back(std::strtod(s.c_str(), nullptr));
  char buffer[64];
  for (auto _ : state)
    for (double d : values) benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.2f", d));
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
  state.SetLabel("peer: double snprintf");
}

void PriceParseQor(benchmark::State& state) {
  const auto texts = PriceTexts();
  // Construction from text and the conversion to an integer are both inside the timed loop; the
  // integer gives DoNotOptimize a result to keep.
  for (auto _ : state)
    for (const std::string& s : texts) benchmark::DoNotOptimize(PFloat(s.c_str()).ToInt64());
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

void PriceParseStrtod(benchmark::State& state) {
  const auto texts = PriceTexts();
  // strtod needs the terminating zero and follows the C locale's decimal point, neither of which
  // holds for from_chars below.
  for (auto _ : state)
    for (const std::string& s : texts) benchmark::DoNotOptimize(std::strtod(s.c_str(), nullptr));
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
  state.SetLabel("peer: to a double");
}

// A double rounded to two places: a harder number than ours.
void PriceFormatToChars(benchmark::State& state) {
  std::vector<double> values;
  for (const std::string& s : PriceTexts()) values.push_back(std::strtod(s.c_str(), nullptr));
  char buffer[64];
  for (auto _ : state)
    for (double d : values) {
      // to_chars writes no terminator. The bound keeps back one byte for it, and ptr is the
      // position just past the last digit, where the zero goes.
      char* end = std::to_chars(buffer, buffer + sizeof buffer - 1, d, std::chars_format::fixed, 2).ptr;
      *end = 0;
      benchmark::DoNotOptimize(end);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
  state.SetLabel("peer: double to_chars");
}

// The same number held as hundredths, its two places known in advance: the
// whole part through to_chars, then the point and the two digits.
char* PutHundredths(uint64_t v, char* buffer, size_t size) {
  // Four bytes are held back for the point, two digits and the terminator, so size must cover the
  // whole part plus 4. For v = 1205 this writes "12" and leaves 5 cents, which become '0' and '5':
  // "12.05". A v below 100 still gets its zero, 7 giving "0.07".
  char* end = std::to_chars(buffer, buffer + size - 4, v / 100).ptr;
  const unsigned cents = unsigned(v % 100);
  end[0] = '.';
  end[1] = char('0' + cents / 10);
  end[2] = char('0' + cents % 10);
  end[3] = 0;
  // This points at the decimal point, not at the start of the text; callers that want the text
  // must use their buffer.
  return end;
}

std::vector<uint64_t> Hundredths() {
  std::vector<uint64_t> values;
  // Rounding matters here: 0.29 * 100 comes out just below 29 as a double, and plain truncation
  // would make it 28.
  for (const std::string& s : PriceTexts())
    values.push_back(uint64_t(std::llround(std::strtod(s.c_str(), nullptr) * 100)));
  return values;
}

void PriceFormatInteger(benchmark::State& state) {
  const std::vector<uint64_t> values = Hundredths();
  // The floor must write the text ours writes, value for value.
  const std::vector<std::string> texts = PriceTexts();
  // Runs once before the timed loop. Both lists come from the same seeded generator, so index i is
  // the same price in each, and one differing text skips the benchmark with both forms in the
  // message.
  for (size_t i = 0; i < values.size(); ++i) {
    char floor[64], ours[64];
    PutHundredths(values[i], floor, sizeof floor);
    if (std::strcmp(floor, PFloat(texts[i].c_str()).GetStrValue(ours, sizeof ours)) != 0) {
      state.SkipWithError(("the floor writes " + std::string(floor) + ", ours " + ours).c_str());
      return;
    }
  }
  char buffer[64];
  // The returned pointer leads into buffer, so handing it to DoNotOptimize keeps the writes from
  // being dropped.
  for (auto _ : state)
    for (uint64_t v : values) benchmark::DoNotOptimize(PutHundredths(v, buffer, sizeof buffer));
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
  state.SetLabel("floor: integer to_chars, point, two digits");
}

void PriceParseFromChars(benchmark::State& state) {
  const auto texts = PriceTexts();
  for (auto _ : state)
    for (const std::string& s : texts) {
      // from_chars leaves its target untouched when it fails, so d starts at a known value. It
      // takes a range and needs no terminator.
      double d = 0;
      std::from_chars(s.data(), s.data() + s.size(), d);
      benchmark::DoNotOptimize(d);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
  state.SetLabel("peer: to a double");
}

// Volumes: whole numbers of up to nine digits.
std::vector<std::string> VolumeTexts() {
  std::mt19937 rng(13);
  std::vector<std::string> out;
  // The inner draw picks a shift of 1 to 30 and so the bound, which spreads the lengths: a shift
  // of 10 gives 0 to 1023, a shift of 30 values up to 1073741823. A single fixed bound would yield
  // almost only long numbers.
  for (int i = 0; i < kValues; ++i) out.push_back(std::to_string(rng() % (1u << (rng() % 30 + 1))));
  return out;
}

void VolumeFormatQor(benchmark::State& state) {
  std::vector<VFloat> values;
  for (const std::string& s : VolumeTexts()) values.emplace_back(s.c_str());
  char buffer[32];
  for (auto _ : state)
    for (const VFloat& v : values) benchmark::DoNotOptimize(v.GetStrValue(buffer));
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

void VolumeFormatToChars(benchmark::State& state) {
  std::vector<uint64_t> values;
  // Converted ahead of the loop, so to_chars is timed on ready integers.
  for (const std::string& s : VolumeTexts()) values.push_back(std::strtoull(s.c_str(), nullptr, 10));
  char buffer[32];
  for (auto _ : state)
    for (uint64_t v : values) {
      char* end = std::to_chars(buffer, buffer + sizeof buffer - 1, v).ptr;
      *end = 0;
      benchmark::DoNotOptimize(end);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
  state.SetLabel("peer");
}

void VolumeFormatSnprintf(benchmark::State& state) {
  std::vector<uint64_t> values;
  for (const std::string& s : VolumeTexts()) values.push_back(std::strtoull(s.c_str(), nullptr, 10));
  // Room for the 20 digits of the largest 64-bit value and the terminator. The cast in the call
  // below makes the argument match %llu, as uint64_t may be a different type of the same width.
  char buffer[32];
  for (auto _ : state)
    for (uint64_t v : values)
      benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%llu", (unsigned long long)v));
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
  state.SetLabel("peer");
}

void VolumeParseQor(benchmark::State& state) {
  const auto texts = VolumeTexts();
  // As with prices, each pass builds the object from text and then takes its integer value.
  for (auto _ : state)
    for (const std::string& s : texts) benchmark::DoNotOptimize(VFloat(s.c_str()).ToInt64());
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

void VolumeParseFromChars(benchmark::State& state) {
  const auto texts = VolumeTexts();
  for (auto _ : state)
    for (const std::string& s : texts) {
      // Reset for each text, since a failed parse would leave the previous value in place.
      uint64_t v = 0;
      std::from_chars(s.data(), s.data() + s.size(), v);
      benchmark::DoNotOptimize(v);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
  state.SetLabel("peer");
}

void VolumeParseStrtoull(benchmark::State& state) {
  const auto texts = VolumeTexts();
  // Base 10 is given outright, so a leading zero does not select octal.
  for (auto _ : state)
    for (const std::string& s : texts) benchmark::DoNotOptimize(std::strtoull(s.c_str(), nullptr, 10));
  state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
  state.SetLabel("peer");
}

// Names share the part before the slash within a group, so a filter on "price_format" runs ours
// and its rivals together.
BENCHMARK(TimeFormatQor)->Name("time_format/qor");
BENCHMARK(TimeFormatStrftime)->Name("time_format/strftime");
BENCHMARK(TimeParseQor)->Name("time_parse/qor");
BENCHMARK(TimeParseStrptime)->Name("time_parse/strptime");
BENCHMARK(PriceFormatQor)->Name("price_format/qor");
BENCHMARK(PriceFormatToChars)->Name("price_format/to_chars");
BENCHMARK(PriceFormatInteger)->Name("price_format/integer");
BENCHMARK(PriceFormatSnprintf)->Name("price_format/snprintf");
BENCHMARK(PriceParseQor)->Name("price_parse/qor");
BENCHMARK(PriceParseFromChars)->Name("price_parse/from_chars");
BENCHMARK(PriceParseStrtod)->Name("price_parse/strtod");
BENCHMARK(VolumeFormatQor)->Name("volume_format/qor");
BENCHMARK(VolumeFormatToChars)->Name("volume_format/to_chars");
BENCHMARK(VolumeFormatSnprintf)->Name("volume_format/snprintf");
BENCHMARK(VolumeParseQor)->Name("volume_parse/qor");
BENCHMARK(VolumeParseFromChars)->Name("volume_parse/from_chars");
BENCHMARK(VolumeParseStrtoull)->Name("volume_parse/strtoull");

}  // namespace
