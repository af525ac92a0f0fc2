/*
 * Keeps bar series in one map for the whole process and hands them to formulas as blocks. A test
 * stores values under an object and field; the exported readers share one lookup that takes the
 * object from the running environment; a static object registers those readers with the formula
 * manager when the library loads.
 */
#include "test_series.h"

#include <map>
#include <string>

#include "formula/builtins/memory_functions.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/formula_manager.h"

namespace {

std::map<std::string, std::vector<double>>& Series() {
  static std::map<std::string, std::vector<double>> series;
  return series;
}

// The key is object, slash, field, as in "SEC001/close", and must match what TestSeriesSet builds.
// The shorter length bounds the copy: 400 values into 300 slots fill 300.
MemBlock* Read(void* env, const char* field) {
  auto* environment = static_cast<qor_formula::Environment*>(env);
  MemBlock* block = AllocMem(environment->GetCycleSize());
  auto it = Series().find(environment->GetObj() + "/" + field);
  if (!block || it == Series().end()) return block;
  for (size_t i = 0; i < it->second.size() && i < static_cast<size_t>(environment->GetCycleSize()); ++i)
    block->data[i] = it->second[i];
  return block;
}

struct Records {
  Records() {
    for (const char* name : {"TOPEN", "THIGH", "TLOW", "TCLOSE"}) {
      qor_formula::FormulaAPIInfo& record = records.emplace_back();
      record.name = name;
      record.result_type = exprfront::kResultBlock;
      record.flags = exprfront::kCallEnv | exprfront::kCallNewBlock | exprfront::kCallKeepTemp;
      record.library = "qor_formula_testseries";
      record.description = "测试序列";
      record.min_args = record.max_args = 0;
    }
    // Registering waits until the vector has stopped growing, since emplace_back may move earlier
    // elements and leave references to them dangling.
    for (const qor_formula::FormulaAPIInfo& record : records)
      qor_formula::FormulaManager::GetInstance()->RegInfo(record);
  }
  std::vector<qor_formula::FormulaAPIInfo> records;
};

const Records g_records;

}  // namespace

extern "C" {
QOR_TEST_SERIES_API MemBlock* TOPEN(void* env) { return Read(env, "open"); }
QOR_TEST_SERIES_API MemBlock* THIGH(void* env) { return Read(env, "high"); }
QOR_TEST_SERIES_API MemBlock* TLOW(void* env) { return Read(env, "low"); }
QOR_TEST_SERIES_API MemBlock* TCLOSE(void* env) { return Read(env, "close"); }

void TestSeriesSet(const char* object, const char* field, const double* values, int count) {
  Series()[std::string(object) + "/" + field].assign(values, values + count);
}

void TestSeriesClear() { Series().clear(); }
}
