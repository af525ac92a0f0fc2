/*
 * Implements the built-in functions that scripts call. Each Register declares parameters and
 * outputs, and each Execute reads its arguments through Arg and writes its result through Return,
 * or sends text to the client. No Execute changes its object, so one object can serve several runs
 * at once.
 */
#include <cmath>
#include <string>

#include "script/calc/client.h"
#include "script/v1/builtins/builtins_internal.h"
#include "script/v1/errors/runtime_errors.h"
#include "script/v1/runtime/runtime.h"
#include "script/v1/value/matrix.h"
#include "script/v1/value/text_convert.h"

namespace qor_script_v1 {

namespace {

// Text comparison may return any negative or positive number; scripts get exactly -1, 0 or 1.
int Sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

// 1 when a is greater than b, -1 when less, 0 otherwise: as ints, as floats
// within 1e-6, else as texts.
int CompareElements(const Value& a, const Value& b) {
  if (a.IsInt() && b.IsInt()) {
    const int32_t x = a.Int();
    const int32_t y = b.Int();
    return x > y ? 1 : x < y ? -1 : 0;
  }
  if (a.IsFloat() && b.IsFloat()) {
    const float x = a.Float();
    const float y = b.Float();
    const float d = x - y;
    // 1.0 and 1.0000005 differ by about 5e-7 and count as equal. A NaN on either side makes every
    // test false, so the result is 0.
    const bool apart = std::fabs(static_cast<double>(d)) > 1e-6;
    if (y < x && apart) return 1;
    if (y > x && apart) return -1;
    return 0;
  }
  const std::u16string_view x = a.StrView();
  return Sign(x.compare(b.StrView()));
}

}  // namespace

void Print::Register() { RegistParam(u"message", null_val); }

void Print::Execute(Runtime& runtime) const {
  const Value& message = Arg(runtime, 0);
  if (!message.IsMatrix()) {
    OutputMsg(runtime, message.Str());
    return;
  }
  const MatrixRO& matrix = message.Matrix();
  const unsigned lines = matrix.LineNum();
  const unsigned columns = matrix.ColumnNum();
  // A matrix is sent as one Print per element, line by line; one without elements sends nothing.
  for (unsigned line = 0; line < lines; ++line) {
    for (unsigned column = 0; column < columns; ++column) {
      const UtfToAnsi text(matrix.Get(line, column).Str());
      if (qor_script::IClient* client = runtime.Client()) client->Print(runtime.Id(), text);
    }
  }
}

void Strcmp::Register() {
  RegistParam(u"Left", null_val);
  RegistParam(u"Right", null_val);
  RegistOutput(u"Result");
}

void Strcmp::Execute(Runtime& runtime) const {
  const std::u16string_view right = Arg(runtime, 1).StrView();
  const std::u16string_view left = Arg(runtime, 0).StrView();
  Return(runtime, 0) = Sign(left.compare(right));
}

void Strcat::Register() {
  RegistVariableParam();
  RegistOutput(u"Result");
}

void Strcat::Execute(Runtime& runtime) const {
  std::u16string joined;
  // Strcat has no parameter records, so a null argument is read as null_val. A call without
  // arguments gives an empty text.
  for (unsigned i = 0; i < runtime.Args(); ++i) joined += Arg(runtime, i).StrView();
  Return(runtime, 0) = joined.c_str();
}

void MatrixSizeAPI::Register() {
  RegistParam(u"matrix", null_val);
  RegistOutput(u"size");
}

void LineNum::Execute(Runtime& runtime) const {
  Return(runtime, 0) = static_cast<int>(Arg(runtime, 0).Matrix().LineNum());
}

void ColNum::Execute(Runtime& runtime) const {
  Return(runtime, 0) = static_cast<int>(Arg(runtime, 0).Matrix().ColumnNum());
}

void Size::Execute(Runtime& runtime) const {
  const MatrixRO& matrix = Arg(runtime, 0).Matrix();
  Return(runtime, 0) = static_cast<int>(matrix.LineNum() * matrix.ColumnNum());
}

void CompareMatrix::Register() {
  RegistParam(u"data1", null_val);
  RegistParam(u"data2", null_val);
  RegistOutput(u"Result");
}

void CompareMatrix::Execute(Runtime& runtime) const {
  // On the writable output slot Matrix() gives a MatrixRW pointer; on the const arguments below it
  // gives a read-only reference.
  MatrixRW* result = Return(runtime, 0).Matrix();
  const Value& data1 = Arg(runtime, 0);
  const Value& data2 = Arg(runtime, 1);
  const bool both = data1.IsMatrix() && data2.IsMatrix();
  if (!data1.IsMatrix() && !data2.IsMatrix())
    throw APIRuntimeError(u"比较参数中至少需要一个为Matrix类型");
  // When both arguments are matrices this is data1. The size checks below then keep every Get on
  // data2 within its bounds.
  const MatrixRO& compared = data1.IsMatrix() ? data1.Matrix() : data2.Matrix();
  if (both) {
    const MatrixRO& other = data2.Matrix();
    if (compared.LineNum() != other.LineNum()) throw APIRuntimeError(u"比较的Matrix行数不同");
    if (compared.ColumnNum() != other.ColumnNum()) throw APIRuntimeError(u"比较的Matrix列数不同");
  }
  // Used only when exactly one argument is a matrix, and then it is the other one, compared with
  // every element.
  const Value& single = data1.IsMatrix() ? data2 : data1;
  const unsigned lines = compared.LineNum();
  const unsigned columns = compared.ColumnNum();
  result->ReserveLines(lines);
  result->ReserveColumns(columns);
  for (unsigned line = 0; line < lines; ++line) {
    // Each line is opened before its elements are added, so the result has the shape of the
    // compared matrix.
    result->AddLine();
    for (unsigned column = 0; column < columns; ++column) {
      const Value& other = both ? data2.Matrix().Get(line, column) : single;
      // The element of the compared matrix is always the left operand. The int 5 and a matrix
      // holding the int 3 give -1 whichever of them is written first.
      result->AddData(Value(CompareElements(compared.Get(line, column), other)));
    }
  }
}

void MakeIndiFromText::Register() {
  RegistParam(u"text", null_val);
  RegistOutput(u"indi");
}

void MakeIndiFromText::Execute(Runtime& runtime) const {
  // The argument goes to the runtime as it is, and whatever the registration returns becomes
  // output 0.
  Return(runtime, 0) = runtime.DynamicRegistIndi(Arg(runtime, 0));
}

}  // namespace qor_script_v1
