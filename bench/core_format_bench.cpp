// FormatTable on a 5000 x 20 quote table (prices, volumes, amounts, ratios
// and counts, each written by its column's format function with colour
// tags) against a floor that writes the same values with snprintf ("%.2f",
// "%d") into a text table of the same shape; both make the output table
// and free it in every iteration.
//
// FeedHubHlp::OnResponse handing later responses of a mapped request to a
// view's IQorPlugin::OnData (map look-up, object look-up in the tree, the
// interface asked for and released) against a bare feedhub callback that
// hands the same record's table to the same counter.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/table/table.h"
#include "core/client/feed_hub.h"
#include "core/client/quiet_view.h"
#include "core/format/cfg_rule_api.h"
#include "core/format/format_table.h"
#include "core/object/object_manager.h"
#include "core/object/qor_base_object.h"

namespace {

constexpr int kRows = 5000;
constexpr int kCols = 20;

// Column meanings: price 3, volume 4, amount 8, tickcount 9, updnratio 11,
// exchange 12, volratio 16.
struct Column {
  // The name goes twice into a schema: with the column's own type for the source table, and with
  // ":s" for the text table of the snprintf run.
  const char* name;
  char type;
  int meaning;
};
// Order matters: QuoteTable scales by position, so the eight prices at indexes 0 to 7 stay small
// and the float columns from index 8 on are multiplied by 1000.
const Column kColumns[kCols] = {
    {"lastclose", 'f', 3}, {"new", 'f', 3},       {"open", 'f', 3},       {"high", 'f', 3},
    {"low", 'f', 3},       {"buyprice", 'f', 3},  {"sellprice", 'f', 3},  {"avgprice", 'f', 3},
    {"volume", 'f', 4},    {"nowvol", 'f', 4},    {"inner", 'f', 4},      {"outter", 'f', 4},
    {"amount", 'f', 8},    {"tickcount", 'i', 9}, {"updnratio", 'f', 11}, {"exchange", 'f', 12},
    {"volratio", 'f', 16}, {"buyvolume", 'f', 4}, {"sellvolume", 'f', 4}, {"count", 'i', 9},
};

// The caller owns the table and frees it with table_destory. Both table benchmarks build their
// source here, so they format identical values.
table_t* QuoteTable() {
  std::string schema;
  for (const Column& c : kColumns) schema += std::string(c.name) + ":" + c.type + ";";
  table_t* t = table_create(schema.c_str(), kRows, "dyna");
  // Stores the meaning under key 2 of the column. The snprintf run never reads it; it goes by the
  // type letter alone.
  for (int col = 0; col < kCols; ++col) table_col_setkv_value(t, col, 2, kColumns[col].meaning);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      // Values depend only on row and column, so every run sees the same data. Row 1 of tickcount
      // (column 13) is 100 + 7 + 13 = 120; row 0 of volume (column 8) is (10 + 13.6) * 1000 =
      // 23600.
      if (kColumns[col].type == 'i')
        table_set_int(t, row, col, 100 + row * 7 + col);
      else
        table_set_float(t, row, col,
                        static_cast<float>(10 + (row % 97) * 0.13 + col * 1.7) * (col >= 8 ? 1000 : 1));
    }
  }
  return t;
}

// The static's initialiser runs on the first call only, so repeated runs of the benchmark function
// share one rule folder and one InitCfgRules call.
void InitRules() {
  static bool done = [] {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/qor_bench_rules_XXXXXX";
    const std::string folder = mkdtemp(pattern);
    mkdir((folder + "/DataFormat").c_str(), 0700);
    // Each temporary stream is closed at the end of its statement, so both files are complete on
    // disk before InitCfgRules is given the folder.
    std::ofstream(folder + "/rule_targets.xml") << "<targets/>";
    std::ofstream(folder + "/DataFormat/bench.xml")
        << "<rules target=\"\"><rule id=\"r\"><conditions><condition>matchtype=col</condition>"
           "<condition>colname=count</condition></conditions><actions>"
           "<action type=\"fmt_func\">cfmt_tickcount</action></actions></rule></rules>";
    return qor_core::InitCfgRules(("folder=" + folder).c_str()) == 0;
  }();
  (void)done;
}

