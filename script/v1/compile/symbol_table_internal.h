// qor_script_v1::SymbolTable, the names of one compile of the first script
// language: built-ins by domain, the script's arguments and locals, and its
// indicators, each name matched without regard to the case of A to Z.
//
// Variable indices: the n argument names take 0 to n-1, the last name 0 (a
// repeated name keeps its first entry, its other position stays unnamed);
// locals take n, n+1, ... as they are first declared. A run's stack holds
// index k at position k from the bottom.
//
// Bind creates a built-in the first time a compile names it and keeps it in
// the Code's pool; indicators come from the script's own definitions or
// from the factory (asked with the name as written; none without a
// factory). Handles are the pool's; kNoHandle is no match.
//
// One compile, one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/v1/api/domain.h"
#include "script/v1/code/code.h"

namespace qor_script {
class IIndicatorFactory;
}

namespace qor_script_v1 {

// C-locale lower case of each unit: A to Z only.
std::u16string LowerName(std::u16string_view name);

class SymbolTable {
 public:
  static constexpr uint32_t kBuiltins = ObjectPool::kAPIHandle;
  static constexpr uint32_t kIndicators = ObjectPool::kIndicatorHandle;

  SymbolTable(Code* code, qor_script::IIndicatorFactory* factory) : code_(code), factory_(factory) {}

  void AddArguments(const std::vector<std::u16string>& names);
  int FindVariable(std::u16string_view name) const;
  int DeclareVariable(std::u16string_view name);
  // How many kinds matched (0, 1 or 2); *handle the last match (an
  // indicator over a built-in). domain null: none written.
  int Bind(std::u16string_view name, uint32_t kinds, uint32_t* handle, const std::u16string* domain);
  void AddIndicator(const std::shared_ptr<qor_value::IIndicator>& indicator, std::u16string_view name);

  size_t ArgumentCount() const { return argument_count_; }
  size_t LocalCount() const { return locals_.size(); }
  const API* GetAPI(uint32_t handle) const { return code_->Objects().GetAPI(handle); }
  qor_value::IIndicator* GetIndicator(uint32_t handle) const {
    return code_->Objects().GetIndicator(handle);
  }

 private:
  struct DomainEntry {
    std::shared_ptr<Domain> domain;
    std::unordered_map<std::u16string, uint32_t> builtins;
  };

  bool BindBuiltin(std::u16string_view name, const std::u16string* domain, uint32_t* handle);
  bool BindIndicator(std::u16string_view name, uint32_t* handle);

  std::unordered_map<std::u16string, DomainEntry> domains_;
  std::unordered_map<std::u16string, int> arguments_;
  std::unordered_map<std::u16string, int> locals_;
  size_t argument_count_ = 0;
  Code* code_;
  std::unordered_map<std::u16string, uint32_t> indicators_;
  qor_script::IIndicatorFactory* factory_;
};

}  // namespace qor_script_v1
