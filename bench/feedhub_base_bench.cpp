// The text key over object codes and request texts, against zlib's crc32 of
// the same bytes and a floor that only reads them; feedhub log lines per
// second against QorLog::OutputA of the same text into the same file
// appender, from 1 and 8 threads.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/log/qor_log.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/util/text_key_internal.h"

namespace {

// Codes as the feed names them, and request texts in the canonical form.
const std::vector<std::string>& Texts(int kind) {
  // Built once on the first call and kept for the rest of the run. The benchmarks fetch the texts
  // before their timed loops, so formatting them is not measured.
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 4096; ++i) {
      char code[16];
      // Even i gives SZ and odd i gives SH: i = 0 is SZ600000 and i = 4095 is SH604095. A code is
      // 8 characters, so it fits the buffer with its terminator.
      std::snprintf(code, sizeof code, "%s%06d", i % 2 ? "SH" : "SZ", 600000 + i);
      v.push_back(code);
    }
    return v;
  }();
  static const std::vector<std::string> requests = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 1024; ++i) {
      char text[512];
      // For i = 10 the text asks for k_period=1, SH600010, start=-110, count=110 and id=10. The id
      // differs in every text, so no two requests are equal.
      std::snprintf(text, sizeof text,
                    "/quote/kline?k_period=%d&k_split=0&field=time,open,high,low,close,volume"
                    "&where=obj=SH%06d&start=-%d&count=%d&response_times=-1&response_mode=0"
                    "&cache_timeout=-1&request_timeout=-1&dc_wait_sync=0&ds_wait_sync=2&id=%d"
                    "&cache_range_expand=0&cache_field_expand=0&request_code=ansi",
                    i % 9, 600000 + i, 100 + i % 300, 100 + i % 300, i);
      v.push_back(text);
    }
    return v;
  }();
  return kind == 0 ? codes : requests;
}

// Bytes handled in one pass over the set, the factor that turns iterations into throughput. The
// codes give 4096 * 8 = 32,768.
int64_t Bytes(const std::vector<std::string>& texts) {
  int64_t n = 0;
  for (const std::string& t : texts) n += static_cast<int64_t>(t.size());
  return n;
}

void KeyQor(benchmark::State& state) {
  const auto& texts = Texts(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (const std::string& t : texts)
      benchmark::DoNotOptimize(datamodule_util::TextKey(t.data(), static_cast<unsigned>(t.size())));
  state.SetBytesProcessed(state.iterations() * Bytes(texts));
}

void KeyZlib(benchmark::State& state) {
  const auto& texts = Texts(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (const std::string& t : texts)
      benchmark::DoNotOptimize(
          crc32(0, reinterpret_cast<const Bytef*>(t.data()), static_cast<uInt>(t.size())));
  state.SetBytesProcessed(state.iterations() * Bytes(texts));
  state.SetLabel("peer");
}

// The floor: every byte read once, one add each.
void KeyFloor(benchmark::State& state) {
  const auto& texts = Texts(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (const std::string& t : texts) {
      // Without DoNotOptimize on the sum the compiler could drop the loop. A character adds at
      // most 255 and a text is shorter than 512 bytes, so 32 bits cannot overflow.
      uint32_t sum = 0;
      for (unsigned char c : t) sum += c;
      benchmark::DoNotOptimize(sum);
    }
  state.SetBytesProcessed(state.iterations() * Bytes(texts));
  state.SetLabel("floor");
}

// One file appender, attached to feedhub's logger and to a plain logger.
constexpr uint64_t kRollAt = 64ull << 20;

qor_base::Appender* SharedAppender() {
  static qor_base::Appender* appender = [] {
    // mkdtemp writes the real name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/qor_feedhub_bench_XXXXXX";
    std::string path = std::string(mkdtemp(folder)) + "/lines.log";
    return qor_base::FileAppender::CreateAppender("file", 0, true, path.c_str(), kRollAt);
  }();
  return appender;
}

void LinesQor(benchmark::State& state) {
  // The static initializer runs once, however many threads enter and however often the benchmark
  // is rerun, so this function attaches the appender a single time and a line is not written
  // twice.
  static feedhub::FeedHubLog* log = [] {
    feedhub::FeedHubLogger().GetCategoryIns("bench")->AttachAppender(SharedAppender());
    return feedhub::FeedHubLog::GetInstance();
  }();
  // Each thread counts from 0 on its own, so the counter needs no lock and order numbers repeat
  // across threads. The first line reads "order 0 filled at 12.50".
  int i = 0;
  for (auto _ : state) log->Write(feedhub::kLogInfo, "order %d filled at %d.%02d", i++, 12, 50);
  state.SetItemsProcessed(state.iterations());
}

void LinesQorLog(benchmark::State& state) {
  static qor_base::QorLog* plain = [] {
    auto* l = new qor_base::QorLog;
    l->GetCategoryIns("bench")->AttachAppender(SharedAppender());
    return l;
  }();
  int i = 0;
  for (auto _ : state) plain->OutputA(qor_base::LogFormat(1), "order %d filled at %d.%02d", i++, 12, 50);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("wrapper overhead check");
}

}  // namespace

// Arg 0 selects the codes and Arg 1 the request texts.
BENCHMARK(KeyQor)->Name("text_key/qor")->Arg(0)->Arg(1);
BENCHMARK(KeyZlib)->Name("text_key/zlib_crc32")->Arg(0)->Arg(1);
BENCHMARK(KeyFloor)->Name("text_key/floor_read")->Arg(0)->Arg(1);
// Wall-clock time is the base of the rate, so the time a thread spends blocked while others write
// counts too.
BENCHMARK(LinesQor)->Name("log_lines/qor")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(LinesQorLog)->Name("log_lines/qorlog_outputa")->Threads(1)->Threads(8)->UseRealTime();
