// The accessors of a Value and the conversions behind them. A conversion
// changes the Value that holds the data (the end of a reference chain); the
// text of an int or float is formed once and reused while the mark says it
// is current.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/value/matrix.h"
#include "core/value/value.h"
#include "platform/debug/check.h"

namespace qor_value {

namespace {

// The text form of a time Value.
constexpr char kTimeTextFormat[] = "%Y-%m-%d %H:%M:%S %06u";

[[noreturn]] void Fail(const char* message) { throw cmd_system::RuntimeError(message); }

// Leading blanks, a sign and the digits that follow, as "%d" reads them but
// 64 bits wide; false when no digit leads.
bool ParseInt(const std::string& text, int64_t* out) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s, &end, 10);
  // strtoll leaves end at the start when no digit follows, so "" and "abc" fail while "12abc"
  // gives 12. A number beyond 64 bits comes back as the nearest limit and still counts as parsed.
  if (end == s) return false;
  *out = static_cast<int64_t>(v);
  return true;
}

// As "%f" reads a float: false when nothing parses.
bool ParseFloat(const std::string& text, float* out) {
  const char* s = text.c_str();
  char* end = nullptr;
  float v = std::strtof(s, &end);
  if (end == s) return false;
  *out = v;
  return true;
}

// Truncation toward zero; a float beyond the 64-bit range gives the smallest
// int, as the processor's conversion does.
int64_t Truncate(float f) {
  // The range test is negated so that NaN, which fails both comparisons, also ends here. The upper
  // bound is exclusive because 2^63 itself does not fit in int64_t.
  if (!(f >= -9223372036854775808.0f && f < 9223372036854775808.0f)) return INT64_MIN;
  return static_cast<int64_t>(f);
}

}  // namespace

// Although const, this may change the Value: an int or float only caches its text, but a PFloat,
// VFloat or time becomes a string, so a later Pfloat, Vfloat or QorTimeT has to parse it back.
const char* Value::Str() const {
  const Value* t = Target();
  switch (t->type_) {
    case kInt:
      // ToInt also sets this mark, so a string "007" read by Int still gives "007" here, not "7".
      // Code that changes the payload must reset the mark, as Calculate does, or the old text is
      // returned.
      if (t->mark_ != kInt) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(t->payload_.i));
        t->text_ = buffer;
        t->mark_ = kInt;
      }
      QOR_DCHECK(t->CheckStatus());
      return t->text_.c_str();
    case kFloat:
      if (t->mark_ != kFloat) {
        char buffer[108];
        // %Lg keeps six significant digits: 1234567 becomes "1.23457e+06", so the text does not
        // always read back as the same float.
        std::snprintf(buffer, sizeof buffer, "%Lg", static_cast<long double>(t->payload_.f));
        t->text_ = buffer;
        t->mark_ = kFloat;
      }
      return t->text_.c_str();
    case kNull:
    case kString:
    case kReference: return t->text_.c_str();
    case kPFloat:
    case kVFloat:
    case kQorTime:
      if (!t->ToString()) Fail("无法转换为string类型");
      return t->text_.c_str();
    default: Fail("无法转换为string类型");
  }
}

// Reading a string converts it in place, so the order of reads matters. On "2.9", Int makes the
// Value the int 2 and a later Float gives 2; Float first keeps 2.9, and a later Int gives 2
// without changing the Value.
int64_t Value::Int() const {
  const Value* t = Target();
  switch (t->type_) {
    case kInt: return t->payload_.i;
    case kFloat: return Truncate(t->payload_.f);
    case kString:
      if (!t->ToInt()) Fail("无法转换为int类型");
      return t->payload_.i;
    default: Fail("无法转换为int类型");
  }
}

float Value::Float() const {
  const Value* t = Target();
  switch (t->type_) {
    // Only the result is converted; the Value stays an int. Beyond 2^24 the float may round, as
    // 16777217 does to 16777216.
    case kInt: return static_cast<float>(t->payload_.i);
    case kFloat: return t->payload_.f;
    case kString:
      if (!t->ToFloat()) Fail("无法转换为float类型");
      return t->payload_.f;
    default: Fail("无法转换为float类型");
  }
}

bool Value::Bool() const {
  const Value* t = Target();
  switch (t->type_) {
    case kNull:
    case kReference: return false;
    case kInt: return t->payload_.i != 0;
    // Magnitudes under 0.0001 count as zero, so 0.00005 is false; NaN fails the comparison and is
    // false too.
    case kFloat: return std::fabs(t->payload_.f) >= 0.0001f;
    // The text is compared, not parsed: "", "00" and "0.0" are all true. Once Int has turned "00"
    // into a number, the same Value gives false.
    case kString: return t->text_ != "0";
    default: Fail("无法转换为bool类型");
  }
}

uint32_t Value::Hex() const {
  const Value* t = Target();
  if (t->type_ == kInt) return static_cast<uint32_t>(t->payload_.i);
  if (t->type_ == kString) {
    unsigned int v = 0;
    // Parses without converting, so the Value stays a string; "1A" and "0x1A" both give 26.
    if (std::sscanf(t->text_.c_str(), "%x", &v) == 1) return v;
  }
  Fail("无法转换为Hex类型");
}

