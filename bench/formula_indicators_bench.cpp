// MACD(12,26,9), KDJ(9,3,3), BOLL(20,2) and SAR(4,2,20) written as users
// write them, over 1,000,000 day bars handed in as a chart hands them
// (DataCenter::SetData), each translated once and run as the runner runs it
// (a calculation pass through LuaJIT and libqor_formula.so as the engine's
// runner runs translated code: the JIT compiler on, no hook; then Lua's
// collector), against the plain-C floor of each (one pass writing the same
// outputs, compared with ours before timing) and TA-Lib's TA_MACD, TA_STOCH,
// TA_BBANDS and TA_SAR over the same bars. And the chart's refresh: the four
// in one formula over 5,000 bars, 1,000 passes in one environment, against
// the four floors and the four TA-Lib calls run as often. The product runs
// with the process's settings as they stand: no allocator policy is set.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/table/table.h"
#include "bench/indicator_floors.h"
#include "bench/loaded_formula.h"
#include "bench/talib_indicators.h"
#include "formula/runtime/data_center.h"
#include "formula/tests/formula_test_driver.h"

namespace {

constexpr int kBars = 1000000;
constexpr int kRefreshBars = 5000;
constexpr int kRefreshes = 1000;
constexpr int32_t kFirstTime = 1000000000;

const char kMacd[] = "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);\nDEA:EMA(DIF,9);\nMACD:(DIF-DEA)*2;\n";
const char kKdj[] =
    "RSV:=(CLOSE-LLV(LOW,9))/(HHV(HIGH,9)-LLV(LOW,9))*100;\nK:SMA(RSV,3,1);\nD:SMA(K,3,1);\nJ:3*K-2*D;\n";
const char kBoll[] = "MID:MA(CLOSE,20);\nUPPER:MID+2*STD(CLOSE,20);\nLOWER:MID-2*STD(CLOSE,20);\n";
const char kSar[] = "S:SAR(4,2,20);\n";

// Day bars as a chart holds them, in single precision (a minute apart, so
// that a million fit the 32-bit times).
struct Bars {
  explicit Bars(int n) : open(n), high(n), low(n), close(n) {
    for (int i = 0; i < n; ++i) {
      close[i] = static_cast<float>(10 + ((i * 37) % 101) / 10.0 + (i % 1000) / 20.0);
      high[i] = static_cast<float>(close[i] + 1 + (i % 5) / 10.0);
      low[i] = static_cast<float>(close[i] - 1 - (i % 3) / 10.0);
      open[i] = static_cast<float>(close[i] + ((i % 7) - 3) / 10.0);
    }
  }
  int size() const { return static_cast<int>(close.size()); }
  std::vector<double> open, high, low, close;
};

const Bars& BarsOf(int n) {
  static std::map<int, Bars> all;
  auto it = all.find(n);
  if (it == all.end()) it = all.emplace(n, Bars(n)).first;
  return it->second;
}

// Hands the bars to the data center under the object, one nested table of
// rows as a chart hands them.
void HandIn(const char* object, const Bars& bars) {
  static const bool ready = [] {
    qor_formula::DataCenter::SetProxy(0);
    return qor_formula::DataCenter::GetInstance()->Init();
  }();
  if (!ready) std::abort();
  const int n = bars.size();
  table_t* rows = table_create("time:i;open:f;high:f;low:f;close:f", n, "");
  for (int i = 0; i < n; ++i) {
    table_set_int(rows, i, 0, kFirstTime + 60 * i);
    table_set_float(rows, i, 1, static_cast<float>(bars.open[i]));
    table_set_float(rows, i, 2, static_cast<float>(bars.high[i]));
    table_set_float(rows, i, 3, static_cast<float>(bars.low[i]));
    table_set_float(rows, i, 4, static_cast<float>(bars.close[i]));
  }
  table_t* top = table_create("obj:32c;data:t", 1, "");
  table_set_table_raw(top, 0, 1, rows);
  qor_formula::DataCenter::GetInstance()->SetData(4001, object, kPeriodDay, top, false, -1);
  table_destory(top);
}

// One formula translated once over the bars of one object, run pass after
// pass in one environment.
class IndicatorRun {
 public:
  IndicatorRun(const char* object, const std::string& formula, const Bars& bars) {
    HandIn(object, bars);
    qor_formula_test::Translation t = qor_formula_test::Translate(formula);
    if (!t.ok) std::abort();
    driver_.Configure({object}, "BENCH", t.script);
    if (!driver_.Register(&t, Times(bars.size())).empty()) std::abort();
    if (!loaded_.Load(driver_, t.script, bars.size())) std::abort();
    object_ = object;
  }
  void Run() {
    if (!loaded_.Run()) std::abort();
  }
  // The stored values of an output after a pass.
  std::vector<double> Line(const char* name) const {
    std::vector<double> values;
    for (const OutputInfo& info : *driver_.env->GetAllOutputs().at(object_))
      if (std::string(info.name) == name && info.block)
        values.assign(info.block->data, info.block->data + info.block->count);
    return values;
  }

