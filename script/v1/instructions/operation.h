// The arithmetic and comparison instructions of the first script language:
// the destination slot is the left operand and receives the result.
//   ArithIR<unsigned, Op>(destination, source)  SP(d) = SP(d) Op SP(s)
//   ArithIR<Value, Op>(constant)                SP(0) = SP(0) Op constant
//   LogicIR<unsigned, Op>(destination, source)  SP(d) = 1 or 0 of SP(d) Op SP(s)
//   LogicIR<Value, Op>(constant)                SP(0) = 1 or 0 of SP(0) Op constant
// Op is Operator::Add, Sub, Mul or Div for ArithIR (Value::Calculate) and
// Great, Less, GreatEqul, LessEqul, Equl, NotEqul, And or Or for LogicIR
// (Value::Compare). A constant is frozen when the instruction is made, so
// the threads that share it never write into it.
#pragma once

#include <cstdint>
#include <utility>

#include "script/v1/code/ir.h"
#include "script/v1/runtime/runtime.h"
#include "script/v1/value/value.h"

namespace qor_script_v1 {

template <class Operand, class Op>
class ArithIR;

template <class Op>
class ArithIR<unsigned, Op> : public IR {
 public:
  ArithIR(int32_t line, unsigned destination, unsigned source)
      : IR(line), destination_(destination), source_(source) {}
  void Execute(Runtime& runtime) const override {
    runtime.SP(destination_).template Calculate<Op>(runtime.SP(source_));
  }

 private:
  unsigned destination_;
  unsigned source_;
};

template <class Op>
class ArithIR<Value, Op> : public IR {
 public:
  ArithIR(int32_t line, Value constant) : IR(line), constant_(std::move(constant)) { constant_.Freeze(); }
  void Execute(Runtime& runtime) const override {
    runtime.SP(destination_).template Calculate<Op>(constant_);
  }

 private:
  unsigned destination_ = 0;
  Value constant_;
};

template <class Operand, class Op>
class LogicIR;

template <class Op>
class LogicIR<unsigned, Op> : public IR {
 public:
  LogicIR(int32_t line, unsigned destination, unsigned source)
      : IR(line), destination_(destination), source_(source) {}
  void Execute(Runtime& runtime) const override {
    runtime.SP(destination_).template Compare<Op>(runtime.SP(source_));
  }

 private:
  unsigned destination_;
  unsigned source_;
};

template <class Op>
class LogicIR<Value, Op> : public IR {
 public:
  LogicIR(int32_t line, Value constant) : IR(line), constant_(std::move(constant)) { constant_.Freeze(); }
  void Execute(Runtime& runtime) const override {
    runtime.SP(destination_).template Compare<Op>(constant_);
  }

 private:
  unsigned destination_ = 0;
  Value constant_;
};

}  // namespace qor_script_v1
