// Value addition, the one operator of Value::Calculate. The script engines'
// "+" comes here.
//
// Into the Value that holds the data (the target), by the kinds of the two:
// int + int adds the ints (wrapping at 64 bits); int + float and float + float
// (either order) give the float sum in 32-bit arithmetic; a PFloat or VFloat
// target takes a right of its own kind or a decimal text; a time target
// takes a time or a text read as a time; any other pair joins the two texts
// into a string (so a null target takes the right's text). The conversion
// mark ends at 0 whatever the branch.
#include "core/value/value.h"

namespace qor_value {

namespace {

[[noreturn]] void Unsupported() { throw cmd_system::RuntimeError("不支持的左右操作数类型。"); }

}  // namespace

template <>
void Value::Calculate<Operator::Add>(const Value& right) {
  Value* target = Target();
  const ValueType left_type = target->Type();
  const ValueType right_type = right.Type();
  const bool left_number = left_type == kInt || left_type == kFloat;
  const bool right_number = right_type == kInt || right_type == kFloat;
  if (left_type == kInt && right_type == kInt) {
    const uint64_t sum = static_cast<uint64_t>(target->payload_.i) + static_cast<uint64_t>(right.Int());
    target->payload_.i = static_cast<int64_t>(sum);
  } else if (left_number && right_number) {
    const float addend = right.Float();
    target->ToFloat();
    target->payload_.f = addend + target->payload_.f;
  } else if (left_type == kPFloat) {
    PFloat sum(target->payload_.word);
    if (right_type == kPFloat) {
      sum += PFloat(right.Pfloat());
    } else if (right_type == kString) {
      sum += right.Str();
    } else {
      Unsupported();
    }
    target->payload_.word = sum.ToInt64();
  } else if (left_type == kVFloat) {
    VFloat sum(target->payload_.word);
    if (right_type == kVFloat) {
      sum += VFloat(right.Vfloat());
    } else if (right_type == kString) {
      sum += right.Str();
    } else {
      Unsupported();
    }
    target->payload_.word = sum.ToInt64();
  } else if (left_type == kQorTime) {
    if (right_type != kQorTime && right_type != kString) Unsupported();
    qor_time_t sum(target->payload_.word);
    sum += qor_time_t(right.QorTimeT());
    target->payload_.word = sum.To64();
  } else {
    std::string joined = target->Str();
    joined += right.Str();
    target->ReleaseMatrix();
    target->text_ = std::move(joined);
    target->type_ = kString;
    target->payload_ = Payload{};
  }
  target->mark_ = kNull;
}

}  // namespace qor_value
