#include "formula/builtins/builtin_frame.h"

#include <deque>

namespace qor_formula {

namespace {

// The records live as long as the library; a deque keeps their addresses.
std::deque<FormulaAPIInfo>& Records() {
  static std::deque<FormulaAPIInfo> records;
  return records;
}

}  // namespace

bool FinishRecord(FormulaAPIInfo& record, const char* description, uint32_t flags, int32_t result_kind,
                  std::initializer_list<exprfront::APIParam> params,
                  std::initializer_list<exprfront::APIDependency> dependencies) {
  record.description = description;
  record.flags = flags;
  record.result_type = result_kind;
  for (const exprfront::APIParam& param : params) record.params.push_back(param);
  for (const exprfront::APIDependency& dependency : dependencies)
    record.dependencies.push_back(dependency);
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

}  // namespace qor_formula
