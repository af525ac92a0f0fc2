// The arithmetic and comparison instructions of the first script language:
// the destination slot is the left operand and receives the result.
//   ArithIR<unsigned, Op>(destination, source)  SP(d) = SP(d) Op SP(s)
//   ArithIR<Value, Op>(constant)                SP(0) = SP(0) Op constant
//   LogicIR<unsigned, Op>(destination, source)  SP(d) = 1 or 0 of SP(d) Op SP(s)
//   LogicIR<Value, Op>(constant)                SP(0) = 1 or 0 of SP(0) Op constant
// Op is Operator::Add, Sub, Mul or Div for ArithIR (Value::Calculate) and
// Great, Less, GreatEqul, LessEqul, Equl, NotEqul, And or Or for LogicIR
// (Value::Compare). A constant is frozen when the instruction is made, so
// the threads that share it never write into it. Both families are one
// BinaryIR, told apart by what it applies to the two operands.
#pragma once

#include <cstdint>
#include <utility>

#include "script/v1/code/ir.h"
#include "script/v1/runtime/runtime.h"
#include "script/v1/value/value.h"

namespace qor_script_v1 {

// What a BinaryIR does with its operands.
struct Calculating {
  template <class Op>
  static void Apply(Value& left, const Value& right) {
    left.template Calculate<Op>(right);
  }
};

struct Comparing {
  template <class Op>
  static void Apply(Value& left, const Value& right) {
    left.template Compare<Op>(right);
  }
};

template <class Apply, class Operand, class Op>
class BinaryIR;

template <class Apply, class Op>
class BinaryIR<Apply, unsigned, Op> : public IR {
 public:
  BinaryIR(int32_t line, unsigned destination, unsigned source)
      : IR(line), destination_(destination), source_(source) {}
  void Execute(Runtime& runtime) const override {
    Apply::template Apply<Op>(runtime.SP(destination_), runtime.SP(source_));
  }

 private:
  unsigned destination_;
  unsigned source_;
};

template <class Apply, class Op>
class BinaryIR<Apply, Value, Op> : public IR {
 public:
  BinaryIR(int32_t line, Value constant) : IR(line), constant_(std::move(constant)) {
    constant_.Freeze();
  }
  void Execute(Runtime& runtime) const override { Apply::template Apply<Op>(runtime.SP(0), constant_); }

 private:
  Value constant_;
};

template <class Operand, class Op>
using ArithIR = BinaryIR<Calculating, Operand, Op>;

template <class Operand, class Op>
using LogicIR = BinaryIR<Comparing, Operand, Op>;

}  // namespace qor_script_v1
