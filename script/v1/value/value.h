// qor_script_v1::Value, every datum of a script of the first language: the
// constants of its instructions, the slots of the runtime's value stack, the
// arguments and results of built-ins and the cells of matrices.
//
// Kinds (ValueType): 0 null; 1 int, 32-bit signed (also the result of a
// comparison); 2 float, 32-bit; 3 string, the text is the value; 4
// indicator, a borrowed qor_value::IIndicator (the compiled code's object
// pool or the run owns it); 5 matrix, an owned MatrixRW (matrix.h), whose
// lines copies share.
//
// Beside every number a Value keeps its text: TextKind says whether the
// text renders the payload (kInt: the int in decimal, "%I64d"; kFloat: the
// float widened to double in C's "%g" form) or not (kNone, always for the
// other kinds). The number queries convert a string in place: a text that
// parses as an int (as a float) makes the Value that number and keeps the
// text as written, so "007" used as a number is 7 and still reads "007"
// until arithmetic replaces the payload.
//
// One-by-one rule: a matrix Value of exactly one cell stands for that cell
// (followed through nested one-cell matrices) in IsStr, IsInt, IsFloat,
// IsNull, Str, Int, Float, Bool, Hex, Indicator and in both operands of
// Calculate and Compare; IsIndicator, IsMatrix, the const Matrix() and
// CreateSubMatrix see the matrix itself.
//
// Errors: a conversion that does not apply throws EnvRuntimeError with the
// message of its target ("无法转换为int类型" ...); integer division by zero
// and INT_MIN / -1 throw it too ("除数为零", "整数除法溢出"). Integer
// arithmetic wraps as 32-bit two's complement. Nothing else throws but
// std::bad_alloc.
//
// Threads: a Value belongs to one thread at a time; even the const queries
// change it (they convert and cache in place). A Value that several threads
// read at once (an instruction's constant) must be frozen first with
// Freeze(): after it, no const operation writes into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "qor_script_export.h"
#include "script/v1/value/text.h"

namespace qor_value {
class IIndicator;
}

namespace qor_script_v1 {

class MatrixRO;
class MatrixRW;

enum class ValueType : int32_t { Null = 0, Int = 1, Float = 2, String = 3, Indicator = 4, Matrix = 5 };

enum class TextKind : int32_t { None = 0, Int = 1, Float = 2 };

// The operator tags of Value::Calculate (arithmetic) and Value::Compare (the
// comparison instructions).
struct Operator {
  struct Add {};
  struct Sub {};
  struct Mul {};
  struct Div {};
  struct Great {};
  struct Less {};
  struct GreatEqul {};
  struct LessEqul {};
  struct Equl {};
  struct NotEqul {};
  struct And {};
  struct Or {};
};

class QOR_SCRIPT_API Value {
 public:
  Value() noexcept { payload_.matrix = nullptr; }
  Value(int value) noexcept : type_(ValueType::Int) {
    payload_.matrix = nullptr;
    payload_.i = value;
  }
  Value(float value) noexcept : type_(ValueType::Float) {
    payload_.matrix = nullptr;
    payload_.f = value;
  }
  Value(const qor_value::IIndicator* indicator) noexcept : type_(ValueType::Indicator) {
    payload_.indicator = indicator;
  }
  // A string of that text (null: empty); with ValueType::Int it then
  // converts as the int queries do, with ValueType::Float as the float ones.
  // A text that does not parse stays a string; other kinds leave a string.
  Value(const char16_t* text, ValueType type = ValueType::String);
  Value(std::u16string_view text, ValueType type = ValueType::String);
  // A matrix source gives a new matrix object over the same lines.
  Value(const Value& other)
      : text_(other.text_), payload_(other.payload_), type_(other.type_), text_kind_(other.text_kind_) {
    if (type_ == ValueType::Matrix) CloneMatrix();
  }
  Value(Value&& other) noexcept;
  ~Value() {
    if (type_ == ValueType::Matrix) ReleaseOldData();
  }

  // Each releases the old content first.
  Value& operator=(const char16_t* text);
  Value& operator=(int value) noexcept;
  Value& operator=(float value) noexcept;
  Value& operator=(bool value) noexcept { return *this = static_cast<int>(value); }
  Value& operator=(const qor_value::IIndicator* indicator) noexcept;
  // A matrix source gives a new matrix object over the same lines and an
  // empty text.
  Value& operator=(const Value& other) {
    if (type_ != ValueType::Matrix && other.type_ != ValueType::Matrix) {
      // Nothing to release, so other cannot go with it.
      text_ = other.text_;
      payload_ = other.payload_;
      type_ = other.type_;
      text_kind_ = other.text_kind_;
      return *this;
    }
    return AssignMatrix(other);
  }
  Value& operator=(Value&& other) noexcept;

  ValueType Type() const { return type_; }
  TextKind GetTextKind() const { return text_kind_; }

  // Never throw.
  bool IsNull() const { return Single().type_ == ValueType::Null; }
  bool IsStr() const;
  bool IsInt() const;
  bool IsFloat() const;
  bool IsIndicator() const { return type_ == ValueType::Indicator; }
  bool IsMatrix() const { return type_ == ValueType::Matrix; }

