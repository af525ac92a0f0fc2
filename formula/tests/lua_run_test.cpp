// Formulas translated against FormulaAPIQuery and run by LuaJIT over the real
// libqor_formula.so, with the calculation centre's order played by the test
// driver: the registration pass, calculation passes, result tables posted to
// chart objects on a UI thread, run-type-1 scripts, and memory over many runs.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "allocated_bytes.h"
#include "chart_object.h"
#include "core/command/cmd_invoke_proxy.h"
#include "core/command/cmd_scheduler.h"
#include "core/object/object_manager.h"
#include "core/tests/object_slot.h"
#include "core/tests/scheduler_ui_thread.h"
#include "formula/runtime/entry_points.h"
#include "formula_test_driver.h"
#include "platform/win/handle_table.h"
#include "test_series.h"

namespace qor_formula_test {
namespace {

using qor_core_test::UiThread;

// Length of each test series. Most cases give Register a time axis of the same length, so slot i
// of an output can be compared with value i of its series.
constexpr int kBars = 40;

UiThread* Ui() { return qor_core_test::SchedulerUiThread(); }

// Values climb by a half per bar with a three-bar ripple on top, so neighbours differ and the line
// also falls: base 10 gives 10, 11.5, 13, 11.5, 13. Each is a multiple of 0.5, which a float holds
// exactly, so the conversion to float in the result table loses nothing.
std::vector<double> Bars(double base) {
  std::vector<double> values(kBars);
  for (int i = 0; i < kBars; ++i) values[i] = base + i * 0.5 + (i % 3);
  return values;
}

// Bar times one day apart, strictly ascending. The sum is made in int32_t, which has room for
// index 5179 at most before it overflows.
std::vector<int32_t> Times(size_t count) {
  std::vector<int32_t> times(count);
  for (size_t i = 0; i < count; ++i) times[i] = 1700000000 + static_cast<int32_t>(i) * 86400;
  return times;
}

// The three fields are the same curve shifted by 2: at base 10, bar 0 has low 8, close 10 and high
// 12. A formula that reads the wrong field is therefore off at every bar. No other field is set.
void SetSeries(const char* object, double base) {
  std::vector<double> high = Bars(base + 2), low = Bars(base - 2), close = Bars(base);
  TestSeriesSet(object, "high", high.data(), kBars);
  TestSeriesSet(object, "low", low.data(), kBars);
  TestSeriesSet(object, "close", close.data(), kBars);
}

// Each case gets its own two charts, registered in the object tree under the names chart and
// other. The tree refers to members of the fixture, so TearDown has to take them out before they
// are destroyed.
class LuaRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Ui();
    TestSeriesClear();
    SetSeries("600000", 10);
    SetSeries("000001", 20);
    // Drain addresses its command to this name, so the chart must be in the tree before the first
    // Drain and stay there until after the last.
    ASSERT_TRUE(obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr),
                                                                  &chart_, "chart"));
    ASSERT_TRUE(obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr),
                                                                  &other_, "other"));
  }
  void TearDown() override {
    // A result still posted would reach the next case's charts, which the
    // registry may hold at these ones' addresses.
    Drain();
    obj_system::ObjectManager::GetInstance()->DelNode(&chart_);
    obj_system::ObjectManager::GetInstance()->DelNode(&other_);
  }
  // Waits until what was posted before has run on the UI thread.
  void Drain() {
    cmd_system::CmdInvokeProxy proxy(nullptr);
    qor_value::Value seen;
    // The command is sent rather than posted, so the call waits for the chart's answer, which
    // comes after the results queued earlier. When this assertion fails it leaves only Drain, and
    // the calling case goes on to its own checks.
    ASSERT_TRUE(proxy.SendCommand("@", "chart", "OnInvoke_Seen", nullptr, &seen, 20000));
  }

  ChartObject chart_;
  ChartObject other_;
};

// The values of output row `line` of object row `object` of a result table.
std::vector<float> LineValues(table_t* table, int object, int line, std::string* name = nullptr) {
  // The tables are nested: the object's row holds a table of lines in its result column, each
  // line's column 0 holds a one-row table, and that row has the name and the packed values.
  table_t* lines = table_get_table(table, object, table_col_index(table, "result"));
  table_t* one = table_get_table(lines, line, 0);
  const int col = table_col_index(one, "value");
  // The column size is in bytes and a value takes 4, so 40 bars come as 160 bytes.
  std::vector<float> values(static_cast<size_t>(table_col_size(one, col)) / 4);
  // An empty line is skipped because memcpy must not be given a null pointer, even for zero bytes.
  if (!values.empty()) std::memcpy(values.data(), table_get_buff(one, 0, col), values.size() * 4);
  if (name)
    *name = std::string(static_cast<const char*>(table_get_buff(one, 0, table_col_index(one, "name"))));
  return values;
}