 private:
  static std::vector<int32_t> Times(int n) {
    std::vector<int32_t> times(n);
    for (int i = 0; i < n; ++i) times[i] = kFirstTime + 60 * i;
    return times;
  }
  qor_formula_test::FormulaTestDriver driver_;
  qor_bench::LoadedFormula loaded_;
  std::string object_;
};

// The outputs of the four floors.
struct FloorLines {
  qor_bench::MacdLines macd;
  qor_bench::KdjLines kdj;
  qor_bench::BollLines boll;
  std::vector<double> sar;
};

enum Which { kMacdOnly = 1, kKdjOnly = 2, kBollOnly = 4, kSarOnly = 8, kAll = 15 };

void Floors(const Bars& b, int which, FloorLines& out) {
  const int n = b.size();
  if (which & kMacdOnly) qor_bench::MacdFloor(b.close.data(), n, out.macd);
  if (which & kKdjOnly) qor_bench::KdjFloor(b.high.data(), b.low.data(), b.close.data(), n, out.kdj);
  if (which & kBollOnly) qor_bench::BollFloor(b.close.data(), n, out.boll);
  if (which & kSarOnly) qor_bench::SarFloor(b.high.data(), b.low.data(), n, 4, 2, 20, out.sar);
}

// Ours and the floor agree bar for bar: both invalid, or within 1e-9 of the
// larger of 1 and the floor's value. Else the first difference.
std::string Differs(const std::vector<double>& ours, const std::vector<double>& floor, const char* name) {
  if (ours.size() != floor.size())
    return std::string(name) + ": " + std::to_string(ours.size()) + " values against " +
           std::to_string(floor.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    const bool none = floor[i] == qor_bench::kFloorNone;
    if (none != (ours[i] == qor_bench::kFloorNone) ||
        (!none && !(std::fabs(ours[i] - floor[i]) <= 1e-9 * std::max(1.0, std::fabs(floor[i]))))) {
      char text[160];
      std::snprintf(text, sizeof text, "%s at %zu: %.17g against the floor's %.17g", name, i, ours[i],
                    floor[i]);
      return text;
    }
  }
  return std::string();
}

std::string Check(const IndicatorRun& run, const FloorLines& f, int which) {
  struct Line {
    int which;
    const char* name;
    const std::vector<double>* floor;
  };
  const Line lines[] = {{kMacdOnly, "DIF", &f.macd.dif},     {kMacdOnly, "DEA", &f.macd.dea},
                        {kMacdOnly, "MACD", &f.macd.macd},   {kKdjOnly, "K", &f.kdj.k},
                        {kKdjOnly, "D", &f.kdj.d},           {kKdjOnly, "J", &f.kdj.j},
                        {kBollOnly, "MID", &f.boll.mid},     {kBollOnly, "UPPER", &f.boll.upper},
                        {kBollOnly, "LOWER", &f.boll.lower}, {kSarOnly, "S", &f.sar}};
  for (const Line& line : lines) {
    if (!(which & line.which)) continue;
    const std::string error = Differs(run.Line(line.name), *line.floor, line.name);
    if (!error.empty()) return error;
  }
  return std::string();
}

const char* FormulaOf(int which) {
  switch (which) {
    case kMacdOnly: return kMacd;
    case kKdjOnly: return kKdj;
    case kBollOnly: return kBoll;
    default: return kSar;
  }
}

// The calling thread's minor page faults so far: a pass that finds its
// memory already touched makes none.
double PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_minflt);
}

void IndicatorQor(benchmark::State& state, int which) {
  const Bars& bars = BarsOf(kBars);
  const std::string object = "BIG" + std::to_string(which);
  IndicatorRun run(object.c_str(), FormulaOf(which), bars);
  run.Run();
  FloorLines floor;
  Floors(bars, which, floor);
  const std::string error = Check(run, floor, which);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  const double faults = PageFaults();
  for (auto _ : state) run.Run();
  state.counters["faults_per_pass"] =
      benchmark::Counter(PageFaults() - faults, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * kBars);
}

