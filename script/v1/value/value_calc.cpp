// Value::Calculate and Value::Compare beyond their inline int paths.
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "script/v1/errors/runtime_errors.h"
#include "script/v1/value/value.h"

namespace qor_script_v1 {

namespace {

constexpr double kTolerance = 1e-6;

template <class Op>
float ApplyFloat(float a, float b) {
  if constexpr (std::is_same_v<Op, Operator::Add>) return a + b;
  if constexpr (std::is_same_v<Op, Operator::Sub>) return a - b;
  if constexpr (std::is_same_v<Op, Operator::Mul>) return a * b;
  if constexpr (std::is_same_v<Op, Operator::Div>) return a / b;
}

template <class Op>
bool CompareFloat(float a, float b) {
  const float d = a - b;
  const bool near = std::fabs(static_cast<double>(d)) <= kTolerance;
  if constexpr (std::is_same_v<Op, Operator::Great>) return a > b && !near;
  if constexpr (std::is_same_v<Op, Operator::Less>) return a < b && !near;
  if constexpr (std::is_same_v<Op, Operator::GreatEqul>) return a > b || near;
  if constexpr (std::is_same_v<Op, Operator::LessEqul>) return a < b || near;
  if constexpr (std::is_same_v<Op, Operator::Equl>) return near;
  if constexpr (std::is_same_v<Op, Operator::NotEqul>) return !near;
  if constexpr (std::is_same_v<Op, Operator::And>) {
    return std::fabs(static_cast<double>(a)) > kTolerance &&
           std::fabs(static_cast<double>(b)) > kTolerance;
  }
  if constexpr (std::is_same_v<Op, Operator::Or>) {
    return std::fabs(static_cast<double>(a)) > kTolerance ||
           std::fabs(static_cast<double>(b)) > kTolerance;
  }
}

// c: the texts' order, as code units compared unsigned.
template <class Op>
bool CompareText(int c) {
  if constexpr (std::is_same_v<Op, Operator::Great>) return c > 0;
  if constexpr (std::is_same_v<Op, Operator::Less>) return c < 0;
  if constexpr (std::is_same_v<Op, Operator::GreatEqul>) return c >= 0;
  if constexpr (std::is_same_v<Op, Operator::LessEqul>) return c <= 0;
  if constexpr (std::is_same_v<Op, Operator::Equl>) return c == 0;
  if constexpr (std::is_same_v<Op, Operator::NotEqul>) return c != 0;
  // Texts are always true for And and Or.
  if constexpr (std::is_same_v<Op, Operator::And> || std::is_same_v<Op, Operator::Or>) return true;
}

}  // namespace

// The left operand is read through the one-by-one rule, so the number
// queries convert a one-cell matrix's cell in place, as they would if it
// stood alone; the result then replaces the matrix. Every result is stored
// only once both operands are read: the right operand may be this Value,
// the left one a cell of this Value's own matrix.
template <class Op>
void Value::CalculateSlow(const Value& right) {
  const Value& l = Single();
  const Value& r = right.Single();
  if (l.IsInt() && r.IsInt()) {
    const int32_t a = l.payload_.i;
    const int32_t b = r.payload_.i;
    if constexpr (std::is_same_v<Op, Operator::Div>) {
      if (b == 0) throw EnvRuntimeError(u"除数为零");
      if (a == INT32_MIN && b == -1) throw EnvRuntimeError(u"整数除法溢出");
    }
    StoreInt(ApplyInt<Op>(a, b));
    return;
  }
  if constexpr (!std::is_same_v<Op, Operator::Add>) {
    // A null, indicator or matrix becomes 0.0; a text that does not parse
    // stays as it is, though the right operand is still read.
    if (l.type_ != ValueType::Float) l.ToFloat();
    const float b = r.Float();
    if (l.type_ == ValueType::Float) {
      StoreFloat(ApplyFloat<Op>(l.payload_.f, b));
    } else if (&l != this) {
      *this = Value(l);
    }
    return;
  } else {
    if (l.IsFloat() && r.IsFloat()) {
      if (l.type_ != ValueType::Float) l.ToFloat();
      const float a = l.payload_.f;
      StoreFloat(a + r.Float());
      return;
    }
    // Concatenation: null gives the empty text; numbers their number text.
    const std::u16string_view left_text = l.StrView();
    const std::u16string_view right_text = r.StrView();
    if (&l == this && type_ == ValueType::String) {
      text_.append(right_text);
      return;
    }
    Text joined(left_text);
    joined.append(right_text);
    ReleaseOldData();
    text_ = std::move(joined);
    type_ = ValueType::String;
  }
}

template <class Op>
void Value::CompareSlow(const Value& right) {
  const Value& l = Single();
  const Value& r = right.Single();
  bool result;
  if (l.IsInt() && r.IsInt()) {
    result = CompareInt<Op>(l.payload_.i, r.payload_.i);
  } else if (l.IsFloat() && r.IsFloat()) {
    if (l.type_ != ValueType::Float) l.ToFloat();
    const float a = l.payload_.f;
    result = CompareFloat<Op>(a, r.Float());
  } else {
    const std::u16string_view left_text = l.StrView();
    const std::u16string_view right_text = r.StrView();
    result = CompareText<Op>(left_text.compare(right_text));
  }
  StoreInt(result ? 1 : 0);
}

template void Value::CalculateSlow<Operator::Add>(const Value&);
template void Value::CalculateSlow<Operator::Sub>(const Value&);
template void Value::CalculateSlow<Operator::Mul>(const Value&);
template void Value::CalculateSlow<Operator::Div>(const Value&);
template void Value::CompareSlow<Operator::Great>(const Value&);
template void Value::CompareSlow<Operator::Less>(const Value&);
template void Value::CompareSlow<Operator::GreatEqul>(const Value&);
template void Value::CompareSlow<Operator::LessEqul>(const Value&);
template void Value::CompareSlow<Operator::Equl>(const Value&);
template void Value::CompareSlow<Operator::NotEqul>(const Value&);
template void Value::CompareSlow<Operator::And>(const Value&);
template void Value::CompareSlow<Operator::Or>(const Value&);

}  // namespace qor_script_v1
