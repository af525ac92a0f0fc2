// Lines per second into one log file from 1 and 8 threads: our file
// appender against spdlog's file sink (buffered, and flushed every line as
// ours writes every line through to the file).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/log/qor_log.h"

namespace {

constexpr uint64_t kRollAt = 64ull << 20;

}  // namespace

// Shared with the spdlog half, which is compiled apart (see log.cmake).
void SpdBuffered(benchmark::State& state);
void SpdFlushed(benchmark::State& state);

std::string BenchFolder() {
  static const std::string dir = [] {
    char templ[] = "/tmp/qor_log_bench_XXXXXX";
    return std::string(mkdtemp(templ));
  }();
  return dir;
}

namespace {

qor_base::QorLog& QorLogger() {
  static qor_base::QorLog* log = [] {
    auto* l = new qor_base::QorLog;
    l->GetCategoryIns("bench")->AttachAppender(qor_base::FileAppender::CreateAppender(
        "file", 0, true, (BenchFolder() + "/qor.log").c_str(), kRollAt));
    return l;
  }();
  return *log;
}

void QorLines(benchmark::State& state) {
  qor_base::QorLog& log = QorLogger();
  int i = 0;
  for (auto _ : state) log.OutputA(qor_base::LogFormat(1), "order %d filled at %d.%02d", i++, 12, 50);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(QorLines)->Name("file_lines/qor")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(SpdBuffered)->Name("file_lines/spdlog")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(SpdFlushed)->Name("file_lines/spdlog_flush")->Threads(1)->Threads(8)->UseRealTime();