void FormatTableQor(benchmark::State& state) {
  InitRules();
  table_t* source = QuoteTable();
  for (auto _ : state) {
    // Reset in each iteration, because the previous output table has already been freed.
    table_t* out = nullptr;
    if (qor_core::FormatTable(source, "bench", nullptr, &out, nullptr) != 0)
      state.SkipWithError("failed");
    benchmark::DoNotOptimize(out);
    // Freed inside the timed loop, as in the snprintf run, so both figures include the cost of
    // releasing the output.
    table_destory(out);
  }
  table_destory(source);
  // An item is one cell: 5000 * 20 = 100,000 per iteration.
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

void FormatTableSnprintf(benchmark::State& state) {
  table_t* source = QuoteTable();
  // Every output column is text, the integer ones too, so each cell is a formatted string.
  std::string schema;
  for (const Column& c : kColumns) schema += std::string(c.name) + ":s;";
  // Ample for this data: the largest float is about 53080.00 (column 18) and the largest integer
  // 35112 (last row, column 19).
  char text[64];
  for (auto _ : state) {
    table_t* out = table_create(schema.c_str(), kRows, "dyna");
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kCols; ++col) {
        if (kColumns[col].type == 'i')
          std::snprintf(text, sizeof text, "%d", table_get_int(source, row, col));
        else
          std::snprintf(text, sizeof text, "%.2f", table_get_float(source, row, col));
        table_set_str(out, row, col, text, 1);
      }
    }
    benchmark::DoNotOptimize(out);
    table_destory(out);
  }
  table_destory(source);
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
  state.SetLabel("floor");
}

BENCHMARK(FormatTableQor)->Name("format_table/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(FormatTableSnprintf)->Name("format_table/snprintf")->Unit(benchmark::kMillisecond);

// A view that counts the rows it is handed.
class CountingView : public obj_system::QorBaseObject, public qor_core::QuietView {
 public:
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    // The cast picks the IQorPlugin base of an object with several bases; a plain copy of this
    // could point at the wrong one. Any other interface gets a null pointer and E_NOINTERFACE.
    if (com::IsEqualIID(iid, IID_IQorPlugin)) {
      *out = static_cast<IQorPlugin*>(this);
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  // Constant counts: the view lives on the benchmark's stack, so Release must never delete it.
  com::ULONG AddRef() override { return 1; }
  com::ULONG Release() override { return 1; }
  const obj_system::Func_Map* GetInvokeMap() override { return nullptr; }
  const obj_system::Func_Map* GetCommandMap() override { return nullptr; }
  // Both delivery paths add to the same counter, so the check after the loop holds whichever one a
  // response takes.
  void OnData(table_t** table, void*) override { rows += table_rows(*table); }
  void OnAsyncData(table_t** table, void*) override { rows += table_rows(*table); }

  int64_t rows = 0;
};

// A global, since BareCallback ignores its user pointer and has nowhere else to keep the total.
int64_t g_bare_rows = 0;
void BareCallback(DSResponse* response, void*) { g_bare_rows += table_rows(response->data); }

DSResponse* LaterResponse(int32_t id) {
  auto* r = new DSResponse();
  r->type = DSR_TYPE_REQUEST;
  r->id = id;
  r->count = 2;
  r->flags = DSR_FLAG_SERVER;
  // One row per response makes the row total equal to the number of deliveries.
  r->data = table_create("obj:32c;new:f", 1, "dyna");
  return r;
}

void OnResponseQor(benchmark::State& state) {
  CountingView view;
  // The view has to be registered before GetIDByIns is asked for its id below.
  obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr), &view,
                                                    "bench_view");
  qor_core::FeedHubHlp* client = qor_core::FeedHubHlp::GetInstance();
  // Other views' requests in the map, as a page holds them.
  for (int32_t id = 1; id <= 200; ++id) client->AddQorObjID(id, 987654);
  // The loop above also gave request 100 to object 987654, so this must come after it for the view
  // to be the receiver.
  client->AddQorObjID(100, static_cast<int32_t>(obj_system::ObjectManager::GetIDByIns(&view)));
  DSResponse* r = LaterResponse(100);
  // One response is reused throughout and deleted after the loop, so making it is not timed.
  for (auto _ : state) qor_core::FeedHubHlp::OnResponse(r, nullptr);
  // The view is new in each run and gains one row per delivery, so a single lost or doubled
  // response shows up here.
  if (view.rows != static_cast<int64_t>(state.iterations())) state.SkipWithError("not delivered");
  delete r;
  // Must happen before the function returns, or the manager would keep a pointer to a dead stack
  // object.
  obj_system::ObjectManager::GetInstance()->DelNode(&view);
  state.SetItemsProcessed(state.iterations());
}

void OnResponseBare(benchmark::State& state) {
  DSResponse* r = LaterResponse(100);
  DSResponseCallback callback = &BareCallback;
  // Hides the pointer's value from the optimiser, so the loop makes a real indirect call and
  // BareCallback is not inlined.
  benchmark::DoNotOptimize(callback);
  for (auto _ : state) callback(r, nullptr);
  benchmark::DoNotOptimize(g_bare_rows);
  delete r;
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("check: feedhub's bare callback, no competitor");
}

BENCHMARK(OnResponseQor)->Name("response_to_view/qor");
BENCHMARK(OnResponseBare)->Name("response_to_view/bare_callback");

}  // namespace
