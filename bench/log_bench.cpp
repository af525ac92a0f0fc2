// Lines per second into one log file from 1 and 8 threads: our file
// appender, which writes every line through to the file, against the floor of
// that design, a bare write of the same bytes per line, and against spdlog's
// file sink (buffered, and flushed every line).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/log/qor_log.h"

namespace {

constexpr uint64_t kRollAt = 64ull << 20;

// The folder the benchmarks write, removed with all it holds at exit.
struct Folder {
  std::string path;
  Folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qor_log_bench_XXXXXX";
    if (mkdtemp(templ.data())) path = templ;
  }
  ~Folder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

// Shared with the spdlog half, which is compiled apart (see log.cmake).
void SpdBuffered(benchmark::State& state);
void SpdFlushed(benchmark::State& state);

std::string BenchFolder() {
  static Folder folder;
  return folder.path;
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
  int i = 100000;  // six digits, as the floor's line has, up to a million lines
  for (auto _ : state) log.OutputA(qor_base::LogFormat(1), "order %d filled at %d.%02d", i++, 12, 50);
  state.SetItemsProcessed(state.iterations());
}

// One write per line of a line as long as ours, to one descriptor shared by
// the threads; the file starts empty for each run.
int g_floor_fd = -1;

void WriteLinesSetup(const benchmark::State&) {
  g_floor_fd = open((BenchFolder() + "/write.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

void WriteLines(benchmark::State& state) {
  char line[128];
  const int n = std::snprintf(
      line, sizeof line, "12.31 23:59:59.999 | 信息 - order %d filled at %d.%02d\r\n", 100000, 12, 50);
  for (auto _ : state) benchmark::DoNotOptimize(write(g_floor_fd, line, static_cast<size_t>(n)));
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) state.SetLabel("floor");
}

void WriteLinesTeardown(const benchmark::State&) {
  close(g_floor_fd);
  g_floor_fd = -1;
}

}  // namespace

BENCHMARK(QorLines)->Name("file_lines/qor")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(WriteLines)
    ->Name("file_lines/write")
    ->Setup(WriteLinesSetup)
    ->Teardown(WriteLinesTeardown)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();
BENCHMARK(SpdBuffered)->Name("file_lines/spdlog")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(SpdFlushed)->Name("file_lines/spdlog_flush")->Threads(1)->Threads(8)->UseRealTime();
