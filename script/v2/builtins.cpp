/*
 * Binds built-in names to native functions through one constant table. FindBuiltin turns a name
 * into a table index and BuiltinAt turns that index back into the entry, whose argc is what the
 * checker compares calls with. The functions read their arguments by position without counting
 * them, so they rely on that check having passed. Results come back as new Values, and arguments
 * that can't be used end in an exception.
 */
#include <cstring>

#include "core/value/matrix.h"
#include "platform/text/dbcs.h"
#include "script/v2/builtins_internal.h"
#include "script/v2/runtime_errors.h"

namespace qor_script_v2 {

namespace {

using qor_value::Value;

const qor_value::Matrix& MatrixOf(const Value& v, const char* function) {
  if (!v.IsMatrix()) throw APIRuntimeError(std::string(function) + "的参数应为矩阵");
  return v.Matrix();
}

Value Print(const BuiltinContext& context, Value* args) {
  context.client->Print(context.task_id, args[0].Str());
  return Value();
}

Value Rows(const BuiltinContext&, Value* args) {
  return Value(static_cast<int64_t>(MatrixOf(args[0], "Rows").RowNum()));
}

Value Cols(const BuiltinContext&, Value* args) {
  return Value(static_cast<int64_t>(MatrixOf(args[0], "Cols").ColumnNum()));
}

Value MakeMatrix(const BuiltinContext& context, Value* args) {
  const int64_t rows = args[0].Int();
  const int64_t cols = args[1].Int();
  if (rows < 0 || cols < 0) throw APIRuntimeError("Matrix的行数和列数不能为负");
  const auto cap = static_cast<int64_t>(kMaxMatrixCells);
  // Each side is bounded before multiplying, so the product stays within 2^40 and can't overflow.
  // 2048 by 512 is exactly 1048576 cells and passes; 2048 by 513 throws.
  if (rows > cap || cols > cap || rows * cols > cap) throw APIRuntimeError("Matrix的单元太多");
  *context.cells_made += static_cast<uint64_t>(rows * cols);
  // The run's total is checked before the matrix is made. Four calls of 1048576 cells just reach
  // the limit, and a fifth of even one cell throws.
  if (*context.cells_made > kMaxRunMatrixCells) throw APIRuntimeError("本次运行的矩阵单元太多");
  Value v;
  v.ToMatrix(static_cast<uint32_t>(rows), static_cast<uint32_t>(cols));
  return v;
}

Value IsNull(const BuiltinContext&, Value* args) { return Value(args[0].IsNull() ? 1 : 0); }

Value Int(const BuiltinContext&, Value* args) { return Value(args[0].Int()); }

Value Float(const BuiltinContext&, Value* args) { return Value(args[0].Float()); }

Value Str(const BuiltinContext&, Value* args) { return Value(std::string(args[0].Str())); }

Value Len(const BuiltinContext&, Value* args) {
  return Value(static_cast<int64_t>(qor_platform::GbkLength(args[0].Str())));
}

Value Time(const BuiltinContext&, Value* args) {
  if (args[0].IsQorTimeT()) return Value(qor_time_t(args[0].QorTimeT()));
  Value v(std::string(args[0].Str()));
  v.QorTimeT();  // converts in place, or throws
  return v;
}

// A sign, digits, and at most one point with digits after it.
bool IsDecimalText(const char* s) {
  if (*s == '-' || *s == '+') ++s;
  bool digits = false;
  while (*s >= '0' && *s <= '9') {
    ++s;
    digits = true;
  }
  if (*s == '.') {
    ++s;
    bool fraction = false;
    while (*s >= '0' && *s <= '9') {
      ++s;
      fraction = true;
    }
    if (!fraction) return false;
  }
  // ".5" gets here with digits still false, and "1.2.3" stops at its second point, so both are
  // refused.
  return digits && *s == '\0';
}

Value Price(const BuiltinContext&, Value* args) {
  if (args[0].IsPFloat()) return Value(PFloat(args[0].Pfloat()));
  Value v(std::string(args[0].Str()));
  // Checked first, so the conversion below only sees plain decimal text.
  if (!IsDecimalText(v.Str())) throw APIRuntimeError(std::string("Price的参数不是数值：") + v.Str());
  v.Pfloat();  // converts in place
  return v;
}

// An entry's position is its index. One with more than two arguments needs kMaxBuiltinArguments
// raised too.
constexpr Builtin kBuiltins[] = {
    {"Print", 1, &Print},   {"Rows", 1, &Rows}, {"Cols", 1, &Cols},   {"Matrix", 2, &MakeMatrix},
    {"IsNull", 1, &IsNull}, {"Int", 1, &Int},   {"Float", 1, &Float}, {"Str", 1, &Str},
    {"Len", 1, &Len},       {"Time", 1, &Time}, {"Price", 1, &Price},
};

}  // namespace

int32_t FindBuiltin(const std::string& name) {
  for (int32_t i = 0; i < BuiltinCount(); ++i)
    if (name == kBuiltins[i].name) return i;
  return -1;
}

// The index isn't checked: rule out FindBuiltin's -1 first.
const Builtin& BuiltinAt(int32_t index) { return kBuiltins[index]; }

int32_t BuiltinCount() { return static_cast<int32_t>(sizeof kBuiltins / sizeof kBuiltins[0]); }

}  // namespace qor_script_v2
