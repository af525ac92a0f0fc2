// The instructions that move Values on the stack of a run of the first
// script language, each a template over its operand: unsigned (a slot, a
// distance from the top when the instruction starts) or Value (a constant
// the instruction owns).
//   Move<unsigned>(destination, source)         SP(d) = SP(s)
//   Move<Value>(destination, constant)          SP(d) = constant
//   Push<unsigned>(source)                      pushes a copy of SP(s)
//   Push<Value>(constant)                       pushes a copy of the constant
//   SetSubMatrix<unsigned>(source, destination, column slot)
//   SetSubMatrix<Value>(source, destination, column constant)
//                                               SP(d) = column Int() of SP(s)
// Pushes are held to the stack limit. Move and Push only copy their
// constants; SetSubMatrix<Value> reads its column in place, so its constant
// is frozen when the instruction is made (shared by every thread that runs
// the Code).
#pragma once

#include <cstdint>
#include <utility>

#include "qor_script_export.h"
#include "script/v1/code/ir.h"
#include "script/v1/runtime/runtime.h"
#include "script/v1/value/value.h"

namespace qor_script_v1 {

template <class Operand>
class Move;

template <>
class QOR_SCRIPT_API Move<unsigned> : public IR {
 public:
  Move(int32_t line, unsigned destination, unsigned source)
      : IR(line), destination_(destination), source_(source) {}
  void Execute(Runtime& runtime) const override { runtime.SP(destination_) = runtime.SP(source_); }

 private:
  unsigned destination_;
  unsigned source_;
};

template <>
class QOR_SCRIPT_API Move<Value> : public IR {
 public:
  Move(int32_t line, unsigned destination, Value constant)
      : IR(line), destination_(destination), constant_(std::move(constant)) {}
  void Execute(Runtime& runtime) const override { runtime.SP(destination_) = constant_; }

 private:
  unsigned destination_;
  Value constant_;
};

template <class Operand>
class Push;

template <>
class QOR_SCRIPT_API Push<unsigned> : public IR {
 public:
  Push(int32_t line, unsigned source) : IR(line), source_(source) {}
  // The deque keeps SP(source) where it is while the copy is pushed.
  void Execute(Runtime& runtime) const override { runtime.Push(runtime.SP(source_)); }

 private:
  unsigned source_;
};

template <>
class QOR_SCRIPT_API Push<Value> : public IR {
 public:
  Push(int32_t line, Value constant) : IR(line), constant_(std::move(constant)) {}
  void Execute(Runtime& runtime) const override { runtime.Push(constant_); }

 private:
  Value constant_;
};

template <class Operand>
class SetSubMatrix;

template <>
class QOR_SCRIPT_API SetSubMatrix<unsigned> : public IR {
 public:
  SetSubMatrix(int32_t line, unsigned source, unsigned destination, unsigned column)
      : IR(line), source_(source), destination_(destination), column_(column) {}
  void Execute(Runtime& runtime) const override {
    const int32_t column = runtime.SP(column_).Int();
    runtime.SP(destination_).CreateSubMatrix(runtime.SP(source_), static_cast<unsigned>(column));
  }

 private:
  unsigned source_;
  unsigned destination_;
  unsigned column_;
};

template <>
class QOR_SCRIPT_API SetSubMatrix<Value> : public IR {
 public:
  SetSubMatrix(int32_t line, unsigned source, unsigned destination, Value column)
      : IR(line), source_(source), destination_(destination), column_(std::move(column)) {
    column_.Freeze();
  }
  void Execute(Runtime& runtime) const override {
    runtime.SP(destination_).CreateSubMatrix(runtime.SP(source_), static_cast<unsigned>(column_.Int()));
  }

 private:
  unsigned source_;
  unsigned destination_;
  Value column_;
};

}  // namespace qor_script_v1
