// The formula data path through libqor_formula.so: reads by 8 threads while
// one writer stores 100 updates a second, against the same readers with no
// writer; and the MACD and KDJ formulas over 1,000,000 bars handed in with
// DataCenter::SetData and read by the real bar readers, against TA-Lib's
// TA_MACD and TA_STOCH.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/loaded_formula.h"
#include "bench/talib_indicators.h"
#include "formula/runtime/data_center.h"
#include "formula/tests/formula_test_driver.h"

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

constexpr int kFormulaBars = 1000000;

struct Bars {
  Bars() : open(kFormulaBars), high(kFormulaBars), low(kFormulaBars), close(kFormulaBars) {
    for (int i = 0; i < kFormulaBars; ++i) {
      close[i] = static_cast<float>(10 + ((i * 37) % 101) / 10.0 + (i % 1000) / 20.0);
      high[i] = static_cast<float>(close[i] + 1 + (i % 5) / 10.0);
      low[i] = static_cast<float>(close[i] - 1 - (i % 3) / 10.0);
      open[i] = static_cast<float>(close[i] + ((i % 7) - 3) / 10.0);
    }
  }
  std::vector<double> open, high, low, close;
};

const Bars& FormulaBars() {
  static const Bars bars;
  return bars;
}

// A translated formula over bars handed in as a chart hands them, run as the
// runner runs it: one calculation pass, then Lua's collector.
class FormulaRun {
 public:
  explicit FormulaRun(const char* formula) {
    qor_formula::DataCenter::SetProxy(0);
    qor_formula::DataCenter::GetInstance()->Init();
    const Bars& bars = FormulaBars();
    table_t* rows = table_create("time:i;open:f;high:f;low:f;close:f", kFormulaBars, "");
    std::vector<int32_t> times(kFormulaBars);
    for (int i = 0; i < kFormulaBars; ++i) {
      times[i] = kFirstTime + 60 * i;
      table_set_int(rows, i, 0, times[i]);
      table_set_float(rows, i, 1, static_cast<float>(bars.open[i]));
      table_set_float(rows, i, 2, static_cast<float>(bars.high[i]));
      table_set_float(rows, i, 3, static_cast<float>(bars.low[i]));
      table_set_float(rows, i, 4, static_cast<float>(bars.close[i]));
    }
    table_t* top = table_create("obj:32c;data:t", 1, "");
    table_set_table_raw(top, 0, 1, rows);
    qor_formula::DataCenter::GetInstance()->SetData(4001, "600000", kPeriodDay, top, false, -1);
    table_destory(top);
    qor_formula_test::Translation t = qor_formula_test::Translate(formula);
    if (!t.ok) std::abort();
    driver_.Configure({"600000"}, "BENCH", t.script);
    if (!driver_.Register(&t, times).empty()) std::abort();
    if (!loaded_.Load(driver_, t.script, kFormulaBars)) std::abort();
  }
  void Run() {
    if (!loaded_.Run()) std::abort();
  }

 private:
  qor_formula_test::FormulaTestDriver driver_;
  qor_bench::LoadedFormula loaded_;
};

const char kMacd[] = "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);\nDEA:EMA(DIF,9);\nMACD:(DIF-DEA)*2;\n";
const char kKdj[] =
    "RSV:=(CLOSE-LLV(LOW,9))/(HHV(HIGH,9)-LLV(LOW,9))*100;\nK:SMA(RSV,3,1);\nD:SMA(K,3,1);\nJ:3*K-2*D;\n";

// The allocator as a running product has it: glibc raises its mapping and
// trim thresholds the first time a large block is freed, so the first case of
// a fresh process would pay a fresh mapping for every large block that later
// cases take from the heap. One such block freed first puts every case in
// that state; no allocator setting changes.
void SameAllocatorPolicy() {
  static const bool warmed = [] {
    void* block = std::malloc(16 << 20);
    benchmark::DoNotOptimize(block);
    std::free(block);
    return true;
  }();
  (void)warmed;
}

void FormulaQor(benchmark::State& state, const char* formula) {
  SameAllocatorPolicy();
  FormulaRun run(formula);
  for (auto _ : state) run.Run();
  state.SetItemsProcessed(state.iterations() * kFormulaBars);
}

#ifdef QOR_BENCH_TALIB
void MacdTalib(benchmark::State& state) {
  SameAllocatorPolicy();
  qor_bench::TalibMacd(state, FormulaBars().close);
}

void KdjTalib(benchmark::State& state) {
  SameAllocatorPolicy();
  const Bars& b = FormulaBars();
  qor_bench::TalibKdj(state, b.high, b.low, b.close);
}
#endif

}  // namespace

BENCHMARK_CAPTURE(Readers, with_writer, true)
    ->Name("read8/qor")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Readers, no_writer, false)
    ->Name("read8/no_writer")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FormulaQor, macd, kMacd)->Name("macd/qor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FormulaQor, kdj, kKdj)->Name("kdj/qor")->Unit(benchmark::kMillisecond);
#ifdef QOR_BENCH_TALIB
BENCHMARK(MacdTalib)->Name("macd/talib")->Unit(benchmark::kMillisecond);
BENCHMARK(KdjTalib)->Name("kdj/talib")->Unit(benchmark::kMillisecond);
#endif
