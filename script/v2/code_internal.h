// The compiled form of one module of the second script language, the
// payload of a kind-3 entry of the calculation centre's compiled-code cache:
// its functions as instruction lists for the stack runtime, the top-level
// statements as one more function, its constants, and the functions it calls
// but does not define, to be found by name when it is linked.
//
// A Module is read-only once built and may be run by several threads at
// once: the runtime copies constants out and never calls an accessor on them
// (Value's accessors change the Value).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/value/value.h"

namespace qor_script_v2 {

enum class Op : uint8_t {
  kPushConst,  // a: constant index
  kPushInt,    // a: the int itself
  kPushNull,
  kLoad,   // a: local slot
  kStore,  // a: local slot; pops
  kPop,
  kAdd,
  kSub,
  kMul,
  kDiv,
  kEq,
  kNe,
  kLt,
  kGt,
  kLe,
  kGe,
  kNeg,
  kNot,
  kJump,          // a: target, forward
  kLoop,          // a: target, backward: checks cancel and the step budget
  kJumpIfFalse,   // a: target; pops the condition
  kJumpIfTrue,    // a: target; pops the condition
  kCall,          // a: function index in the module; b: argument count
  kCallExtern,    // a: extern index; b: argument count
  kCallBuiltin,   // a: built-in index; b: argument count
  kCallObject,    // a: constant index of the method name; b: argument count
  kGetCell,       // pops column, row, matrix; pushes the cell
  kGetCellLocal,  // a: local slot of the matrix; pops column, row
  kSetCellLocal,  // a: local slot of the matrix; pops value, column, row
  kReturn,        // pops the result
  kReturnNull,
  // Fused forms of the commonest steps, with the binary operator in `sub`:
  // x op y of two locals a and b, or of local a and the int b; pushed, or
  // stored into local c, or (comparisons) a jump to c when it fails.
  kBinLocals,
  kBinLocalInt,
  kBinLocalsStore,
  kBinLocalIntStore,
  kBinLocalsJumpIfFalse,
  kBinLocalIntJumpIfFalse,
};

struct Instr {
  Op op;
  Op sub;  // the operator of a fused form
  int32_t a;
  int32_t b;
  int32_t c;
};

struct Location {
  int32_t line;
  int32_t column;
};

struct Function {
  std::string name;  // empty for the top-level statements
  int32_t params = 0;
  int32_t locals = 0;  // slots, parameters included
  int line = 0;
  int column = 0;
  std::vector<Instr> code;
  std::vector<Location> where;  // one per instruction
};

// A function the module calls but does not define, with the argument count
// of its calls and where it is first called.
struct ExternRef {
  std::string name;
  int32_t argc = 0;
  int line = 0;
  int column = 0;
};

struct Module {
  std::string name;  // the module's name or path, for messages
  std::vector<Function> functions;
  Function top;
  std::vector<qor_value::Value> constants;
  std::vector<ExternRef> externs;
  std::unordered_map<std::string, int32_t> by_name;  // function name to index

  // The function's index, or -1.
  int32_t Find(const std::string& function) const {
    auto it = by_name.find(function);
    return it == by_name.end() ? -1 : it->second;
  }
};

}  // namespace qor_script_v2
