// The stand-in runtime's bar data, its test-only built-ins and its catalogue:
// one record per export, with the codes and call forms of the real runtime.
#include <algorithm>
#include <string>
#include <vector>

#include "exprfront/api_query.h"
#include "standin_blocks.h"
#include "standin_environment.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

using exprfront::APIInfo;
using exprfront_test::StandinEnvironment;

namespace {

MemBlock* Series(const std::vector<double>& values) {
  MemBlock* block = standin::NewBlock(static_cast<int>(values.size()), standin::kInvalid);
  for (size_t i = 0; i < values.size(); ++i) block->data[i] = values[i];
  return block;
}

StandinEnvironment* Env(void* env) { return static_cast<StandinEnvironment*>(env); }

}  // namespace

STANDIN_EXPORT MemBlock* OPEN(void* env) { return Series(Env(env)->open); }
STANDIN_EXPORT MemBlock* HIGH(void* env) { return Series(Env(env)->high); }
STANDIN_EXPORT MemBlock* LOW(void* env) { return Series(Env(env)->low); }
STANDIN_EXPORT MemBlock* CLOSE(void* env) { return Series(Env(env)->close); }
STANDIN_EXPORT MemBlock* VOL(void* env) { return Series(Env(env)->volume); }
STANDIN_EXPORT MemBlock* O(void* env) { return OPEN(env); }
STANDIN_EXPORT MemBlock* H(void* env) { return HIGH(env); }
STANDIN_EXPORT MemBlock* L(void* env) { return LOW(env); }
STANDIN_EXPORT MemBlock* C(void* env) { return CLOSE(env); }
STANDIN_EXPORT MemBlock* V(void* env) { return VOL(env); }

// Test-only forms: a number function, a text function, drawings, a procedure.
STANDIN_EXPORT double REQDATA(void*) { return 1.0; }
STANDIN_EXPORT const char* STKNAME(void*) { return "STANDIN"; }
// The drawings keep the points of their last call under their draw key and
// return null, as the runtime's do: a point at every drawn bar whose condition
// is true (more than 1e-06 from 0), from the first bar where the blocks that
// count are valid; one bar only for a call at one bar.
namespace {

bool DrawnTrue(double v) { return v > 1e-06 || v < -1e-06 || v != v; }

void Draw(void* env, int current, const MemBlock* condition, const MemBlock* price, int drawkey) {
  StandinEnvironment* e = Env(env);
  int n = static_cast<int>(e->close.size());
  if (!condition || !price || (condition->count != -1 && condition->count != n) ||
      (price->count != -1 && price->count != n))
    return;
  int s = std::max(standin::FirstValid(condition), standin::FirstValid(price));
  int from = current == -1 ? s : current, to = current == -1 ? n : current + 1;
  if (current < -1 || current >= n || from < s) return;
  std::vector<std::pair<int, double>>& points = e->draws[drawkey];
  points.clear();
  for (int i = from; i < to; ++i)
    if (DrawnTrue(standin::Get(condition, i))) points.push_back({i, standin::Get(price, i)});
}

}  // namespace

STANDIN_EXPORT MemBlock* STICKLINE(void* env, int current, const MemBlock* cond, const MemBlock* price1,
                                   const MemBlock*, const MemBlock*, const MemBlock*, int drawkey) {
  Draw(env, current, cond, price1, drawkey);
  return nullptr;
}
STANDIN_EXPORT MemBlock* DRAWTEXT(void* env, int current, const MemBlock* cond, const MemBlock* price,
                                  const char* text, int drawkey, int) {
  if (text) Draw(env, current, cond, price, drawkey);
  return nullptr;
}
STANDIN_EXPORT void DRAWFLAG(void* env, int current, const MemBlock* cond, int drawkey) {
  Draw(env, current, cond, cond, drawkey);
}
// A window routine of the registration pass only: no block in a calculation
// pass. And a built-in that has no data, so returns no new block.
STANDIN_EXPORT MemBlock* ALL(void* env, int, MemBlock* result, const MemBlock*, const MemBlock*) {
  return Env(env)->registration ? result : nullptr;
}
STANDIN_EXPORT MemBlock* NODATA(void*) { return nullptr; }
// Every parameter type once: fills its result with n + x.
STANDIN_EXPORT MemBlock* MIXED(void*, int current, MemBlock* result, int n, double x,
                               const MemBlock*, const char*) {
  int from, to;
  if (standin::IsResult(result) && standin::Range(current, 0, result, from, to))
    for (int i = from; i < to; ++i) standin::Set(result, i, n + x);
  return result;
}