TEST_F(LuaRun, TranslatedFormulaRunsBothPassesAndPostsOneTablePerChart) {
  Translation t = Translate("MID: THIGH;\nK: 5;\nDOUBLE: TCLOSE, COLORSTICK;\n");
  ASSERT_TRUE(t.ok) << t.reports.all;
  FormulaTestDriver driver;
  // The codes go in with a market suffix and 600000 first. The result table shows them bare and
  // sorted, so row 0 is 000001 with base 20 and row 1 is 600000 with base 10.
  driver.Configure({"600000.SH", "000001.SZ"}, "TESTIND", t.script);
  driver.Request(7, &chart_);
  // A second chart joins the same run under task 8. One Calculate must then serve both charts,
  // each with its own task number and its own table.
  driver.env->AddObj(8, &other_);

  // A value other than zero is planted here, since a zero left from the start would pass the check
  // below even if Register never reset it.
  driver.env->dp_offset = 99;
  ASSERT_EQ(driver.Register(&t, Times(kBars)), "");
  EXPECT_EQ(driver.env->dp_offset, 0) << "the registration pass starts from no look-back";
  // Registration lists the outputs of both objects but computes no values, so each block pointer
  // is still null until Calculate.
  for (const auto& entry : driver.env->GetAllOutputs())
    for (const OutputInfo& info : *entry.second) EXPECT_EQ(info.block, nullptr) << "nothing stored";
  ASSERT_EQ(driver.env->GetAllOutputs().size(), 2u);

  ASSERT_EQ(driver.Calculate(), "");
  Drain();
  // Deliveries can be read here because Drain has returned, so the UI thread is done with both
  // results.
  for (ChartObject* chart : {&chart_, &other_}) {
    std::vector<Delivery> got = chart->Deliveries();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].values, 3);
    EXPECT_EQ(got[0].name, "TESTIND");
    EXPECT_EQ(got[0].task, chart == &chart_ ? 7 : 8);
    EXPECT_EQ(got[0].thread, Ui()->id());
    ASSERT_TRUE(got[0].table) << "the id names a live table";
    table_t* table = got[0].table.get();
    EXPECT_STREQ(static_cast<const char*>(table_get_buff(table, 0, 0)), "000001") << "ascending codes";
    EXPECT_STREQ(static_cast<const char*>(table_get_buff(table, 1, 0)), "600000");
    for (int row = 0; row < 2; ++row) {
      const double base = row == 0 ? 20 : 10;
      std::string name;
      std::vector<float> mid = LineValues(table, row, 0, &name);
      EXPECT_EQ(name, "MID");
      ASSERT_EQ(mid.size(), static_cast<size_t>(kBars));
      std::vector<double> close = Bars(base), high = Bars(base + 2);
      for (int i = 0; i < kBars; ++i) {
        EXPECT_FLOAT_EQ(mid[i], static_cast<float>(high[i]));
        EXPECT_FLOAT_EQ(LineValues(table, row, 2)[i], static_cast<float>(close[i]));
      }
      // The constant line is checked for its value only. Its length is left open, as long as it is
      // not empty.
      std::vector<float> k = LineValues(table, row, 1);
      ASSERT_FALSE(k.empty());
      for (float v : k) EXPECT_EQ(v, 5.0f);
    }
  }
  // The chart already took this table when the result arrived, so asking again with the same id
  // must give nothing.
  EXPECT_FALSE(qor_formula::TakeResultTable(static_cast<uint32_t>(chart_.Deliveries()[0].table_id)))
      << "a table is taken once";
}

