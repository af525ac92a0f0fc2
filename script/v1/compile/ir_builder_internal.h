// qor_script_v1::IRBuilder, the second walk of a compile of the first
// language: appends the instructions of a tree that passed the semantic
// check to the Code's list.
//
// Depth model: depth counts the values the code built so far leaves on the
// stack above the script's arguments (a push adds one, a Pop takes one), so
// variable index k sits at distance n + depth - k - 1 from the top (n the
// argument count). A constant, variable or null right operand (and a sub-
// matrix column or stored value of those kinds) is taken back from the list
// and folded into the instruction that uses it. Jumps are made pending and
// patched with the number of the last instruction emitted; a jump to t
// continues at t + 1.
//
// Prologue: one null per local; epilogue: one Pop per local.
#pragma once

#include <cstdint>
#include <memory>

#include "script/v1/code/code.h"
#include "script/v1/compile/symbol_table_internal.h"
#include "script/v1/syntax/parse_tree_internal.h"

namespace qor_script_v1 {

class IRBuilder : public TreeVisitor {
 public:
  IRBuilder(SymbolTable& symbols, Code::IRList* list) : symbols_(symbols), list_(list) {}

  void Prologue();
  void Epilogue();

  void VisitFor(ForStatement& node) override;
  void VisitIndicator(CustomIndicator&) override {}
  void VisitSelection(Selection& node) override;
  void VisitBracketExp(BracketExp& node) override;
  void VisitFunctionCall(FunctionCall& node) override;
  void VisitEvaluate(Evaluate& node) override;
  void VisitSubmatrix(Submatrix& node) override;
  void VisitLogic(Logic& node) override;
  void VisitArithmetic(Arithmetic& node) override;
  void VisitExp(Exp& node) override;

 private:
  template <class Instruction, class... Args>
  unsigned Emit(Args&&... args);
  void EmitPush(const Value& constant);
  void EmitPushSlot(unsigned source);
  void EmitPop();
  void TakeBack();
  unsigned Last() const { return static_cast<unsigned>(list_->size() - 1); }
  void SetTarget(unsigned jump, unsigned target);
  // The slot of a variable index, or of a variable by name.
  unsigned Slot(int index) const;
  unsigned SlotOf(const Value& name) const;
  void Store(int index, Exp& value);
  void Operation(BinaryExp& node, bool logic);
  uint32_t Rebind(FunctionCall& call, uint32_t kinds);

  SymbolTable& symbols_;
  Code::IRList* list_;
  int depth_ = 0;
};

}  // namespace qor_script_v1
