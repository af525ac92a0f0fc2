/*
 * Applies the script's binary operators and unary minus to Values, picking a rule from the runtime
 * types of the operands. Arithmetic and Negate write the result over their first operand, while
 * Compare returns a bool. The order of the tests in Arithmetic matters: int with int must come
 * before the float rule, which would accept that pair too. Compare settles null for = and <>
 * itself and leaves the rest to Ordering, which reduces a pair to -1, 0 or 1. A pair without a
 * rule ends in a thrown RuntimeError.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include "script/v2/operators_internal.h"

namespace qor_script_v2 {

namespace {

using qor_value::Value;
using qor_value::ValueType;

[[noreturn]] void Unsupported() { throw cmd_system::RuntimeError("不支持的左右操作数类型。"); }
[[noreturn]] void DivideByZero() { throw cmd_system::RuntimeError("除数为零"); }

bool IsNumber(ValueType t) { return t == qor_value::kInt || t == qor_value::kFloat; }

// own must be the kind that Fixed stands for, since it alone picks the accessor. A text goes
// through Fixed's own constructor; any other type throws, so a plain int is refused beside a fixed
// value.
template <class Fixed>
Fixed FixedOperand(ValueType own, const Value& right) {
  const ValueType t = right.Type();
  if (t == own) return Fixed(own == qor_value::kPFloat ? right.Pfloat() : right.Vfloat());
  if (t == qor_value::kString) return Fixed(right.Str());
  Unsupported();
}

// word is the left operand in the one-word form that Fixed is built from, and the caller passes
// the returned word through the same constructor. Addition does not get here, because Arithmetic
// returns from kAdd first, so default means kDiv.
template <class Fixed>
uint64_t FixedArithmetic(Op op, uint64_t word, ValueType own, const Value& right) {
  const Fixed a(word);
  const Fixed b = FixedOperand<Fixed>(own, right);
  switch (op) {
    case Op::kSub: return (a - b).ToInt64();
    case Op::kMul: return (a * b).ToInt64();
    default:
      // Tested after conversion, so a text that converts to zero fails too.
      if (b.GetValue() == 0) DivideByZero();
      return (a / b).ToInt64();
  }
}

qor_time_t TimeOperand(const Value& right) {
  const ValueType t = right.Type();
  if (t != qor_value::kQorTime && t != qor_value::kString) Unsupported();
  return qor_time_t(right.QorTimeT());
}

// -1, 0, 1.
template <class T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareNumbers(const Value& left, const Value& right) {
  // Two ints are compared as 64-bit values; as 32-bit floats, 16777216 and 16777217 would come out
  // equal.
  if (left.Type() == qor_value::kInt && right.Type() == qor_value::kInt)
    return Order(left.Int(), right.Int());
  return Order(static_cast<double>(left.Float()), static_cast<double>(right.Float()));
}

// The order of two Values that compare; throws for those that do not.
int Ordering(const Value& left, const Value& right) {
  const ValueType a = left.Type();
  const ValueType b = right.Type();
  if (IsNumber(a) && IsNumber(b)) return CompareNumbers(left, right);
  if (a == qor_value::kString && b == qor_value::kString) {
    // Bytes decide here, so "10" sorts before "9"; the text "10" against the int 9 takes the next
    // branch and is the larger.
    const int c = std::strcmp(left.Str(), right.Str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if ((IsNumber(a) && b == qor_value::kString) || (a == qor_value::kString && IsNumber(b))) {
    return Order(static_cast<double>(left.Float()), static_cast<double>(right.Float()));
  }
  if (a == qor_value::kPFloat || b == qor_value::kPFloat) {
    // other is the partner's type, whichever side it stands on. With two PFloats it is b, which
    // passes; a number or a VFloat throws.
    const ValueType other = a == qor_value::kPFloat ? b : a;
    if (other != qor_value::kPFloat && other != qor_value::kString) Unsupported();
    const PFloat x = a == qor_value::kPFloat ? PFloat(left.Pfloat()) : PFloat(left.Str());
    const PFloat y = b == qor_value::kPFloat ? PFloat(right.Pfloat()) : PFloat(right.Str());
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  if (a == qor_value::kVFloat || b == qor_value::kVFloat) {
    const ValueType other = a == qor_value::kVFloat ? b : a;
    if (other != qor_value::kVFloat && other != qor_value::kString) Unsupported();
    const VFloat x = a == qor_value::kVFloat ? VFloat(left.Vfloat()) : VFloat(left.Str());
    const VFloat y = b == qor_value::kVFloat ? VFloat(right.Vfloat()) : VFloat(right.Str());
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  if (a == qor_value::kQorTime || b == qor_value::kQorTime) {
    const ValueType other = a == qor_value::kQorTime ? b : a;
    if (other != qor_value::kQorTime && other != qor_value::kString) Unsupported();
    return Order(qor_time_t(left.QorTimeT()), qor_time_t(right.QorTimeT()));
  }
  Unsupported();
}

}  // namespace

void Arithmetic(Op op, Value& left, const Value& right) {
  const ValueType a = left.Type();
  const ValueType b = right.Type();
  if (op == Op::kAdd) {
    // 1 + "a" counts as a join, and so does a text with a PFloat on its right, but not a PFloat on
    // the left.
    const bool joins = !(IsNumber(a) && IsNumber(b)) && a != qor_value::kPFloat &&
                       a != qor_value::kVFloat && a != qor_value::kQorTime;
    // Measured before Calculate runs, so that an oversized text is refused without being built.
    if (joins && std::strlen(left.Str()) + std::strlen(right.Str()) > kMaxTextBytes)
      throw cmd_system::RuntimeError("字符串太长");
    left.Calculate<qor_value::Operator::Add>(right);
    return;
  }
  if (a == qor_value::kInt && b == qor_value::kInt) {
    // Unsigned arithmetic wraps modulo 2^64, where signed overflow would be undefined.
    const auto x = static_cast<uint64_t>(left.Int());
    const auto y = static_cast<uint64_t>(right.Int());
    switch (op) {
      case Op::kSub: left = static_cast<int64_t>(x - y); return;
      case Op::kMul: left = static_cast<int64_t>(x * y); return;
      default: {
        const int64_t n = left.Int();
        const int64_t d = right.Int();
        // Zero must be ruled out before n / d, which truncates: -7 / 2 gives -3.
        if (d == 0) DivideByZero();
        // INT64_MIN / -1 wraps, as the other operators do.
        left = d == -1 ? static_cast<int64_t>(0 - x) : n / d;
        return;
      }
    }
  }
  const bool a_float = IsNumber(a) || a == qor_value::kString;
  const bool b_float = IsNumber(b) || b == qor_value::kString;
  // At least one side must be a number: two texts fall through to the next rule, and two ints have
  // already returned.
  if (a_float && b_float && (IsNumber(a) || IsNumber(b))) {
    const float x = left.Float();
    const float y = right.Float();
    switch (op) {
      case Op::kSub: left = x - y; return;
      case Op::kMul: left = x * y; return;
      default:
        if (y == 0) DivideByZero();
        left = x / y;
        return;
    }
  }
  if (a == qor_value::kString && b == qor_value::kString) {
    // Two texts read as numbers.
    Value x(left.Float());
    // Both sides are floats now, so this call takes the float rule and goes no deeper. left is
    // assigned only after it returns.
    Arithmetic(op, x, Value(right.Float()));
    left = x;
    return;
  }
  if (a == qor_value::kPFloat) {
    left = PFloat(FixedArithmetic<PFloat>(op, left.Pfloat(), a, right));
    return;
  }
  if (a == qor_value::kVFloat) {
    left = VFloat(FixedArithmetic<VFloat>(op, left.Vfloat(), a, right));
    return;
  }
  if (a == qor_value::kQorTime && op == Op::kSub) {
    left = qor_time_t(left.QorTimeT()) - TimeOperand(right);
    return;
  }
  Unsupported();
}

bool Compare(Op op, const Value& left, const Value& right) {
  if (op == Op::kEq || op == Op::kNe) {
    const bool left_null = left.IsNull();
    const bool right_null = right.IsNull();
    // With both null the first comparison is true, so = gives true and <> false. With one null it
    // is false: null = 5 gives false, null <> 5 true.
    if (left_null || right_null) return (left_null && right_null) == (op == Op::kEq);
    const bool equal = Ordering(left, right) == 0;
    return equal == (op == Op::kEq);
  }
  const int order = Ordering(left, right);
  switch (op) {
    case Op::kLt: return order < 0;
    case Op::kGt: return order > 0;
    case Op::kLe: return order <= 0;
    default: return order >= 0;
  }
}

void Negate(Value& value) {
  switch (value.Type()) {
    // Subtracting from zero as unsigned keeps INT64_MIN defined: it negates to itself.
    case qor_value::kInt: value = static_cast<int64_t>(0 - static_cast<uint64_t>(value.Int())); return;
    case qor_value::kFloat:
    case qor_value::kString: value = -value.Float(); return;
    case qor_value::kPFloat: value = PFloat(uint64_t{0}) - PFloat(value.Pfloat()); return;
    case qor_value::kVFloat: value = VFloat(uint64_t{0}) - VFloat(value.Vfloat()); return;
    default: Unsupported();
  }
}

}  // namespace qor_script_v2