// The names given to Translate and the values given to Configure meet by name: N is 5 and M is 10.
// No chart is requested, so the output is read straight from the environment.
TEST_F(LuaRun, ParametersReachTheScriptAndTheDisplayName) {
  Translation t = Translate("X: N;\nY: M;\n", {"N", "M"});
  ASSERT_TRUE(t.ok) << t.reports.all;
  FormulaTestDriver driver;
  driver.Configure({"600000"}, "MA", t.script, kRunTypeFormula, {{"N", 5}, {"M", 10}});
  // The display name is complete after Configure alone, with the parameter values in their order,
  // before either pass has run.
  EXPECT_EQ(driver.env->GetCurIndiname(), "MA(5,10)");
  ASSERT_EQ(driver.Register(&t, Times(kBars)), "");
  ASSERT_EQ(driver.Calculate(), "");
  const OutputInfo& x = driver.env->GetAllOutputs().at("600000")->front();
  ASSERT_NE(x.block, nullptr);
  // The loop runs over the block's own count, so this checks what N became in the script and not
  // how many slots the line has.
  for (int i = 0; i < x.block->count; ++i) EXPECT_DOUBLE_EQ(x.block->data[i], 5);
}

// A reader without data and per-bar code that indexes its result: the block
// has the run's slot count and stays invalid; nothing is null.
TEST_F(LuaRun, PerBarCodeOverAnObjectWithoutDataSeesInvalidValues) {
  Translation t = Translate("IF TCLOSE THEN HIT := 1; ELSE HIT := 0;\nHT: HIT;\nCL: TCLOSE;\n");
  ASSERT_TRUE(t.ok) << t.reports.all;
  FormulaTestDriver driver;
  driver.Configure({"NODATA"}, "EMPTY", t.script);
  ASSERT_EQ(driver.Register(&t, Times(kBars)), "");
  ASSERT_EQ(driver.Calculate(), "");
  const std::vector<OutputInfo>& outputs = *driver.env->GetAllOutputs().at("NODATA");
  ASSERT_EQ(outputs.size(), 2u);
  ASSERT_NE(outputs[1].block, nullptr);
  EXPECT_EQ(outputs[1].block->count, kBars);
  // The offset is the index of the first valid slot. Equal to the slot count, it lies past the
  // end, so no slot of CL is valid.
  EXPECT_EQ(outputs[1].offset, kBars) << "every slot invalid";
  // HT comes from the per-bar branch. Only its block and length are checked, so the case does not
  // fix which branch an invalid condition takes.
  ASSERT_NE(outputs[0].block, nullptr);
  EXPECT_EQ(outputs[0].block->count, kBars);
}

// The script serves both passes itself: while IsRegistered is false it declares its name, output,
// drawing and APIs, and later it computes. ffi.gc ties the block to FreeMem as soon as it is
// allocated, so the collector frees it even if the loop raises an error.
TEST_F(LuaRun, RunTypeOneScriptDescribesItselfAndDrawsReachTheTable) {
  std::string script = std::string("ffi = require('ffi')\nffi.cdef[[\n") +
                       qor_formula::kScriptDeclarations +
                       "MemBlock* AllocMem(int count);\nvoid FreeMem(MemBlock *ptr);\n]]\n"
                       "local q = ffi.load('qor_formula')\n"
                       "if not q.IsRegistered(__QOR_FENV) then\n"
                       "  q.RegistLuaName(__QOR_FENV, 'LUAIND')\n"
                       "  local info = ffi.new('OutputInfo')\n"
                       "  ffi.copy(info.name, 'LINE')\n"
                       "  info.color = 255; info.valueType = 1; info.attrib = 2\n"
                       "  q.RegistOutputInfo(__QOR_FENV, info)\n"
                       "  local head = ffi.new('DrawInfoHead', {6, 2, 1, -1, 65280, 3, 0, 0})\n"
                       "  q.RegistDrawInfo(__QOR_FENV, 4, head)\n"
                       "  q.RegistApis(__QOR_FENV, 2, 'AllocMem', 'FreeMem')\n"
                       "else\n"
                       "  local b = ffi.gc(q.AllocMem(MAX_CYCLE), q.FreeMem)\n"
                       "  for i = 0, MAX_CYCLE - 1 do b.data[i] = i * 1.5 end\n"
                       "  q.Output(__QOR_FENV, b, 'LINE')\n"
                       "end\n";
  FormulaTestDriver driver;
  driver.Configure({"600000"}, "LUAIND", script, kRunTypeLua);
  driver.Request(3, &chart_);
  // There is no translation to pass for a hand-written script. The axis has 12 slots, so MAX_CYCLE
  // is 12 and the last value is 11 * 1.5 = 16.5, as checked below.
  ASSERT_EQ(driver.Register(nullptr, Times(12)), "");
  EXPECT_EQ(driver.env->GetCurIndiname(), "LUAIND");
  EXPECT_EQ(driver.env->GetAllDependencyApis().size(), 2u);
  // The drawing built-ins fill the records in calculation passes.
  _DrawInfo& draw = driver.env->GetAllDraws().at("600000")->at(4);
  draw.texts.push_back("卖");
  draw.points.push_back({5, 12.345, 1});
  ASSERT_EQ(driver.Calculate(), "");
  Drain();
  std::vector<Delivery> got = chart_.Deliveries();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(got[0].table);
  table_t* table = got[0].table.get();
  std::vector<float> line = LineValues(table, 0, 0);
  ASSERT_EQ(line.size(), 12u);
  EXPECT_EQ(line[11], 16.5f);
  // Column 2 of the object's row holds its drawings, one row for each. The type 6 and the colour
  // 65280 read below are the first and fifth numbers of the head that the script registered.
  table_t* draws = table_get_table(table, 0, 2);
  ASSERT_EQ(table_rows(draws), 1);
  EXPECT_EQ(table_get_int(draws, 0, table_col_index(draws, "type")), 6);
  EXPECT_EQ(table_get_int(draws, 0, table_col_index(draws, "color")), 65280);
  table_t* points = table_get_table(draws, 0, table_col_index(draws, "drawdata"));
  EXPECT_FLOAT_EQ(table_get_float(points, 0, 1), 12.345f);
  // The comparison is byte by byte, so text outside ASCII has to pass through the table unchanged.
  EXPECT_STREQ(table_get_str(table_get_table(draws, 0, table_col_index(draws, "textdata")), 0, 0), "卖");
}

