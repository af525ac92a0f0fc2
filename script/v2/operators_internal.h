// The operators of the second script language over qor_value::Value, by
// qor_core's rules where it has them:
//   "+"  Value::Calculate<Add>: int + int wraps at 64 bits, int and float
//        give the float sum, PFloat, VFloat and time add their own kind or
//        a text, any other pair joins the two texts (null takes the other's).
//   "-" "*" "/"  int with int stays int (wrapping; "/" truncates toward
//        zero); with a float or a text (read as a float) the 32-bit float
//        result; PFloat and VFloat with their own kind or a text; time minus
//        time or text. A zero divisor fails ("除数为零").
//   comparisons  numbers by value; texts byte by byte; a number and a text
//        compare as numbers (the text read as a float); PFloat, VFloat and
//        time with their own kind or a text. "=" and "<>" also take null:
//        null equals only null. They give the int 1 or 0.
//   unary "-"  int, float, text (as a float), PFloat, VFloat; "not" is the
//        negation of Value::Bool, 1 or 0.
// Any other pair fails with "不支持的左右操作数类型。"; conversions fail as
// Value's do. All failures throw cmd_system::RuntimeError. A text longer
// than kMaxTextBytes is never made.
#pragma once

#include <cstddef>

#include "core/value/value.h"
#include "script/v2/code_internal.h"

namespace qor_script_v2 {

constexpr size_t kMaxTextBytes = 1u << 20;

// left = left op right, for kAdd, kSub, kMul, kDiv.
void Arithmetic(Op op, qor_value::Value& left, const qor_value::Value& right);
// For kEq, kNe, kLt, kGt, kLe, kGe.
bool Compare(Op op, const qor_value::Value& left, const qor_value::Value& right);
void Negate(qor_value::Value& value);

}  // namespace qor_script_v2
