// The instruction list the builder makes for
//   for i = 1 to <limit> do x := x + i;
// with x a variable (locals i then x, no arguments), without the epilogue's
// two pops, so that x is left at SP(0) and i at SP(1). In a script x must be
// assigned first (x := 0;), or the x read in the loop is the text "x"; the
// builder then numbers x first, and each pass is the same nine
// instructions. Shared by the tests and the benchmark.
#pragma once

#include <cstdint>

#include "script/v1/code/code.h"
#include "script/v1/instructions/control.h"
#include "script/v1/instructions/data.h"
#include "script/v1/instructions/operation.h"

namespace qor_script_v1_test {

// Instructions performed by each pass of the loop.
constexpr int64_t kSumLoopStep = 9;

inline void BuildSumLoop(qor_script_v1::Code* code, int32_t limit) {
  using namespace qor_script_v1;
  Code::IRList& list = *code->GetIRList();
  auto add = [&list](IR* instruction) {
    list.emplace_back(instruction);
    return static_cast<unsigned>(list.size() - 1);
  };
  add(new Push<Value>(1, Value()));                         // i
  add(new Push<Value>(1, Value()));                         // x
  add(new Move<Value>(1, 1, Value(1)));                     // i := 1
  add(new Push<Value>(1, Value(limit)));                    // the limit
  add(new Push<Value>(1, Value(1)));                        // the step
  const unsigned head = add(new Push<unsigned>(1, 3));      // the test: a copy of i
  add(new LogicIR<unsigned, Operator::LessEqul>(1, 0, 2));  //   i <= limit
  const unsigned exit = add(new JumpZero(1, 0, 0));
  add(new Push<unsigned>(1, 3));                       // x
  add(new ArithIR<unsigned, Operator::Add>(1, 0, 5));  //   + i
  add(new Move<unsigned>(1, 4, 0));                    // x := it
  add(new Pop(1));
  add(new ArithIR<unsigned, Operator::Add>(1, 4, 1));  // i := i + step
  add(new Move<unsigned>(1, 0, 4));                    // the test's slot
  const unsigned back = add(new Jump(1, head));
  static_cast<JumpZero&>(*list[exit]).SetTarget(back);
  add(new Pop(1));
  add(new Pop(1));
  add(new Pop(1));
}

// x after the loop: the sum wrapped to 32 bits.
inline int32_t SumLoopResult(int32_t limit) {
  const uint64_t sum = static_cast<uint64_t>(limit) * (static_cast<uint64_t>(limit) + 1) / 2;
  return static_cast<int32_t>(static_cast<uint32_t>(sum));
}

}  // namespace qor_script_v1_test