// The FFI text of run-type-1 scripts lays the records out as the header does.
TEST_F(LuaRun, ScriptDeclarationsMatchTheRecordLayout) {
  lua_State* state = NewSandbox();
  std::string script = std::string("local ffi = require('ffi')\nffi.cdef[[\n") +
                       qor_formula::kScriptDeclarations +
                       "]]\nreturn ffi.sizeof('OutputInfo'), ffi.offsetof('OutputInfo', 'color'), "
                       "ffi.offsetof('OutputInfo', 'offset'), ffi.offsetof('OutputInfo', 'block'), "
                       "ffi.offsetof('OutputInfo', 'layer'), ffi.sizeof('DrawInfoHead'), "
                       "ffi.offsetof('DrawInfoHead', 'placement'), ffi.offsetof('MemBlock', 'data')";
  ASSERT_EQ(luaL_loadbuffer(state, script.data(), script.size(), "layout"), 0);
  // The chunk starts on an empty stack and returns eight numbers, so result i is at stack index i
  // + 1, in the order of the expected array.
  ASSERT_EQ(lua_pcall(state, 0, 8, 0), 0) << lua_tostring(state, -1);
  // These must stay in the order of the script's return list. The sixth entry is the head's size,
  // written as eight 32-bit integers because the C++ side has the head only as the leading part of
  // _DrawInfo.
  const size_t expected[] = {sizeof(OutputInfo),
                             offsetof(OutputInfo, color),
                             offsetof(OutputInfo, offset),
                             offsetof(OutputInfo, block),
                             offsetof(OutputInfo, layer),
                             8 * sizeof(int32_t),
                             offsetof(_DrawInfo, placement),
                             offsetof(MemBlock, data)};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(static_cast<size_t>(lua_tonumber(state, i + 1)), expected[i]) << i;
  // The script's head covers what precedes texts in _DrawInfo: 8 * 4 = 32 bytes. A field added
  // before texts on one side only would shift what the other reads.
  EXPECT_EQ(offsetof(_DrawInfo, texts), 8 * sizeof(int32_t));
  lua_close(state);
}

// The probe looks for the missing libraries as globals and also tries require on io, since a
// library hidden from the globals could still be reachable that way. ffi and bit must remain, as
// translated scripts depend on LuaJIT's features.
TEST_F(LuaRun, TheSandboxOffersOnlyItsLibraries) {
  lua_State* state = NewSandbox();
  const char* probe =
      "return io == nil and os == nil and package == nil and debug == nil and "
      "pcall(require, 'io') == false and require('ffi') ~= nil and bit ~= nil";
  ASSERT_EQ(luaL_loadstring(state, probe), 0);
  ASSERT_EQ(lua_pcall(state, 0, 1, 0), 0) << lua_tostring(state, -1);
  EXPECT_TRUE(lua_toboolean(state, -1));
  lua_close(state);
}

