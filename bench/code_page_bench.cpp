// Code-page conversions against iconv converting the same text.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>

#include "platform/text/code_page.h"

namespace {

// Mixed market text: GBK names, digits and ASCII, as quote tables carry it.
std::string SampleGbk(size_t bytes) {
  // One row is 34 bytes, 12 of them in two-byte characters, so the converters keep switching
  // between one-byte and two-byte input.
  const std::string row = "600000 \xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0 10.52 +0.35% \xC9\xCF\xBA\xA3 ";
  // Whole rows only, so no two-byte character is cut at the end. The text may exceed the request:
  // 64 gives 2 rows or 68 bytes, 65536 gives 1928 rows or 65552.
  std::string out;
  while (out.size() < bytes) out += row;
  return out;
}

// `factor` is the most output bytes one input byte can need for this text. To UTF-16 or UTF-8 it
// is 2, since ASCII grows from 1 byte to 2 in UTF-16; back to GBK it is 1.
std::string IconvConvert(iconv_t cd, const std::string& in, size_t factor) {
  std::string out(in.size() * factor + 16, '\0');
  char* ip = const_cast<char*>(in.data());
  char* op = out.data();
  size_t il = in.size(), ol = out.size();
  // The descriptor is reused across iterations, so this call puts it back into its initial state
  // first.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  iconv(cd, &ip, &il, &op, &ol);
  // iconv lowers `ol` by what it writes, so the rest is unused space and is cut off.
  out.resize(out.size() - ol);
  return out;
}

void GbkToUtf16Qor(benchmark::State& state) {
  std::string gbk = SampleGbk(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qor_platform::GbkToUtf16(gbk));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbk.size()));
}

void GbkToUtf16Iconv(benchmark::State& state) {
  std::string gbk = SampleGbk(static_cast<size_t>(state.range(0)));
  // Opened once outside the timed loop, so the figure covers converting alone. Naming the byte
  // order keeps iconv from writing a byte-order mark.
  iconv_t cd = iconv_open("UTF-16LE", "GB18030");
  for (auto _ : state) benchmark::DoNotOptimize(IconvConvert(cd, gbk, 2));
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbk.size()));
  state.SetLabel("peer");
}

void Utf16ToGbkQor(benchmark::State& state) {
  std::string gbk = SampleGbk(static_cast<size_t>(state.range(0)));
  // Prepared before the loop, so only the way back to GBK is timed.
  std::u16string utf16 = qor_platform::GbkToUtf16(gbk);
  for (auto _ : state) benchmark::DoNotOptimize(qor_platform::Utf16ToGbk(utf16));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbk.size()));
}

void Utf16ToGbkIconv(benchmark::State& state) {
  std::string gbk = SampleGbk(static_cast<size_t>(state.range(0)));
  std::u16string utf16 = qor_platform::GbkToUtf16(gbk);
  // iconv counts bytes while u16string counts two-byte units, hence the doubling.
  std::string bytes(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2);
  iconv_t cd = iconv_open("GB18030", "UTF-16LE");
  for (auto _ : state) benchmark::DoNotOptimize(IconvConvert(cd, bytes, 1));
  iconv_close(cd);
  // Counted in GBK bytes, not in the UTF-16 bytes read, so the rate compares directly with the qor
  // one.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbk.size()));
  state.SetLabel("peer");
}

void GbkToUtf8Qor(benchmark::State& state) {
  std::string gbk = SampleGbk(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qor_platform::GbkToUtf8(gbk));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbk.size()));
}

void GbkToUtf8Iconv(benchmark::State& state) {
  std::string gbk = SampleGbk(static_cast<size_t>(state.range(0)));
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  for (auto _ : state) benchmark::DoNotOptimize(IconvConvert(cd, gbk, 2));
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbk.size()));
  state.SetLabel("peer");
}

BENCHMARK(GbkToUtf16Qor)->Name("gbk_to_utf16/qor")->Arg(64)->Arg(65536);
BENCHMARK(GbkToUtf16Iconv)->Name("gbk_to_utf16/iconv")->Arg(64)->Arg(65536);
BENCHMARK(Utf16ToGbkQor)->Name("utf16_to_gbk/qor")->Arg(64)->Arg(65536);
BENCHMARK(Utf16ToGbkIconv)->Name("utf16_to_gbk/iconv")->Arg(64)->Arg(65536);
BENCHMARK(GbkToUtf8Qor)->Name("gbk_to_utf8/qor")->Arg(64)->Arg(65536);
BENCHMARK(GbkToUtf8Iconv)->Name("gbk_to_utf8/iconv")->Arg(64)->Arg(65536);

}  // namespace
