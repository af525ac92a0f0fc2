/*
 * Stores one script datum as a kind, a payload union and a text, and converts between them on
 * demand. Queries first go through Single() to reach the cell a one-cell matrix stands for, then
 * ToInt or ToFloat may turn a string into a number in place, and StrView renders a number's text
 * once and caches it. type_ decides which union member is live and whether the matrix must be
 * deleted, so the two change together. Code that replaces the content takes what it needs from the
 * source before it releases the old matrix, because the source may be a cell of it.
 */
#include "script/v1/value/value.h"

#include <cmath>
#include <utility>

#include "platform/debug/check.h"
#include "script/v1/errors/runtime_errors.h"
#include "script/v1/value/matrix.h"
#include "script/v1/value/number_text_internal.h"

namespace qor_script_v1 {

namespace {

[[noreturn]] void Refuse(const char16_t* message) { throw EnvRuntimeError(message); }

constexpr double kTolerance = 1e-6;

bool Within(double d) { return d >= -kTolerance && d <= kTolerance; }

}  // namespace

// The null test matters: a string_view built from a null pointer would be undefined.
Value::Value(const char16_t* text, ValueType type)
    : Value(text ? std::u16string_view(text) : std::u16string_view(), type) {}

Value::Value(std::u16string_view text, ValueType type) : text_(text), type_(ValueType::String) {
  payload_.matrix = nullptr;
  if (type == ValueType::Int) {
    ToInt();
  } else if (type == ValueType::Float) {
    ToFloat();
  }
}

// Until this runs, the copy constructor has left both Values pointing at one matrix; the clone
// gives each its own object to delete.
void Value::CloneMatrix() { payload_.matrix = payload_.matrix->Clone(); }

Value::Value(Value&& other) noexcept
    : text_(std::move(other.text_)),
      payload_(other.payload_),
      type_(other.type_),
      text_kind_(other.text_kind_) {
  // The source must end as a null: its destructor deletes the matrix if type_ still says Matrix.
  other.payload_.matrix = nullptr;
  other.type_ = ValueType::Null;
  other.text_kind_ = TextKind::None;
}

// Leaves a null Value. A reference into the old matrix may dangle afterwards, so callers copy or
// move out what they still need first.
void Value::ReleaseOldData() noexcept {
  if (type_ == ValueType::Matrix) delete payload_.matrix;
  payload_.matrix = nullptr;
  text_.clear();
  type_ = ValueType::Null;
  text_kind_ = TextKind::None;
}

Value& Value::operator=(const char16_t* text) {
  // The text may be this Value's own.
  Text copy(text ? std::u16string_view(text) : std::u16string_view());
  ReleaseOldData();
  text_ = std::move(copy);
  type_ = ValueType::String;
  return *this;
}

Value& Value::operator=(int value) noexcept {
  StoreInt(value);
  return *this;
}

Value& Value::operator=(float value) noexcept {
  StoreFloat(value);
  return *this;
}

Value& Value::operator=(const qor_value::IIndicator* indicator) noexcept {
  ReleaseOldData();
  type_ = ValueType::Indicator;
  payload_.indicator = indicator;
  return *this;
}

Value& Value::AssignMatrix(const Value& other) {
  if (this == &other) return *this;
  // The source may be a cell of this Value's own matrix: copy it first.
  Value copy(other);
  if (copy.type_ == ValueType::Matrix) copy.text_.clear();
  return *this = std::move(copy);
}

Value& Value::operator=(Value&& other) noexcept {
  if (this == &other) return *this;
  // Everything is taken out of other before the release below: other may be a cell of this Value's
  // matrix and be destroyed with it.
  Text text = std::move(other.text_);
  const auto payload = other.payload_;
  const ValueType type = other.type_;
  const TextKind kind = other.text_kind_;
  other.payload_.matrix = nullptr;
  other.type_ = ValueType::Null;
  other.text_kind_ = TextKind::None;
  ReleaseOldData();
  text_ = std::move(text);
  payload_ = payload;
  type_ = type;
  text_kind_ = kind;
  return *this;
}

bool Value::IsSingleMatrix() const {
  // Widened to 64 bits before multiplying, as a 32-bit product could wrap to 1: 3 lines of
  // 2863311531 columns would.
  return type_ == ValueType::Matrix &&
         static_cast<uint64_t>(payload_.matrix->LineNum()) * payload_.matrix->ColumnNum() == 1;
}

// A one-cell matrix holding a one-cell matrix holding 7 yields the 7; an empty or larger matrix
// yields itself, which the conversions then refuse by its kind.
const Value& Value::SingleMatrixData() const {
  const Value* v = this;
  while (v->IsSingleMatrix()) v = &v->payload_.matrix->Get(0, 0);
  return *v;
}

bool Value::IsStr() const {
  const ValueType t = Single().type_;
  return t == ValueType::Int || t == ValueType::Float || t == ValueType::String;
}

// After true, the single Value's payload_.i is live, which CalculateSlow and CompareSlow rely on
// when they read it directly. A float is not an int here, even 2.0.
bool Value::IsInt() const {
  const Value& v = Single();
  return v.type_ == ValueType::Int || (v.type_ == ValueType::String && v.ToInt());
}

// An int answers true but stays an int, so callers must run ToFloat before they read payload_.f.
bool Value::IsFloat() const {
  const Value& v = Single();
  return v.type_ == ValueType::Int || v.type_ == ValueType::Float ||
         (v.type_ == ValueType::String && v.ToFloat());
}

bool Value::ToInt() const {
  if (type_ == ValueType::Int) return true;
  if (type_ != ValueType::String) return false;
  int32_t value;
  // Parsed into a local, so a refused text leaves the Value an unchanged string.
  if (!ParseLong(text_.view(), &value)) return false;
  type_ = ValueType::Int;
  payload_.i = value;
  text_kind_ = TextKind::Int;
  return true;
}

bool Value::ToFloat() const {
  if (type_ == ValueType::Float) return true;
  if (type_ == ValueType::Int) {
    // Reads i before f overwrites the same storage. The text goes too: an int written "007"
    // becomes 7.0 and is rendered afresh when next asked for.
    payload_.f = static_cast<float>(payload_.i);
    type_ = ValueType::Float;
    text_.clear();
    text_kind_ = TextKind::None;
    return true;
  }
  // A string's text, or the empty text of a null, indicator or matrix.
  double value;
  if (!ParseDouble(text_.view(), &value)) return false;
  // Deleted before payload_.f is written, as the float would overwrite the only pointer to it.
  if (type_ == ValueType::Matrix) delete payload_.matrix;
  payload_.matrix = nullptr;
  payload_.f = ToFloat32(value);
  type_ = ValueType::Float;
  text_kind_ = TextKind::Float;
  return true;
}

bool Value::CheckStatus() const {
  if (type_ == ValueType::Int && text_kind_ == TextKind::Int) {
    int32_t value;
    return ParseLong(text_.view(), &value) && value == payload_.i;
  }
  if (type_ == ValueType::Float && text_kind_ == TextKind::Float) {
    // "inf" and "nan" are rendered, never read.
    if (!std::isfinite(payload_.f)) return true;
    // Within 1e-6, or within the six digits of "%g" for larger floats.
    double value;
    if (!ParseDouble(text_.view(), &value)) return false;
    const double d = value - payload_.f;
    // 1234567 renders as "1.23457e+06", 3 away from the payload; the relative bound allows about
    // 12.
    return Within(d) || std::fabs(d) <= 1e-5 * std::fabs(static_cast<double>(payload_.f));
  }
  return true;
}

// The view points into the text of the Value read and holds only until that Value changes or dies.
std::u16string_view Value::StrView() const {
  const Value& v = Single();
  switch (v.type_) {
    case ValueType::Null:
    case ValueType::String: break;
    case ValueType::Int:
      // A text kept from a parsed string already has this kind, so it is returned as written
      // rather than rendered again.
      if (v.text_kind_ != TextKind::Int) {
        FormatInt(v.payload_.i, &v.text_);
        v.text_kind_ = TextKind::Int;
      }
      break;
    case ValueType::Float:
      if (v.text_kind_ != TextKind::Float) {
        FormatFloat(v.payload_.f, &v.text_);
        v.text_kind_ = TextKind::Float;
      }
      break;
    default: Refuse(u"无法转换为string类型");
  }
  QOR_DCHECK(v.CheckStatus());
  return v.text_.view();
}

const char16_t* Value::Str() const {
  // Called for its effect: it renders the text that the next line points to, or throws.
  StrView();
  return Single().text_.c_str();
}

int32_t Value::Int() const {
  const Value& v = Single();
  switch (v.type_) {
    case ValueType::Int: return v.payload_.i;
    // Truncates without changing the kind. A string that ParseLong refuses throws instead, unless
    // an earlier float query has already made it a float.
    case ValueType::Float: return TruncateFloat(v.payload_.f);
    case ValueType::String:
      if (v.ToInt()) return v.payload_.i;
      break;
    default: break;
  }
  Refuse(u"无法转换为int类型");
}

float Value::Float() const {
  const Value& v = Single();
  switch (v.type_) {
    case ValueType::Int: return static_cast<float>(v.payload_.i);
    case ValueType::Float: return v.payload_.f;
    case ValueType::String:
      if (v.ToFloat()) return v.payload_.f;
      break;
    default: break;
  }
  Refuse(u"无法转换为float类型");
}

bool Value::BoolSlow() const {
  const Value& v = Single();
  switch (v.type_) {
    case ValueType::Null: return false;
    case ValueType::Int: return v.payload_.i != 0;
    // Magnitudes up to 1e-6 count as zero: 0.0000005 is false, 0.00001 true.
    case ValueType::Float: {
      const float d = v.payload_.f - 0.0f;
      return d < -kTolerance || d > kTolerance;
    }
    case ValueType::String: return v.text_.view() == u"0";
    default: Refuse(u"无法转换为bool类型");
  }
}

uint32_t Value::Hex() const {
  const Value& v = Single();
  // An int gives its bits, so -1 is 4294967295. A string loses a leading "0x" below: "0x1F" is
  // parsed as "1F", giving 31.
  if (v.type_ == ValueType::Int) return static_cast<uint32_t>(v.payload_.i);
  if (v.type_ == ValueType::String) {
    std::u16string_view rest = v.text_.view();
    if (!rest.empty() && rest.front() == u'0') rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == u'x') rest.remove_prefix(1);
    uint32_t value;
    if (ParseHex(rest, &value)) return value;
  }
  Refuse(u"无法转换为Hex类型");
}