// The prelude every formula state runs: a library loaded again is the
// namespace loaded before (its symbols are not looked up again), a failed
// load raises at the caller's line and is not kept, and neither wrapper is
// ever compiled, however often a pass calls it.
TEST_F(LuaRun, ThePreludeKeepsLoadedLibrariesAndCompilesNoWrapper) {
  lua_State* state = NewSandbox();
  // The trace callback counts finished traces. LuaJIT by default starts recording a loop after
  // some 56 rounds, so 300 would show a wrapper that can be compiled. The failing load goes
  // through a local because a plain return of the call would be a tail call, which drops the frame
  // whose line the message must name.
  const char* probe =
      "local ffi, jit = require('ffi'), require('jit')\n"
      "local stops = 0\n"
      "jit.attach(function(what) if what == 'stop' then stops = stops + 1 end end, 'trace')\n"
      "local first = ffi.load('qor_formula')\n"
      "for i = 1, 300 do\n"
      "  assert(ffi.load('qor_formula') == first)\n"
      "  ffi.cdef('int qor_prelude_probe(int);')\n"
      "end\n"
      "local ok, message = pcall(function() local l = ffi.load('qor_no_such_library'); return l end)\n"
      "assert(not ok and message:find('^probe:9: '), message)\n"
      "assert(not pcall(ffi.load, 'qor_no_such_library'))\n"
      "return stops, ffi.load('qor_formula', true) ~= first\n";
  // The equals sign makes Lua use the chunk name as it stands, so messages start with probe:9:,
  // the ninth line of the probe, where the failing load is.
  ASSERT_EQ(luaL_loadbuffer(state, probe, std::strlen(probe), "=probe"), 0);
  ASSERT_EQ(lua_pcall(state, 0, 2, 0), 0) << lua_tostring(state, -1);
  EXPECT_EQ(lua_tointeger(state, 1), 0) << "traces of the wrappers";
  EXPECT_TRUE(lua_toboolean(state, 2)) << "a global load is another namespace";
  lua_close(state);
}

TEST_F(LuaRun, ManyRunsDoNotGrowMemory) {
  Translation t = Translate("A: THIGH;\nIF TCLOSE THEN B := TCLOSE; ELSE B := 0;\nCB: B;\nD: 7;\n");
  ASSERT_TRUE(t.ok) << t.reports.all;
  FormulaTestDriver driver;
  driver.Configure({"600000", "000001"}, "MEM", t.script);
  driver.Request(1, &chart_);
  ASSERT_EQ(driver.Register(&t, Times(kBars)), "");
  // Warm-up runs let buffers and Lua's heap reach their working size, so the baseline below does
  // not count first-time growth as a leak.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(driver.Calculate(), "");
  Drain();
  // The tables kept by the chart are released before measuring. Otherwise the baseline would
  // include them and could hide growth.
  chart_.Clear();
  const size_t handles = qor_platform::HandleTable::Instance().Count();
  const size_t bytes = AllocatedBytes();
  const int lua_kb = lua_gc(driver.state, LUA_GCCOUNT, 0);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(driver.Calculate(), "");
  Drain();
  // One delivery per run: 20 from the warm-up and 300 measured.
  EXPECT_EQ(chart_.Clear(), 320u);
  EXPECT_LE(qor_platform::HandleTable::Instance().Count(), handles) << "tables are taken or dropped";
  // The margin is small enough to show a leak in each run: one block of 40 doubles is 320 bytes,
  // and 300 of them make 96000, above the 65536 allowed.
  EXPECT_LT(AllocatedBytes(), bytes + 64 * 1024) << "300 runs, two objects";
  EXPECT_LE(lua_gc(driver.state, LUA_GCCOUNT, 0), lua_kb + 64);
}

}  // namespace
}  // namespace qor_formula_test

