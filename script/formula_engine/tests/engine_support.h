// What the formula engine's tests share: a runtime tree of the process
// (config.xml declaring the indicator store, the shipped system store, a
// store of test indicators and their LuaJIT files), the centre started per
// test with a chart object on the scheduler's UI thread, bars handed in as a
// chart hands them, the readers of result tables, and plain computations of
// the indicators to check them against.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/config/config_manager.h"
#include "core/command/cmd_invoke_proxy.h"
#include "core/object/object_manager.h"
#include "core/tests/scheduler_ui_thread.h"
#include "formula/runtime/data_center.h"
#include "formula/runtime/environment.h"
#include "formula/tests/chart_object.h"
#include "formula/tests/test_bars.h"
#include "platform/testing/scratch_folder.h"
#include "script/calc/calculate_center.h"
#include "script/calc/calculate_center_internal.h"
#include "script/calc/tests/center_support.h"
#include "script/formula_engine/tests/formula_tree.h"
#include "script/indicators/indicator_manager.h"

namespace qor_engine_test {

using qor_formula_test::ChartObject;
using qor_formula_test::Delivery;

// Indicators of the tests' own store: LuaJIT files, formulas that fail, and
// a formula whose loop never ends once there are bars.
inline const char kTestStore[] = R"(<?xml version="1.0" encoding="GBK"?>
<indicators>
  <indicator name="LOOPLUA" type="4"><luafile>loop.lua</luafile></indicator>
  <indicator name="IOLUA" type="4"><luafile>io.lua</luafile></indicator>
  <indicator name="PASSERR" type="4"><luafile>pass_error.lua</luafile></indicator>
  <indicator name="LUAMA" type="2">
    <param name="N" default="5" min="1" max="100" step="1"/>
    <luafile>lua_ma.lua</luafile>
  </indicator>
  <indicator name="MISSING" type="4"><luafile>missing.lua</luafile></indicator>
  <indicator name="LOOPF" type="2"><formula><![CDATA[X:=0; WHILE CLOSE > 0 DO X:=X+1; A:X;]]></formula></indicator>
</indicators>
)";

// A LuaJIT script that declares itself and outputs MA(CLOSE, N) through the
// entry points, as run-type-1 scripts do.
inline const char kLuaMa[] = R"(local ffi = require('ffi')
ffi.cdef[[
typedef struct { int type; int count; double data[1]; } MemBlock;
typedef struct {
  char name[16]; char title[16];
  int color; int valueType; int linethick; int precis; int align;
  int attrib; int move; int layer; int varpos; int attribex; int offset;
  MemBlock *block;
} OutputInfo;
void Output(void *env, const MemBlock *data, const char *name);
bool IsRegistered(void *env);
void RegistOutputInfo(void *env, const OutputInfo *info);
void RegistApis(void *env, int count, ...);
MemBlock *CLOSE(void *env);
MemBlock *AllocMem(int count);
void FreeMem(MemBlock *block);
MemBlock *MA(void *env, int current, MemBlock *input, const MemBlock *x, const MemBlock *n);
MemBlock *AllocMemWithInit(int count, double value);
]]
local q = ffi.load('qor_formula')
if not q.IsRegistered(__QOR_FENV) then
  local info = ffi.new('OutputInfo')
  ffi.copy(info.name, 'LMA')
  info.color = -1
  info.valueType = 1
  q.RegistOutputInfo(__QOR_FENV, info)
  q.RegistApis(__QOR_FENV, 2, ffi.cast('const char *', 'CLOSE'), ffi.cast('const char *', 'MA'))
  return
end
local close = ffi.gc(q.CLOSE(__QOR_FENV), q.FreeMem)
local n = ffi.gc(q.AllocMemWithInit(-1, N), q.FreeMem)
local out = ffi.gc(q.AllocMem(MAX_CYCLE), q.FreeMem)
q.MA(__QOR_FENV, -1, out, close, n)
q.Output(__QOR_FENV, out, 'LMA')
)";

// The process's runtime tree, made once: the configuration singletons read
// it on first use, so every test of the process shares it.
inline const std::string& EngineTree() {
  static qor_test::ScratchFolder* const folder = [] {
    auto* f = new qor_test::ScratchFolder("qor_engine");
    WriteFormulaStores(*f, kTestStore);
    f->Write("cfg/system/qor_formula/lua/loop.lua", "local x = 0\nwhile true do x = x + 1 end\n");
    f->Write("cfg/system/qor_formula/lua/io.lua", "local f = io.open('/etc/hostname')\n");
    f->Write("cfg/system/qor_formula/lua/pass_error.lua",
             "if MAX_CYCLE > 0 then error('no bars wanted') end\n");
    f->Write("cfg/system/qor_formula/lua/lua_ma.lua", kLuaMa);
    UseAsRuntimeTree(*f);
    return f;
  }();
  return folder->path();
}

