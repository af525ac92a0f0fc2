/*
 * Generates the instruction list of a checked tree for a run that works on a stack of values.
 * Prologue makes room for the locals above the arguments, WalkTree then drives the visitors, and
 * Epilogue removes the locals. Operands are named by their distance from the top, 0 being the top,
 * so depth_ must follow each emitted push and pop, or later slots name the wrong values. An
 * expression leaves one value on top. A jump's target is the number of the instruction before the
 * one to go on with.
 */
#include "script/v1/compile/ir_builder_internal.h"

#include "core/value/value.h"
#include "script/v1/instructions/control.h"
#include "script/v1/instructions/data.h"
#include "script/v1/instructions/operation.h"
#include "script/v1/value/text_convert.h"

namespace qor_script_v1 {

namespace {

template <template <class, class> class Instruction, class Operand, class... Args>
std::shared_ptr<IR> MakeArith(int32_t code, Args&&... args) {
  switch (code) {
    case Arithmetic::kSub:
      return std::make_shared<Instruction<Operand, Operator::Sub>>(std::forward<Args>(args)...);
    case Arithmetic::kMul:
      return std::make_shared<Instruction<Operand, Operator::Mul>>(std::forward<Args>(args)...);
    case Arithmetic::kDiv:
      return std::make_shared<Instruction<Operand, Operator::Div>>(std::forward<Args>(args)...);
    // Addition ends here, as does a code without a case of its own.
    default: return std::make_shared<Instruction<Operand, Operator::Add>>(std::forward<Args>(args)...);
  }
}

template <template <class, class> class Instruction, class Operand, class... Args>
std::shared_ptr<IR> MakeLogic(int32_t code, Args&&... args) {
  switch (code) {
    case Logic::kGreat:
      return std::make_shared<Instruction<Operand, Operator::Great>>(std::forward<Args>(args)...);
    case Logic::kLess:
      return std::make_shared<Instruction<Operand, Operator::Less>>(std::forward<Args>(args)...);
    case Logic::kGreatEqul:
      return std::make_shared<Instruction<Operand, Operator::GreatEqul>>(std::forward<Args>(args)...);
    case Logic::kLessEqul:
      return std::make_shared<Instruction<Operand, Operator::LessEqul>>(std::forward<Args>(args)...);
    case Logic::kNotEqul:
      return std::make_shared<Instruction<Operand, Operator::NotEqul>>(std::forward<Args>(args)...);
    case Logic::kAnd:
      return std::make_shared<Instruction<Operand, Operator::And>>(std::forward<Args>(args)...);
    case Logic::kOr:
      return std::make_shared<Instruction<Operand, Operator::Or>>(std::forward<Args>(args)...);
    // Equality has no case above and ends here.
    default: return std::make_shared<Instruction<Operand, Operator::Equl>>(std::forward<Args>(args)...);
  }
}

}  // namespace

template <class Instruction, class... Args>
unsigned IRBuilder::Emit(Args&&... args) {
  list_->push_back(std::make_shared<Instruction>(CurrentLine(), std::forward<Args>(args)...));
  return Last();
}

void IRBuilder::EmitPush(const Value& constant) {
  Emit<Push<Value>>(constant);
  ++depth_;
}

void IRBuilder::EmitPushSlot(unsigned source) {
  Emit<Push<unsigned>>(source);
  ++depth_;
}

void IRBuilder::EmitPop() {
  Emit<Pop>();
  --depth_;
}

// Undoes the push of an operand that its user can take in directly. The last instruction must be
// that push, and slots have to be computed after this call, since it moves each of them by one.
void IRBuilder::TakeBack() {
  list_->pop_back();
  --depth_;
}

// The cast is unchecked, so the number must be one that Emit returned for a Jump or JumpZero.
void IRBuilder::SetTarget(unsigned jump, unsigned target) {
  static_cast<Jump&>(*(*list_)[jump]).SetTarget(target);
}

// Index 0 is the first argument, at the bottom. With 2 arguments and depth_ 3, index 0 gives 2 + 3
// - 0 - 1 = 4, and index 4 gives 0, the top.
unsigned IRBuilder::Slot(int index) const {
  return static_cast<unsigned>(static_cast<int>(symbols_.ArgumentCount()) + depth_ - index - 1);
}

unsigned IRBuilder::SlotOf(const Value& name) const {
  return Slot(symbols_.FindVariable(name.StrView()));
}

void IRBuilder::Prologue() {
  for (size_t i = 0; i < symbols_.LocalCount(); ++i) EmitPush(Value());
}

void IRBuilder::Epilogue() {
  for (size_t i = 0; i < symbols_.LocalCount(); ++i) EmitPop();
}

void IRBuilder::VisitExp(Exp& node) {
  switch (node.kind) {
    case Exp::kConstant: EmitPush(node.value); break;
    case Exp::kVariable: EmitPushSlot(SlotOf(node.value)); break;
    case Exp::kNull: EmitPush(Value()); break;
    default: break;
  }
}

// Assigns the value just generated to a variable and takes it off the stack. A constant or
// variable needs no temporary: its push is withdrawn and one Move does the work, so a = 5 becomes
// a single instruction and a = a none.
void IRBuilder::Store(int index, Exp& value) {
  switch (value.kind) {
    case Exp::kCompound: {
      // Computed while the value is still on the stack, because the Move is performed before the
      // pop.
      const unsigned destination = Slot(index);
      if (destination != 0) Emit<Move<unsigned>>(destination, 0u);
      EmitPop();
      break;
    }
    case Exp::kConstant:
      TakeBack();
      Emit<Move<Value>>(Slot(index), value.value);
      break;
    case Exp::kVariable: {
      TakeBack();
      const unsigned destination = Slot(index);
      const unsigned source = SlotOf(value.value);
      if (destination != source) Emit<Move<unsigned>>(destination, source);
      break;
    }
    case Exp::kNull:
      TakeBack();
      Emit<Move<Value>>(Slot(index), Value());
      break;
    default: break;
  }
}

// The result overwrites the left operand on the stack, so a simple right operand can go into the
// instruction itself. For a - b with locals a and b and no arguments, pushing a makes depth_ 3;
// b's push is withdrawn, b is slot 3 - 1 - 1 = 1, and Sub works on slots 0 and 1.
void IRBuilder::Operation(BinaryExp& node, bool logic) {
  const int32_t line = CurrentLine();
  Exp& right = *node.right;
  std::shared_ptr<IR> made;
  switch (right.kind) {
    case Exp::kCompound:
      // The result lands in slot 1, where the left operand was, so popping the right one leaves it
      // on top.
      made = logic ? MakeLogic<LogicIR, unsigned>(node.code, line, 1u, 0u)
                   : MakeArith<ArithIR, unsigned>(node.code, line, 1u, 0u);
      list_->push_back(made);
      EmitPop();
      return;
    case Exp::kConstant:
    case Exp::kNull: {
      // A null operand folds like a constant, so the stack keeps one value.
      const Value constant = right.kind == Exp::kConstant ? right.value : Value();
      TakeBack();
      made = logic ? MakeLogic<LogicIR, Value>(node.code, line, constant)
                   : MakeArith<ArithIR, Value>(node.code, line, constant);
      break;
    }
    case Exp::kVariable: {
      TakeBack();
      const unsigned source = SlotOf(right.value);
      made = logic ? MakeLogic<LogicIR, unsigned>(node.code, line, 0u, source)
                   : MakeArith<ArithIR, unsigned>(node.code, line, 0u, source);
      break;
    }
    default: return;
  }
  list_->push_back(made);
}

void IRBuilder::VisitArithmetic(Arithmetic& node) { Operation(node, false); }
void IRBuilder::VisitLogic(Logic& node) { Operation(node, true); }

void IRBuilder::VisitEvaluate(Evaluate& node) { Store(symbols_.FindVariable(node.name), *node.value); }

uint32_t IRBuilder::Rebind(FunctionCall& call, uint32_t kinds) {
  uint32_t handle = ObjectPool::kNoHandle;
  const std::u16string* domain = call.domain.empty() ? nullptr : &call.domain;
  // An answer of 0 becomes kNoHandle, which has no kind bit and so names neither a built-in nor an
  // indicator.
  if (symbols_.Bind(call.name, kinds, &handle, domain) == 0) return ObjectPool::kNoHandle;
  return handle;
}

void IRBuilder::VisitFunctionCall(FunctionCall& node) {
  const uint32_t handle = Rebind(node, SymbolTable::kBuiltins);
  const API* api = symbols_.GetAPI(handle);
  if (!api) return;
  const int outputs = api->OutputNum();
  // The first visit comes before the arguments are pushed, so the outputs get their slots beneath
  // them.
  if (node.visit_number == 0) {
    for (int i = 0; i < outputs; ++i) EmitPush(Value());
    return;
  }
  const unsigned arguments = static_cast<unsigned>(node.arguments->positional.size());
  Emit<CallAPI>(handle, arguments);
  // A call used as a statement keeps no result: with 2 arguments and 1 output, three pops restore
  // the depth.
  for (unsigned i = 0; i < arguments + static_cast<unsigned>(outputs); ++i) EmitPop();
}

void IRBuilder::VisitBracketExp(BracketExp& node) {
  FunctionCall& call = node.call;
  const uint32_t handle = Rebind(call, SymbolTable::kBuiltins | SymbolTable::kIndicators);
  const unsigned arguments = static_cast<unsigned>(call.arguments->positional.size());
  const std::u16string output =
      node.value.IsNull() ? std::u16string() : std::u16string(node.value.StrView());
  if (const API* api = symbols_.GetAPI(handle)) {
    const unsigned outputs = static_cast<unsigned>(api->OutputNum());
    if (node.visit_number == 0) {
      for (unsigned i = 0; i < outputs; ++i) EmitPush(Value());
      return;
    }
    Emit<CallAPI>(handle, arguments);
    // Without an output name, or with one that matches none, the first output is taken.
    unsigned k = 0;
    for (unsigned i = 0; i < outputs && !output.empty(); ++i) {
      if (api->OutputInfo()[i].name == output) k = i;
    }
    // The slot of the first output, which was pushed first and lies deepest. With 2 arguments and
    // 3 outputs it is 4; the third output is in slot 2, so Move copies slot 2 to 4 and four pops
    // leave just that value. This relies on at least one output.
    const unsigned deepest = arguments + outputs - 1;
    if (k != 0) Emit<Move<unsigned>>(deepest, deepest - k);
    for (unsigned i = 0; i < deepest; ++i) EmitPop();
    return;
  }
  qor_value::IIndicator* indicator = symbols_.GetIndicator(handle);
  if (!indicator) return;
  if (node.visit_number == 0) {
    EmitPush(Value());
    return;
  }
  // The line is selected on the indicator object while compiling; no instruction carries it.
  const int line = output.empty() ? 0 : indicator->FindLine(UtfToAnsi(output));
  indicator->SelectLine(line);
  // The result goes into the null pushed on the first visit, which lies right under the arguments
  // and so has their count as its slot.
  Emit<BuildIndi>(handle, arguments, arguments);
  for (unsigned i = 0; i < arguments; ++i) EmitPop();
}

// The first visit reserves the result's slot and the column is generated above it. A constant or
// variable column is folded, which leaves the result in slot 0; a compound one stays in slot 0
// with the result in slot 1 until the pop.
void IRBuilder::VisitSubmatrix(Submatrix& node) {
  if (node.visit_number == 0) {
    EmitPush(Value());
    return;
  }
  Exp& column = *node.column;
  switch (column.kind) {
    case Exp::kConstant:
    case Exp::kNull: {
      const Value constant = column.kind == Exp::kConstant ? column.value : Value();
      TakeBack();
      Emit<SetSubMatrix<Value>>(SlotOf(node.value), 0u, constant);
      break;
    }
    case Exp::kVariable: {
      TakeBack();
      Emit<SetSubMatrix<unsigned>>(SlotOf(node.value), 0u, SlotOf(column.value));
      break;
    }
    case Exp::kCompound:
      Emit<SetSubMatrix<unsigned>>(SlotOf(node.value), 1u, 0u);
      EmitPop();
      break;
    default: break;
  }
}

// The condition stays on the stack through both branches and is popped once where they meet. Say
// JumpZero is 4, the first branch 5 and 6, Jump 7 and the second branch 8 and 9: target 7 makes a
// zero condition go on at 8, and target 9 takes Jump to the pop at 10. With an empty second branch
// Jump targets itself and simply goes on.
void IRBuilder::VisitSelection(Selection& node) {
  switch (node.visit_number) {
    case 0: node.scratch[0] = static_cast<int32_t>(Emit<JumpZero>(0u, 0u)); break;
    case 1:
      node.scratch[1] = static_cast<int32_t>(Emit<Jump>(0u));
      SetTarget(static_cast<unsigned>(node.scratch[0]), static_cast<unsigned>(node.scratch[1]));
      break;
    default:
      SetTarget(static_cast<unsigned>(node.scratch[1]), Last());
      EmitPop();
      break;
  }
}

void IRBuilder::VisitFor(ForStatement& node) {
  const int variable = symbols_.FindVariable(node.variable);
  switch (node.visit_number) {
    case 0: Store(variable, *node.start); break;
    case 1:
      // The end and the step were evaluated once and stay on the stack. This push puts them in
      // slots 2 and 1, and the comparison then overwrites slot 0 with its result.
      EmitPushSlot(Slot(variable));
      // Later rounds must skip the push: if it is number 12, the back jump with target 12 goes on
      // at the comparison, 13. Repeating the push would grow the stack each round.
      node.loop_head = static_cast<int32_t>(Last());
      list_->push_back(MakeLogic<LogicIR, unsigned>(Logic::kLessEqul, CurrentLine(), 0u, 2u));
      node.scratch[0] = static_cast<int32_t>(Emit<JumpZero>(0u, 0u));
      break;
    default: {
      list_->push_back(MakeArith<ArithIR, unsigned>(Arithmetic::kAdd, CurrentLine(), Slot(variable), 1u));
      // Puts the variable's new value over the old test result, which does for later rounds what
      // the skipped push did for the first.
      Emit<Move<unsigned>>(0u, Slot(variable));
      const unsigned back = Emit<Jump>(static_cast<unsigned>(node.loop_head));
      SetTarget(static_cast<unsigned>(node.scratch[0]), back);
      // The loop's exit lands here, behind the back jump, and takes off the test result, the step
      // and the end.
      for (int i = 0; i < 3; ++i) EmitPop();
      break;
    }
  }
}

}  // namespace qor_script_v1