void IndicatorFloor(benchmark::State& state, int which) {
  const Bars& bars = BarsOf(kBars);
  FloorLines floor;
  for (auto _ : state) {
    Floors(bars, which, floor);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBars);
  state.SetLabel("floor");
}

#ifdef QOR_BENCH_TALIB
void Talib(const Bars& b, int which, std::vector<qor_bench::TalibOut>& outs) {
  if (which & kMacdOnly) qor_bench::TalibMacd(b.close, outs[0]);
  if (which & kKdjOnly) qor_bench::TalibKdj(b.high, b.low, b.close, outs[1]);
  if (which & kBollOnly) qor_bench::TalibBoll(b.close, outs[2]);
  if (which & kSarOnly) qor_bench::TalibSar(b.high, b.low, outs[3]);
}

void IndicatorTalib(benchmark::State& state, int which) {
  TA_Initialize();
  const Bars& bars = BarsOf(kBars);
  std::vector<qor_bench::TalibOut> outs(4, qor_bench::TalibOut(kBars));
  for (auto _ : state) {
    Talib(bars, which, outs);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBars);
  state.SetLabel("peer");
}
#endif

// The process's resident anonymous bytes (its heap, maps and stacks; not the
// file pages of its libraries, which come and go with the page cache), read
// without the heap (a stream's buffer would change the heap it measures).
double ResidentBytes() {
  char text[128] = {};
  const int fd = open("/proc/self/statm", O_RDONLY);
  if (fd < 0) return 0;
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return 0;
  long pages = 0, resident = 0, file = 0;
  if (std::sscanf(text, "%ld %ld %ld", &pages, &resident, &file) != 3) return 0;
  return static_cast<double>(resident - file) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The refresh: one iteration is 1,000 passes of the four over 5,000 bars.
// The counter "grown_bytes" is how much the process grew from the tenth pass
// to the last.
void RefreshQor(benchmark::State& state) {
  const Bars& bars = BarsOf(kRefreshBars);
  IndicatorRun run("REFRESH", std::string(kMacd) + kKdj + kBoll + kSar, bars);
  run.Run();
  FloorLines floor;
  Floors(bars, kAll, floor);
  const std::string error = Check(run, floor, kAll);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (int r = 1; r < 10; ++r) run.Run();
  const double after_ten = ResidentBytes();
  for (auto _ : state)
    for (int r = 0; r < kRefreshes; ++r) run.Run();
  state.counters["grown_bytes"] = ResidentBytes() - after_ten;
  state.SetItemsProcessed(state.iterations() * kRefreshes * kRefreshBars);
}

void RefreshFloor(benchmark::State& state) {
  const Bars& bars = BarsOf(kRefreshBars);
  FloorLines floor;
  for (auto _ : state) {
    for (int r = 0; r < kRefreshes; ++r) {
      Floors(bars, kAll, floor);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kRefreshes * kRefreshBars);
  state.SetLabel("floor");
}

#ifdef QOR_BENCH_TALIB
void RefreshTalib(benchmark::State& state) {
  TA_Initialize();
  const Bars& bars = BarsOf(kRefreshBars);
  std::vector<qor_bench::TalibOut> outs(4, qor_bench::TalibOut(kRefreshBars));
  for (auto _ : state) {
    for (int r = 0; r < kRefreshes; ++r) {
      Talib(bars, kAll, outs);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kRefreshes * kRefreshBars);
  state.SetLabel("peer");
}
#endif

}  // namespace

#define QOR_INDICATOR(name, which)                                                                 \
  BENCHMARK_CAPTURE(IndicatorQor, name, which)->Name(#name "/qor")->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(IndicatorFloor, name, which)->Name(#name "/floor")->Unit(benchmark::kMillisecond)
QOR_INDICATOR(macd, kMacdOnly);
QOR_INDICATOR(kdj, kKdjOnly);
QOR_INDICATOR(boll, kBollOnly);
QOR_INDICATOR(sar, kSarOnly);
BENCHMARK(RefreshQor)->Name("refresh/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshFloor)->Name("refresh/floor")->Unit(benchmark::kMillisecond);
#ifdef QOR_BENCH_TALIB
BENCHMARK_CAPTURE(IndicatorTalib, macd, kMacdOnly)->Name("macd/talib")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IndicatorTalib, kdj, kKdjOnly)->Name("kdj/talib")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IndicatorTalib, boll, kBollOnly)->Name("boll/talib")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IndicatorTalib, sar, kSarOnly)->Name("sar/talib")->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshTalib)->Name("refresh/talib")->Unit(benchmark::kMillisecond);
#endif
