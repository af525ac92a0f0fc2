// qor_script_v1::Sematic, the semantic check of a parsed script of the first
// language: binds every called name (0x2101 undefined, 0x2109 both a
// built-in and an indicator), checks argument lists (0x2104, 0x2105, 0x2108,
// 0x210D) and outputs (0x2102, 0x2103), makes a bare identifier a variable
// or a text constant, declares the variables of assignments and for loops
// (0x210A when the name is an indicator), checks sub-matrix names (0x2303)
// and registers the script's indicator definitions (0x1201 when the factory
// refuses one or there is no factory; 0x2107 and 0x210C are warnings: the
// first definition keeps the name). Each problem is one report at the
// node's line; the walk goes on, and Errors() counts them.
#pragma once

#include "script/v1/compile/symbol_table_internal.h"
#include "script/v1/syntax/parse_tree_internal.h"

namespace qor_script {
class IClient;
class IIndicatorFactory;
}  // namespace qor_script

namespace qor_script_v1 {

class Sematic : public TreeVisitor {
 public:
  Sematic(SymbolTable& symbols, qor_script::IClient* client, unsigned task_id,
          qor_script::IIndicatorFactory* factory)
      : symbols_(symbols), client_(client), task_id_(task_id), factory_(factory) {}

  int Errors() const { return errors_; }

  void VisitFor(ForStatement& node) override;
  void VisitIndicator(CustomIndicator& node) override;
  void VisitSelection(Selection&) override {}
  void VisitBracketExp(BracketExp& node) override;
  void VisitFunctionCall(FunctionCall& node) override;
  void VisitEvaluate(Evaluate& node) override;
  void VisitSubmatrix(Submatrix& node) override;
  void VisitLogic(Logic&) override {}
  void VisitArithmetic(Arithmetic&) override {}
  void VisitExp(Exp& node) override;

 private:
  // Reports code with the texts (UTF-16, null-terminated); counts it when
  // counted.
  void Report(uint16_t code, const std::u16string& a, const std::u16string& b = {}, bool counted = true);
  bool CheckArguments(uint32_t handle, FunctionCall& call);
  bool CheckOutput(const Value& output, uint32_t handle, const std::u16string& display);
  void CheckAssigned(const std::u16string& name);

  SymbolTable& symbols_;
  int errors_ = 0;
  qor_script::IClient* client_;
  unsigned task_id_;
  qor_script::IIndicatorFactory* factory_;
};

}  // namespace qor_script_v1