  // Throw EnvRuntimeError when the Value cannot serve.
  const char16_t* Str() const;
  // Str() with its length.
  std::u16string_view StrView() const;
  int32_t Int() const;
  float Float() const;
  bool Bool() const { return type_ == ValueType::Int ? payload_.i != 0 : BoolSlow(); }
  uint32_t Hex() const;
  const qor_value::IIndicator* Indicator() const;
  // The matrix itself, no one-by-one rule.
  const MatrixRO& Matrix() const;
  // Makes this Value a new empty matrix (no lines, 0 declared columns) and
  // returns it, owned by this Value: the way built-ins build matrix
  // results. Beware: on a non-const Value, v.Matrix() is this one; read a
  // matrix through a const reference.
  MatrixRW* Matrix();

  // this = this Op right (Add, Sub, Mul, Div).
  template <class Op>
  void Calculate(const Value& right) {
    if (type_ == ValueType::Int && right.type_ == ValueType::Int && IntFits<Op>(right.payload_.i)) {
      SetIntResult(ApplyInt<Op>(payload_.i, right.payload_.i));
      return;
    }
    CalculateSlow<Op>(right);
  }
  // this = the int 1 or 0 of this Op right (Great ... Or), by the int, then
  // float (tolerance 1e-6), then text rules of the comparison instructions.
  template <class Op>
  void Compare(const Value& right) {
    if (type_ == ValueType::Int && right.type_ == ValueType::Int) {
      SetIntResult(CompareInt<Op>(payload_.i, right.payload_.i));
      return;
    }
    CompareSlow<Op>(right);
  }

  // Makes this Value a one-column view of source's matrix at column. source
  // must be a matrix and column below its ColumnNum(); otherwise this Value
  // is left null and the error thrown. source may be this Value.
  void CreateSubMatrix(const Value& source, unsigned column);

  // Converts a string that parses as an int or a float and caches a number's
  // text, so that no later const operation writes into this Value: for the
  // constants that instructions share between threads.
  void Freeze();

 private:
  void CloneMatrix();
  Value& AssignMatrix(const Value& other);
  bool BoolSlow() const;
  template <class Op>
  static bool IntFits(int32_t b) {
    (void)b;
    if constexpr (std::is_same_v<Op, Operator::Div>) return b > 0;
    return true;
  }
  template <class Op>
  static int32_t ApplyInt(int32_t a, int32_t b);
  template <class Op>
  void CalculateSlow(const Value& right);
  template <class Op>
  static int32_t CompareInt(int32_t a, int32_t b) {
    if constexpr (std::is_same_v<Op, Operator::Great>) return a > b;
    if constexpr (std::is_same_v<Op, Operator::Less>) return a < b;
    if constexpr (std::is_same_v<Op, Operator::GreatEqul>) return a >= b;
    if constexpr (std::is_same_v<Op, Operator::LessEqul>) return a <= b;
    if constexpr (std::is_same_v<Op, Operator::Equl>) return a == b;
    if constexpr (std::is_same_v<Op, Operator::NotEqul>) return a != b;
    if constexpr (std::is_same_v<Op, Operator::And>) return a != 0 && b != 0;
    if constexpr (std::is_same_v<Op, Operator::Or>) return a != 0 || b != 0;
  }
  template <class Op>
  void CompareSlow(const Value& right);

  // The Value the one-by-one rule reads: this, or the single cell.
  const Value& Single() const { return type_ == ValueType::Matrix ? SingleMatrixData() : *this; }
  // The cell a one-cell matrix stands for, followed to the end; this Value
  // when it is not such a matrix.
  const Value& SingleMatrixData() const;
  bool IsSingleMatrix() const;
  void ReleaseOldData() noexcept;
  void SetIntResult(int32_t value) noexcept {
    text_.clear();
    text_kind_ = TextKind::None;
    payload_.i = value;
  }
  // Replaces the content by an int / a float result (text kind 0).
  void StoreInt(int32_t value) noexcept;
  void StoreFloat(float value) noexcept;
  // In place; whether the Value is now that number.
  bool ToInt() const;
  bool ToFloat() const;
  // Whether the cached text matches the payload where the text kind says so.
  bool CheckStatus() const;

  mutable Text text_;
  mutable union {
    int32_t i;
    float f;
    const qor_value::IIndicator* indicator;
    MatrixRW* matrix;
  } payload_;
  mutable ValueType type_ = ValueType::Null;
  mutable TextKind text_kind_ = TextKind::None;
};

template <>
inline int32_t Value::ApplyInt<Operator::Add>(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
template <>
inline int32_t Value::ApplyInt<Operator::Sub>(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
template <>
inline int32_t Value::ApplyInt<Operator::Mul>(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// The fast path divides only by a positive int; the rest goes through the
// checks of CalculateSlow.
template <>
inline int32_t Value::ApplyInt<Operator::Div>(int32_t a, int32_t b) {
  return a / b;
}

extern template void Value::CalculateSlow<Operator::Add>(const Value&);
extern template void Value::CalculateSlow<Operator::Sub>(const Value&);
extern template void Value::CalculateSlow<Operator::Mul>(const Value&);
extern template void Value::CalculateSlow<Operator::Div>(const Value&);
extern template void Value::CompareSlow<Operator::Great>(const Value&);
extern template void Value::CompareSlow<Operator::Less>(const Value&);
extern template void Value::CompareSlow<Operator::GreatEqul>(const Value&);
extern template void Value::CompareSlow<Operator::LessEqul>(const Value&);
extern template void Value::CompareSlow<Operator::Equl>(const Value&);
extern template void Value::CompareSlow<Operator::NotEqul>(const Value&);
extern template void Value::CompareSlow<Operator::And>(const Value&);
extern template void Value::CompareSlow<Operator::Or>(const Value&);

}  // namespace qor_script_v1
