// The formula data path through libqor_formula.so: reads by 8 threads while
// one writer stores 100 updates a second, against the same readers with no
// writer. (The indicator formulas over bars handed in with
// DataCenter::SetData: formula_indicators_bench.cpp.)
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "formula/runtime/data_center.h"
#include "formula/runtime/environment.h"

namespace {

constexpr int32_t kFirstTime = 1000000000;

// A data center with 1,000 cached bars of one object, read by 8 threads:
// each read takes a range and copies it, as the bar readers do.
class ReadLoad {
 public:
  ReadLoad() {
    qor_formula::DataCenter::SetProxy(0);
    qor_formula::DataCenter::GetInstance()->Init();
    env_ = qor_formula::Environment::NewInstace();
    env_->SetObjects({"600000"});
    env_->SetPeriod(kPeriod1Min);
    env_->SetCycle(-1, -1);
    Store(0);
  }
  ~ReadLoad() { env_->Release(); }
  void Store(int round) {
    table_t* rows = table_create("time:i;close:f", 1000, "");
    for (int i = 0; i < 1000; ++i) {
      table_set_int(rows, i, 0, kFirstTime + 60 * i);
      table_set_float(rows, i, 1, static_cast<float>(round + i));
    }
    table_t* top = table_create("obj:32c;data:t", 1, "");
    table_set_table_raw(top, 0, 1, rows);
    qor_formula::DataCenter::GetInstance()->SetData(4001, "600000", kPeriod1Min, top, false, -1);
    table_destory(top);
  }
  void Reads(int n) {
    for (int i = 0; i < n; ++i) {
      const qor_formula::_FieldRange range =
          qor_formula::DataCenter::GetInstance()->GetData(*env_, 4001, "close", 3);
      if (range.data)
        qor_formula::DeleteMemBlock(
            qor_formula::CopyMemBlock(range.data->values, range.count, range.start));
    }
  }

 private:
  qor_formula::Environment* env_;
};

void Readers(benchmark::State& state, bool writer) {
  static ReadLoad load;
  constexpr int kThreads = 8, kReads = 2000;
  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::thread store;
    if (writer) {
      store = std::thread([&] {
        for (int round = 0; !done; ++round) {
          load.Store(round);
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      });
    }
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t) readers.emplace_back([&] { load.Reads(kReads); });
    for (std::thread& reader : readers) reader.join();
    done = true;
    if (store.joinable()) store.join();
  }
  state.SetItemsProcessed(state.iterations() * kThreads * kReads);
  if (!writer) state.SetLabel("check");
}

}  // namespace

BENCHMARK_CAPTURE(Readers, with_writer, true)
    ->Name("read8/qor")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Readers, no_writer, false)
    ->Name("read8/no_writer")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