const qor_value::IIndicator* Value::Indicator() const {
  const Value& v = Single();
  if (v.type_ != ValueType::Indicator) Refuse(u"无法转换为公式类型");
  return v.payload_.indicator;
}

const MatrixRO& Value::Matrix() const {
  if (type_ != ValueType::Matrix) Refuse(u"无法转换为Matrix类型");
  return *payload_.matrix;
}

MatrixRW* Value::Matrix() {
  // Allocated before the release, so a failed allocation leaves the old content in place.
  auto* matrix = new MatrixRW;
  ReleaseOldData();
  type_ = ValueType::Matrix;
  payload_.matrix = matrix;
  return matrix;
}

void Value::CreateSubMatrix(const Value& source, unsigned column) {
  if (source.type_ != ValueType::Matrix) {
    ReleaseOldData();
    Refuse(u"无法转换为Matrix类型");
  }
  if (column >= source.payload_.matrix->ColumnNum()) {
    ReleaseOldData();
    Refuse(u"截取列数范围超出矩阵原有大小");
  }
  // Made before this Value lets go of what it holds, which may be source.
  SubMatrix* view = source.payload_.matrix->CreateSubMatrix();
  view->SetSplit(column);
  ReleaseOldData();
  type_ = ValueType::Matrix;
  payload_.matrix = view;
}

void Value::Freeze() {
  // Int is tried first so that a whole number does not become a float. A text that neither parser
  // accepts stays a string, and later queries fail on it without writing.
  if (type_ == ValueType::String && !ToInt()) ToFloat();
  if (type_ == ValueType::Int || type_ == ValueType::Float) StrView();
}

// Takes the number by value, so it may come from a cell of the matrix deleted here. Dropping the
// text makes StrView render the new number: "007" plus 1 reads "8".
void Value::StoreInt(int32_t value) noexcept {
  if (type_ == ValueType::Matrix) delete payload_.matrix;
  payload_.matrix = nullptr;
  payload_.i = value;
  type_ = ValueType::Int;
  text_.clear();
  text_kind_ = TextKind::None;
}

void Value::StoreFloat(float value) noexcept {
  if (type_ == ValueType::Matrix) delete payload_.matrix;
  payload_.matrix = nullptr;
  payload_.f = value;
  type_ = ValueType::Float;
  text_.clear();
  text_kind_ = TextKind::None;
}

}  // namespace qor_script_v1
