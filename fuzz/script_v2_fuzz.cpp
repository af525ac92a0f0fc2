// Script texts of the second script language: compiled, and what compiles
// is linked and run (its top-level statements, then each function with
// matrix arguments over a small table with a nested table) under a step
// budget, with an object that answers every method.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/value/matrix.h"
#include "script/calc/quiet_client.h"
#include "script/v2/compile_driver_internal.h"
#include "script/v2/program_internal.h"
#include "script/v2/runtime_internal.h"
#include "script/v2/sources_internal.h"

namespace {

// Answers with its first argument, or an empty table matrix.
class Echo : public qor_script_v2::IObjectCall {
 public:
  bool Call(const std::string& method, std::vector<qor_value::Value>& args, qor_value::Value* result,
            std::string*) override {
    if (method.size() % 5 == 4) return false;  // some methods fail
    if (!args.empty()) {
      *result = std::move(args[0]);
    } else {
      result->ToMatrix(table_create("a:c", 0, "data"), true);
    }
    return true;
  }
};

qor_value::Value Argument() {
  table_t* table = table_create("obj:16c;data:t;n:i", 2, "answer");
  table_t* bars = table_create("time:T;close:p", 2, "data");
  table_set_pfloat(bars, 1, 1, 105);
  table_set_table(table, 1, 1, bars, 0);
  table_destory(bars);
  table_set_buff(table, 0, 0, "SH600000", 9, 0);
  qor_value::Value v;
  v.ToMatrix(table, true);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;  // longer texts find nothing new and cost time
  static qor_script::QuietClient client;
  static Echo object;
  static qor_script_v2::Sources sources("/nonexistent/qor_v2_fuzz/");
  const std::string text(reinterpret_cast<const char*>(data), size);
  qor_script_v2::CompileDriver driver(nullptr, &client, 1);
  qor_calculate::IRCode* code = driver.FromText(text, "fuzz");
  if (!code) return 0;
  qor_script_v2::Program program;
  qor_script_v2::Linker linker(driver, sources);
  if (!linker.Link(code, &program)) return 0;
  qor_script_v2::RunContext context;
  context.client = &client;
  context.object = &object;
  context.step_budget = 2000;
  qor_script_v2::Execute(program, qor_script_v2::Target{0, -1}, {}, context, nullptr);
  const qor_script_v2::Module& module = program.module(0);
  for (size_t f = 0; f < module.functions.size() && f < 8; ++f) {
    std::vector<qor_value::Value> args;
    for (int32_t i = 0; i < module.functions[f].params; ++i) args.push_back(Argument());
    qor_value::Value result;
    qor_script_v2::Execute(program, qor_script_v2::Target{0, static_cast<int32_t>(f)}, std::move(args),
                           context, &result);
  }
  return 0;
}