// Bars as a chart hands them: "obj:32c;data:t" with one row per object whose
// data holds time, open, high, low, close and volume as 32-bit numbers.
inline constexpr int32_t kFirstBarTime = 1600000000;
inline int32_t BarTime(int i) { return kFirstBarTime + 86400 * i; }
inline double BarVolume(int i) { return 1000 + (i * 53) % 700; }

inline table_t* BarTable(const char* object, int from, int to) {
  // Days apart whatever the period: the tests only need rising times.
  table_t* rows = table_create("time:i;open:f;high:f;low:f;close:f;volume:f", to - from, "");
  for (int i = from; i < to; ++i) {
    const qor_formula_test::TestBar b = qor_formula_test::TestBarAt(i);
    const int r = i - from;
    table_set_int(rows, r, 0, BarTime(i));
    table_set_float(rows, r, 1, static_cast<float>(b.open));
    table_set_float(rows, r, 2, static_cast<float>(b.high));
    table_set_float(rows, r, 3, static_cast<float>(b.low));
    table_set_float(rows, r, 4, static_cast<float>(b.close));
    table_set_float(rows, r, 5, static_cast<float>(BarVolume(i)));
  }
  table_t* top = table_create("obj:32c;data:t", 1, "");
  table_set_buff(top, 0, 0, object, static_cast<int>(std::strlen(object)), 0);
  table_set_table_raw(top, 0, 1, rows);
  return top;
}

// Hands bars [from, to) of the object in to the data center, as a chart
// does with its K-line answer; continued after the first.
inline void HandBars(const char* object, int from, int to, int suffix = -1,
                     DataPeriod period = kPeriodDay) {
  table_t* t = BarTable(object, from, to);
  qor_formula::DataCenter::GetInstance()->SetData(4001, object, period, t, from > 0, suffix);
  table_destory(t);
}

// A parameter block as a chart makes it: of a type, holding the value, the
// minimum, the maximum and the step 1 (as int64s for type 2). Freed with
// std::free.
inline MemBlock* NewParamBlock(int32_t type, double value, double min = -1, double max = 100) {
  auto* block = static_cast<MemBlock*>(std::calloc(1, sizeof(MemBlock) + 3 * sizeof(double)));
  block->type = type;
  block->count = 4;
  const double slots[4] = {value, min, max, 1};
  for (int i = 0; i < 4; ++i) {
    if (type == 2) {
      const int64_t v = static_cast<int64_t>(slots[i]);
      std::memcpy(&block->data[i], &v, 8);
    } else {
      block->data[i] = slots[i];
    }
  }
  return block;
}

// The test bars as the formula reads them (through 32-bit floats).
struct Series {
  std::vector<double> open, high, low, close, volume;
};
inline Series SeriesOf(int n) {
  Series s;
  for (int i = 0; i < n; ++i) {
    const qor_formula_test::TestBar b = qor_formula_test::TestBarAt(i);
    s.open.push_back(static_cast<float>(b.open));
    s.high.push_back(static_cast<float>(b.high));
    s.low.push_back(static_cast<float>(b.low));
    s.close.push_back(static_cast<float>(b.close));
    s.volume.push_back(static_cast<float>(BarVolume(i)));
  }
  return s;
}

