// The spdlog baseline of log_bench.cpp. fmt's headers hold UTF-8 literals,
// so this file alone keeps narrow literals in UTF-8 (it has no text of ours).
#include <benchmark/benchmark.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

std::string BenchFolder();

namespace {

constexpr size_t kRollAt = 64u << 20;

std::shared_ptr<spdlog::logger> SpdLogger(bool flush_every_line) {
  auto make = [](const char* name, bool flush) {
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        BenchFolder() + "/" + name + ".log", kRollAt, 1);
    auto logger = std::make_shared<spdlog::logger>(name, sink);
    // The same line: "MM.DD hh:mm:ss.mmm | level - text".
    logger->set_pattern("%m.%d %H:%M:%S.%e | %l - %v");
    logger->set_level(spdlog::level::trace);
    if (flush) logger->flush_on(spdlog::level::trace);
    return logger;
  };
  static auto buffered = make("spdlog", false);
  static auto flushed = make("spdlog_flush", true);
  return flush_every_line ? flushed : buffered;
}

void SpdLines(benchmark::State& state, bool flush) {
  auto logger = SpdLogger(flush);
  int i = 0;
  for (auto _ : state) logger->info("order {} filled at {}.{:02}", i++, 12, 50);
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) state.SetLabel("peer");
}

}  // namespace

void SpdBuffered(benchmark::State& state) { SpdLines(state, false); }
void SpdFlushed(benchmark::State& state) { SpdLines(state, true); }