namespace {

constexpr uint32_t kRuntime = exprfront::kCallRuntime;

// Built-ins called from formulas take exactly their parameters (MAX two or
// more); the memory helpers and operators keep the bounds open.
APIInfo Record(const char* name, int kind, uint32_t flags,
               std::vector<std::pair<const char*, int>> params, bool needsData = false) {
  APIInfo info;
  if (!(flags & kRuntime)) info.min_args = info.max_args = static_cast<int32_t>(params.size());
  info.name = name;
  info.result_type = kind;
  info.flags = flags;
  info.library = "qor_formula";
  for (const auto& param : params) info.params.push_back({param.first, param.second, ""});
  if (needsData) info.dependencies.push_back({1, "close"});
  return info;
}

std::vector<APIInfo> MakeRecords() {
  using exprfront::kResultBlock;
  std::vector<APIInfo> records;
  records.push_back(Record("AllocMem", kResultBlock, kRuntime | 0x10, {{"count", 0}}));
  records.push_back(Record("AllocMemWithInit", kResultBlock, kRuntime | 0x10, {{"count", 0}, {"value", 1}}));
  records.push_back(Record("CloneMem", kResultBlock, kRuntime | 0x10, {{"count", 4}}));
  records.push_back(Record("FillMem", kResultBlock, kRuntime, {{"data", 3}, {"value", 1}}));
  records.push_back(Record("FreeMem", exprfront::kResultNone, kRuntime, {{"ptr", 3}}));
  for (const char* op : {"GT", "LT", "GTEQ", "LTEQ", "EQ", "NEQ", "AND", "OR", "PLUS", "MINUS", "MUL", "DIV"})
    records.push_back(Record(op, kResultBlock, kRuntime | 0x0E, {{"left", 4}, {"right", 4}}));
  std::vector<std::pair<const char*, int>> sixteen;
  static const char* const kNames[] = {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8",
                                       "P9", "P10", "P11", "P12", "P13", "P14", "P15", "P16"};
  for (const char* name : kNames) sixteen.push_back({name, 4});
  records.push_back(Record("MAX", kResultBlock, kRuntime | 0x4E, sixteen));
  records.back().min_args = 2;
  records.back().max_args = -1;
  for (const char* window : {"MA", "EMA", "REF", "HHV", "LLV", "SUM", "COUNT"})
    records.push_back(Record(window, kResultBlock, 0x0E, {{"block", 4}, {"cycle", 4}}));
  records.push_back(Record("CROSS", kResultBlock, 0x0E, {{"left", 3}, {"right", 3}}));
  records.push_back(Record("IF", kResultBlock, 0x0E, {{"X_block", 3}, {"A_block", 3}, {"B_block", 3}}));
  for (const char* bar : {"OPEN", "O", "HIGH", "H", "LOW", "L", "CLOSE", "C", "VOL", "V"})
    records.push_back(Record(bar, kResultBlock, 0x13, {}, true));
  records.push_back(Record("ALL", kResultBlock, 0x0E, {{"block", 4}, {"cycle", 4}}));
  records.push_back(Record("NODATA", kResultBlock, 0x12, {}));
  records.push_back(Record("REQDATA", exprfront::kResultDouble, 0x02, {}));
  records.push_back(Record("STKNAME", exprfront::kResultText, 0x02, {}));
  records.push_back(Record("STICKLINE", kResultBlock, 0x26,
                           {{"cond", 4}, {"price1", 4}, {"price2", 4}, {"width", 4}, {"empty", 4}}));
  records.push_back(Record("DRAWTEXT", kResultBlock, 0x66, {{"cond", 4}, {"price", 4}, {"text", 2}}));
  records.push_back(Record("DRAWFLAG", exprfront::kResultNone, 0x26, {{"cond", 4}}));
  records.push_back(Record("MIXED", kResultBlock, 0x0E, {{"n", 0}, {"x", 1}, {"b", 4}, {"t", 2}}));
  records.back().min_args = records.back().max_args = -1;  // for calls with arguments left out
  // Exported by another library, which translations load but runs never need.
  APIInfo other = Record("EXTFUNC", kResultBlock, 0x12, {});
  other.library = "qor_extra";
  records.push_back(other);
  return records;
}

class Catalogue : public exprfront::IAPIQuery {
 public:
  const std::vector<APIInfo>& Records() const { return records; }
  const APIInfo* FindAPI(const std::string& name) override {
    for (const APIInfo& record : records)
      if (record.name == name) return &record;
    return nullptr;
  }

 private:
  const std::vector<APIInfo> records = MakeRecords();
};

}  // namespace

// The catalogue behind IAPIQuery; its records live as long as the library.
STANDIN_EXPORT exprfront::IAPIQuery* StandinCatalogue() {
  static Catalogue catalogue;
  return &catalogue;
}

// Every record of the catalogue, for tests that go through all of them.
STANDIN_EXPORT const std::vector<APIInfo>* StandinRecords() {
  return &static_cast<Catalogue*>(StandinCatalogue())->Records();
}