namespace qor_formula_test {
namespace {

// A chart that has not taken a result when a newer one comes finds the older
// id unknown: at most one table per chart waits for its taker.
TEST_F(LuaRun, ANewerResultReplacesOneNotTaken) {
  Translation t = Translate("A: TCLOSE;\n");
  ASSERT_TRUE(t.ok) << t.reports.all;
  FormulaTestDriver driver;
  driver.Configure({"600000"}, "NEWER", t.script);
  driver.Request(5, &chart_);
  ASSERT_EQ(driver.Register(&t, Times(kBars)), "");
  const size_t handles = qor_platform::HandleTable::Instance().Count();
  // With the UI thread held, neither result can be taken, so the second Calculate meets a table
  // still waiting.
  Ui()->Block();
  ASSERT_EQ(driver.Calculate(), "");
  ASSERT_EQ(driver.Calculate(), "");
  // Two runs have posted, yet only one handle is added: storing the second table released the
  // first. Both commands stay queued, so the chart later gets two deliveries, the first with a
  // dead id.
  EXPECT_EQ(qor_platform::HandleTable::Instance().Count(), handles + 1);
  // The thread must run again before Drain, which waits for an answer from it.
  Ui()->Unblock();
  Drain();
  std::vector<Delivery> got = chart_.Deliveries();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FALSE(got[0].table) << "the older id was dropped";
  EXPECT_TRUE(got[1].table);
  // The count is back at its start although got still holds the second table: taking it ends the
  // id, while the table lives on with its delivery.
  EXPECT_EQ(qor_platform::HandleTable::Instance().Count(), handles);

  // A cancelled request drops the table its chart has not taken.
  Ui()->Block();
  ASSERT_EQ(driver.Calculate(), "");
  uint32_t task = 5;
  EXPECT_EQ(driver.env->RemoveTask(task), 2);
  EXPECT_EQ(task, 5u);
  // Checked while the UI thread is still blocked, so it is RemoveTask that dropped the table and
  // not the chart.
  EXPECT_EQ(qor_platform::HandleTable::Instance().Count(), handles);
  Ui()->Unblock();
  Drain();
}

// Every record the library catalogues under its own name is one of its
// dynamic symbols.
TEST_F(LuaRun, EveryCataloguedNameIsExported) {
  std::string command = "nm -D --defined-only " QOR_RUNTIME_DIR "/libqor_formula.so";
  // pclose as the deleter closes the pipe on each way out, including a failed assertion.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  ASSERT_TRUE(pipe);
  std::set<std::string> symbols;
  char line[512];
  while (fgets(line, sizeof line, pipe.get())) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The name is what follows the last space of a line of nm output. Without a space, rfind
    // returns npos, and adding 1 wraps to 0, which keeps the whole line.
    symbols.insert(text.substr(text.rfind(' ') + 1));
  }
  size_t checked = 0;
  for (const qor_formula::FormulaAPIInfo* record :
       qor_formula::FormulaManager::GetInstance()->Records()) {
    if (record->library != "qor_formula") continue;
    EXPECT_TRUE(symbols.count(record->name)) << record->name;
    ++checked;
  }
  // Keeps the loop above from passing without having checked anything, for instance if the
  // catalogue were empty.
  EXPECT_GE(checked, 5u);
  // The entry points that scripts call are looked up by name here, whether or not the catalogue
  // lists them.
  for (const char* entry :
       {"Output", "IsRegistered", "RegistLuaName", "RegistOutputInfo", "RegistDrawInfo", "RegistApis"})
    EXPECT_TRUE(symbols.count(entry)) << entry;
}

// Results go to the chart the task was asked for: one destroyed meanwhile
// gets none, nor a new chart made at its address and name.
TEST_F(LuaRun, ResultsNeverReachANewChartAtTheAddressOfTheOneThatAsked) {
  Translation t = Translate("MID: THIGH;\n");
  ASSERT_TRUE(t.ok) << t.reports.all;
  obj_system::ObjectManager* tree = obj_system::ObjectManager::GetInstance();
  qor_core_test::ObjectSlot<ChartObject> slot;  // the second is made where the first was
  ChartObject* first = slot.Make();
  ASSERT_TRUE(tree->AddNode(static_cast<IQorObject*>(nullptr), first, "reused"));
  FormulaTestDriver driver;
  driver.Configure({"600000.SH"}, "TESTIND", t.script);
  // The task is tied to the first chart, which is gone by the time Calculate posts its result.
  driver.Request(7, first);
  // The control: its delivery at the end shows that the run did post results, so the empty list of
  // the new chart means something.
  driver.env->AddObj(8, &chart_);
  ChartObject* second = slot.Make();
  // Without the same address the case would prove nothing, so this is required before going on.
  ASSERT_EQ(second, first);
  ASSERT_TRUE(tree->AddNode(static_cast<IQorObject*>(nullptr), second, "reused"));
  ASSERT_EQ(driver.Register(&t, Times(kBars)), "");
  ASSERT_EQ(driver.Calculate(), "");
  Drain();
  EXPECT_TRUE(slot->Deliveries().empty());
  EXPECT_EQ(chart_.Deliveries().size(), 1u) << "a chart still there gets its result";
}

}  // namespace
}  // namespace qor_formula_test
