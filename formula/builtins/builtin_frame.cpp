/*
 * Turns the constant tables of the built-ins into catalogue records and holds two helpers for
 * their calls. RegisterFamily gives each record its defaults and passes it to the entry's
 * registration routine, which fills it through FinishRecord and so reaches the FormulaManager.
 * WrittenSlots turns a call's position into a half-open slot range, and DeclareLookback raises the
 * environment's look-back from a period block.
 */
#include "formula/builtins/builtin_frame.h"

#include <climits>
#include <cmath>
#include <deque>

#include "formula/runtime/environment.h"
#include "formula/runtime/mem_block.h"

namespace qor_formula {

namespace {

// The records live as long as the library; a deque keeps their addresses.
std::deque<FormulaAPIInfo>& Records() {
  // Built on first use, so a static initialiser in another file can register before this file's
  // own initialisers have run.
  static std::deque<FormulaAPIInfo> records;
  return records;
}

}  // namespace

bool FinishRecord(FormulaAPIInfo& record, const char* description, uint32_t flags, int32_t result_kind,
                  std::initializer_list<ParamText> params,
                  std::initializer_list<DependencyText> dependencies) {
  record.description = description;
  record.flags = flags;
  record.result_type = result_kind;
  for (const ParamText& param : params)
    record.params.push_back({param.name, param.type, param.description});
  for (const DependencyText& dependency : dependencies)
    record.dependencies.push_back({dependency.group, dependency.field});
  // A routine that set either count beforehand keeps both as they are.
  if (record.min_args == -1 && record.max_args == -1) {
    record.min_args = static_cast<int32_t>(record.params.size());
    record.max_args = record.min_args;
  }
  return FormulaManager::GetInstance()->RegInfo(record);
}

void AppendPrototype(std::string& out, const char* result, const std::string& name, const char* types) {
  out += result;
  out += " ";
  out += name;
  out += "(";
  out += types;
  out += ");";
}

void RegisterFamily(const BuiltinEntry* entries, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    FormulaAPIInfo& record = Records().emplace_back();
    record.name = entries[i].name;
    record.library = "qor_formula";
    record.min_args = -1;
    record.max_args = -1;
    record.prototype_writer = entries[i].writer;
    entries[i].registration(record);
  }
}

bool WrittenSlots(const MemBlock* result, int current, int& from, int& to) {
  if (!result || current < -1 || current >= MemBlockSize(result)) return false;
  if (current == -1) {
    from = 0;
    to = MemBlockSize(result);
  } else {
    from = result->count == -1 ? 0 : current;
    to = from + 1;
  }
  return true;
}

int32_t LookbackNeed(const MemBlock* period) {
  if (!period) return 0;
  int32_t need = 0;
  const int size = MemBlockSize(period);
  for (int i = 0; i < size; ++i) {
    const double value = GetMemValue(period, i);
    // The negated comparison also catches NaN, and it must precede the cast, which is undefined
    // for values out of range.
    if (!IsValidValue(period, i) || !(std::fabs(value) < 2147483647.0)) return INT32_MAX;
    const int32_t n = static_cast<int32_t>(value);
    // Tested after truncation, so 0.5 also asks for the whole history; slots 5, 12.9 and -3 give
    // 12.
    if (n == 0) return INT32_MAX;
    if (n > need) need = n;
  }
  return need;
}

void DeclareLookback(Environment* env, const MemBlock* period) {
  if (env) env->SetDpOffset(LookbackNeed(period), true);
}

}  // namespace qor_formula