// Plain computations with the runtime's conventions: NAN where a value is
// invalid; SMA starts from the first valid value, seeded with its float.
inline std::vector<double> Ma(const std::vector<double>& x, size_t n) {
  std::vector<double> out(x.size(), NAN);
  for (size_t i = n - 1; i < x.size(); ++i) {
    double sum = 0;
    for (size_t j = i + 1 - n; j <= i; ++j) sum += x[j];
    out[i] = sum / static_cast<double>(n);
  }
  return out;
}
inline std::vector<double> Ema(const std::vector<double>& x, double n) {
  std::vector<double> out(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    out[i] = i == 0 ? x[0] : (2 * x[i] + (n - 1) * out[i - 1]) / (n + 1);
  return out;
}
inline std::vector<double> Sma(const std::vector<double>& x, double n, double m) {
  std::vector<double> out(x.size(), NAN);
  size_t first = 0;
  while (first < x.size() && std::isnan(x[first])) ++first;
  if (first == x.size()) return out;
  double y = static_cast<float>(x[first]);
  out[first] = 0;
  for (size_t i = first + 1; i < x.size(); ++i) out[i] = y = (m * x[i] + (n - m) * y) / n;
  return out;
}
inline std::vector<double> Window(const std::vector<double>& x, size_t n, bool highest) {
  std::vector<double> out(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    double v = x[i];
    for (size_t j = i + 1 > n ? i + 1 - n : 0; j <= i; ++j)
      v = highest ? std::max(v, x[j]) : std::min(v, x[j]);
    out[i] = v;
  }
  return out;
}
inline std::vector<double> Minus(const std::vector<double>& a, const std::vector<double>& b,
                                 double k = 1) {
  std::vector<double> out(a.size());
  for (size_t i = 0; i < a.size(); ++i) out[i] = a[i] - k * b[i];
  return out;
}

// One line of a result table: its name, offset and values.
struct Line {
  std::string name;
  int offset = 0;
  std::vector<float> values;
};

// The lines of the first object row of a "ScriptIndi" table, with its code.
inline std::vector<Line> Lines(table_t* table, std::string* object = nullptr) {
  std::vector<Line> lines;
  if (!table || table_rows(table) < 1) return lines;
  if (object) {
    const char* cell = static_cast<const char*>(table_get_buff(table, 0, table_col_index(table, "obj")));
    *object = cell ? std::string(cell, strnlen(cell, 16)) : std::string();
  }
  table_t* result = table_get_table(table, 0, table_col_index(table, "result"));
  for (int r = 0; result && r < table_rows(result); ++r) {
    table_t* line = table_get_table(result, r, 0);
    if (!line) continue;
    Line l;
    const char* name = static_cast<const char*>(table_get_buff(line, 0, table_col_index(line, "name")));
    l.name = name ? std::string(name, strnlen(name, 16)) : std::string();
    l.offset = table_get_int(line, 0, table_col_index(line, "offset"));
    const int col = table_col_index(line, "value");
    const float* v = static_cast<const float*>(table_get_buff(line, 0, col));
    const int count = table_col_size(line, col) / 4;
    if (v) l.values.assign(v, v + count);
    lines.push_back(l);
  }
  return lines;
}

inline const Line* Find(const std::vector<Line>& lines, const std::string& name) {
  for (const Line& l : lines)
    if (l.name == name) return &l;
  return nullptr;
}

// The line equals the computation from its offset on, each value the
// computation's rounded to a 32-bit float (the table's type), and the
// computation is invalid (NAN) before it.
inline void ExpectLine(const std::vector<Line>& lines, const std::string& name,
                       const std::vector<double>& want) {
  const Line* line = Find(lines, name);
  ASSERT_NE(line, nullptr) << name;
  ASSERT_EQ(line->offset + line->values.size(), want.size()) << name;
  for (int i = 0; i < line->offset; ++i) EXPECT_TRUE(std::isnan(want[i])) << name << " " << i;
  for (size_t k = 0; k < line->values.size(); ++k) {
    const double w = want[line->offset + k];
    EXPECT_NEAR(line->values[k], w, std::max(1e-9, std::fabs(w) * 6e-8))
        << name << " at " << line->offset + k;
  }
}

// The centre started for a test, over a data center on proxy 0 (nothing
// is sent: the chart hands the bars in), and a chart object in the object
// tree whose deliveries the scheduler's UI thread runs.
class EngineTest : public ::testing::Test {
 protected:
  static qor_calculate::CalculateCenter* Center() {
    return qor_calculate::CalculateCenter::GetInstance();
  }

  void SetUp() override {
    EngineTree();
    qor_core_test::SchedulerUiThread();
    qor_formula::DataCenter::SetProxy(ProxyId());
    ASSERT_TRUE(Center()->Init(nullptr));
    chart_name_ = "engine_chart_" + std::to_string(++Charts());
    ASSERT_TRUE(obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr),
                                                                  &chart_, chart_name_.c_str()));
  }
  void TearDown() override {
    Center()->UnInit();
    EXPECT_EQ(qor_calculate::CenterTestAccess::LiveCount(), 0u);
    Drain();
    obj_system::ObjectManager::GetInstance()->DelNode(&chart_);
  }
  virtual int ProxyId() { return 0; }

  // Waits until what was posted before has run on the UI thread.
  void Drain() {
    cmd_system::CmdInvokeProxy proxy(nullptr);
    qor_value::Value seen;
    ASSERT_TRUE(proxy.SendCommand("@", chart_name_.c_str(), "OnInvoke_Seen", nullptr, &seen, 20000));
  }
  bool WaitDeliveries(size_t n, int seconds = 20) {
    return qor_script_test::Eventually([&] { return chart_.Deliveries().size() >= n; }, seconds);
  }

 public:
  // The description a chart fills for a store indicator over one object.
  static qor_calculate::EnvironmentInfo Info(const std::string& name,
                                             const std::string& object = "600000") {
    qor_calculate::EnvironmentInfo info;
    info.objects = {object};
    info.period = kPeriodDay;
    info.runType = 2;
    info.name = name;
    info.cycleStart = BarTime(0);
    return info;
  }

 protected:
  static int& Charts() {
    static int count = 0;
    return count;
  }

  ChartObject chart_;
  std::string chart_name_;
};

}  // namespace qor_engine_test