uint64_t Value::Pfloat() const {
  const Value* t = Target();
  // ToPFloat has no failing path, so its result is not looked at; the kind check below turns away
  // the other kinds.
  if (t->type_ == kString) t->ToPFloat();
  if (t->type_ != kPFloat) Fail("无法转换为PFloat类型");
  return t->payload_.word;
}

uint64_t Value::Vfloat() const {
  const Value* t = Target();
  if (t->type_ == kString) t->ToVFloat();
  if (t->type_ != kVFloat) Fail("无法转换为VFloat类型");
  return t->payload_.word;
}

uint64_t Value::QorTimeT() const {
  const Value* t = Target();
  if (t->type_ == kString && !t->ToQorTimeT()) Fail("无法转换为qor_time_t类型");
  if (t->type_ != kQorTime) Fail("无法转换为qor_time_t类型");
  return t->payload_.word;
}

qor_value::Matrix& Value::Matrix() {
  Value* t = Target();
  if (t->type_ != kMatrix || !t->payload_.matrix) Fail("无法转换矩阵类型");
  return *t->payload_.matrix;
}

const qor_value::Matrix& Value::Matrix() const {
  const Value* t = Target();
  if (t->type_ != kMatrix || !t->payload_.matrix) Fail("无法转换矩阵类型");
  return *t->payload_.matrix;
}

const IIndicator* Value::Indicator() const {
  const Value* t = Target();
  if (t->type_ != kIndicator) Fail("无法转换为公式类型");
  return t->payload_.indicator;
}

IQorObject* Value::QorObj() const {
  const Value* t = Target();
  // A null Value counts as no object and gives nullptr instead of an error.
  if (t->type_ == kNull || t->type_ == kReference) return nullptr;
  if (t->type_ != kQorObject) Fail("无法转换为QorObject类型");
  return t->payload_.object;
}

bool Value::ToInt() const {
  if (mark_ == kInt) return true;
  int64_t v = 0;
  // Parsed into a local first, because a failure must leave the Value the string it was.
  if (!ParseInt(text_, &v)) return false;
  // The text stays: Str gives back what the int was read from.
  payload_ = Payload{};
  payload_.i = v;
  type_ = kInt;
  mark_ = kInt;
  return true;
}

bool Value::ToFloat() const {
  if (type_ == kInt) {
    // Read out before the payload is cleared, since int and float share the union.
    float f = static_cast<float>(payload_.i);
    payload_ = Payload{};
    payload_.f = f;
    type_ = kFloat;
    // Any cached text is the int's form, so Str has to make a new one.
    mark_ = kNull;
    return true;
  }
  if (type_ == kFloat) return true;
  if (mark_ == kFloat) return true;
  float v = 0;
  if (!ParseFloat(text_, &v)) return false;
  payload_ = Payload{};
  payload_.f = v;
  type_ = kFloat;
  mark_ = kFloat;
  return true;
}

bool Value::ToString() const {
  if (mark_ == kString) return true;
  char buffer[300] = {};
  switch (type_) {
    case kQorTime:
      if (!qor_time_t::FormatTimeToString(qor_time_t(payload_.word), kTimeTextFormat, buffer,
                                          sizeof buffer, 0)) {
        return false;
      }
      break;
    case kPFloat: PFloat(payload_.word).GetStrValue(buffer, sizeof buffer); break;
    case kVFloat: VFloat(payload_.word).GetStrValue(buffer, sizeof buffer); break;
    default: return false;
  }
  // The formatters above read the payload word, so it is given up only once the text is complete;
  // a time that cannot be formatted leaves the Value unchanged.
  text_ = buffer;
  type_ = kString;
  payload_ = Payload{};
  mark_ = kString;
  return true;
}

bool Value::ToPFloat() const {
  if (mark_ == kPFloat) return true;
  PFloat p(text_.c_str());
  payload_ = Payload{};
  payload_.word = p.ToInt64();
  type_ = kPFloat;
  mark_ = kPFloat;
  return true;
}

bool Value::ToVFloat() const {
  if (mark_ == kVFloat) return true;
  VFloat v(text_.c_str());
  payload_ = Payload{};
  payload_.word = v.ToInt64();
  type_ = kVFloat;
  mark_ = kVFloat;
  return true;
}

bool Value::ToQorTimeT() const {
  if (mark_ == kQorTime) return true;
  // The 20-digit form, else the form Str writes, so a time read as text reads back.
  qor_time_t t = qor_time_t::StringToTime(text_.c_str(), 0);
  if (!t.CheckValid()) t = qor_time_t::StringToTime(text_.c_str(), kTimeTextFormat, 0);
  if (!t.CheckValid()) return false;
  payload_ = Payload{};
  payload_.word = t.To64();
  type_ = kQorTime;
  mark_ = kQorTime;
  return true;
}

bool Value::CheckStatus() const {
  if (mark_ == kInt && type_ == kInt) return std::atoll(text_.c_str()) == payload_.i;
  if (mark_ == kFloat && type_ == kFloat)
    return std::fabs(std::atof(text_.c_str()) - payload_.f) < 0.0001;
  return true;
}

}  // namespace qor_value
