// qor_value::Value, the tagged variant of every command parameter and result,
// every matrix cell and the script engines' values. It holds one kind of
// payload, keeps a text form beside it and converts between text and number
// on request, in place: reading a string Value as a number turns it into a
// number Value, and reading a number as text caches the text.
//
// Kinds (ValueType): 0 null; 1 int, a 64-bit signed integer (also bool);
// 2 float, 32-bit; 3 string, the text is the value; 4 indicator, a borrowed
// qor_value::IIndicator; 5 matrix, an owned qor_value::Matrix; 6 object, a
// borrowed IQorObject (no reference taken); 7 reference to another Value,
// which must outlive it; 8 PFloat, 9 VFloat and 10 qor_time_t, their packed
// 64-bit words.
//
// Conversions that do not apply throw cmd_system::RuntimeError with the
// message of the target type ("无法转换为int类型" ...); a failed parse leaves
// the Value as it was. Nothing else throws but std::bad_alloc.
//
// Threads: a Value belongs to one thread at a time; even the constant
// accessors change it, so it is never read from two threads at once.
#pragma once

#include <cstdint>
#include <string>

#include "base/table/table.h"
#include "base/time/fixed_point.h"
#include "base/time/qor_time.h"
#include "core/value/runtime_error.h"
#include "qor_core_export.h"

class IQorObject;

namespace qor_value {

class Matrix;

// Also the parameter-type codes of method tables.
enum ValueType : int32_t {
  kNull = 0,
  kInt = 1,
  kFloat = 2,
  kString = 3,
  kIndicator = 4,
  kMatrix = 5,
  kQorObject = 6,
  kReference = 7,
  kPFloat = 8,
  kVFloat = 9,
  kQorTime = 10,
};

// An indicator of the script engines, carried by indicator Values. Encoding
// one for the command centre asks it for its table and its id. The first
// script language sets its parameters and picks its output line; no library
// of the system implements it: indicators come from the host's factory.
class QOR_CORE_API IIndicator {
 public:
  virtual ~IIndicator();
  // Makes the indicator's table into *out (the caller's); false when it cannot.
  virtual bool MakeTable(table_t** out) const = 0;
  virtual uint32_t GetId() const = 0;
  // Frees the indicator: its owner's last reference is gone.
  virtual void Release() = 0;
  // Its number of parameters and of output lines.
  virtual int ParamCount() const = 0;
  virtual int LineCount() const = 0;
  // The index of the output line of that GBK name, -1 when none.
  virtual int FindLine(const char* name) const = 0;
  // Sets parameter number index.
  virtual void SetParam(float value, int index) = 0;
  // The output line the indicator stands for.
  virtual void SelectLine(int index) = 0;
};

// The operators of Value::Calculate.
enum class Operator { Add };

class QOR_CORE_API Value {
 public:
  Value();
  Value(int value);
  Value(int64_t value);
  Value(float value);
  Value(const PFloat& value);
  Value(const VFloat& value);
  Value(const qor_time_t& value);
  Value(const IIndicator* indicator);
  Value(IQorObject* object);
  // A string Value; with type kInt or kFloat it then tries to become that
  // number (a text that does not parse stays a string, without an error).
  Value(const char* text, ValueType type = kString);
  Value(const std::string& text, ValueType type = kString);
  // A reference Value to *target.
  Value(Value* target);
  // Copies the kind and the payload; a string copies its text, a matrix gives
  // a sub-matrix over all of the source's cells (sharing them until either
  // side writes), a reference stays a reference to the same Value. The text
  // of any other kind is not copied.
  Value(const Value& other);
  // Takes the payload and text; the source is left null.
  Value(Value&& other) noexcept;
  ~Value();

  // Returns at once when other is this Value or its references lead here.
  // Through a reference the assignment goes to the referenced Value. Else the
  // source's references are followed; a string copies its text, a matrix
  // gives a full sub-matrix as the copy does, any other kind its payload; the
  // text of this Value stays unless the source is a string.
  Value& operator=(const Value& other);
  // As the copy assignment, but a source that holds its data itself hands it
  // over (a matrix without a new sub-matrix) and is left null.
  Value& operator=(Value&& other) noexcept;
  // These release an owned matrix, replace a reference Value itself and keep
  // the text (but for the string forms).
  Value& operator=(const std::string& text);
  Value& operator=(const char* text);
  Value& operator=(int value);
  Value& operator=(int64_t value);
  Value& operator=(float value);
  Value& operator=(bool value);
  Value& operator=(PFloat value);
  Value& operator=(VFloat value);
  Value& operator=(qor_time_t value);
  Value& operator=(const IIndicator* indicator);
  Value& operator=(IQorObject* object);

  // The kind after references are followed (kReference never).
  ValueType Type() const;
  bool IsNull() const { return Type() == kNull; }
  bool IsInt() const { return Type() == kInt; }
  bool IsFloat() const { return Type() == kFloat; }
  bool IsStr() const { return Type() == kString; }
  bool IsIndicator() const { return Type() == kIndicator; }
  bool IsMatrix() const { return Type() == kMatrix; }
  bool IsQorObj() const { return Type() == kQorObject; }
  bool IsPFloat() const { return Type() == kPFloat; }
  bool IsVFloat() const { return Type() == kVFloat; }
  bool IsQorTimeT() const { return Type() == kQorTime; }
  // This Value itself is a reference.
  bool IsRef() const { return type_ == kReference; }

  // The accessors follow references. Str's text lives in the Value until it
  // changes; a PFloat, VFloat or time Value becomes a string Value by it.
  const char* Str() const;
  int64_t Int() const;
  float Float() const;
  bool Bool() const;
  uint32_t Hex() const;
  uint64_t Pfloat() const;
  uint64_t Vfloat() const;
  uint64_t QorTimeT() const;
  qor_value::Matrix& Matrix();
  const qor_value::Matrix& Matrix() const;
  const IIndicator* Indicator() const;
  IQorObject* QorObj() const;

  // Make the (referenced) Value a matrix Value and return its matrix; a Value
  // that already holds one returns it and ignores the arguments. From a size:
  // a dense matrix of null cells; from a table: a matrix over it, owning it
  // when own is true; from a matrix: adopts it (when the Value already holds
  // one, the given matrix stays the caller's).
  qor_value::Matrix* ToMatrix(uint32_t rows, uint32_t columns);
  qor_value::Matrix* ToMatrix(table_t* table, bool own);
  qor_value::Matrix* ToMatrix(qor_value::Matrix* matrix);

  // Makes other a deep copy of this Value: a matrix (or a reference to one)
  // gives other an independent matrix (Matrix::Clone), false when none can be
  // made; any other kind is assigned to other.
  bool Clone(Value& other) const;

  // Adds right into this Value in place; see value_calculate.cpp.
  template <Operator op>
  void Calculate(const Value& right);

 private:
  // The Value that holds the data: this one, or the end of its references.
  Value* Target();
  const Value* Target() const;

  bool ToInt() const;
  bool ToFloat() const;
  bool ToString() const;
  bool ToPFloat() const;
  bool ToVFloat() const;
  bool ToQorTimeT() const;
  bool CheckStatus() const;
  void ReleaseMatrix();
  // The kind and payload of another (data-holding) Value, prepared before
  // this Value lets go of its own matrix: the source may live inside it.
  void TakeDataOf(const Value& source);

  union Payload {
    int64_t i;
    float f;
    const IIndicator* indicator;
    qor_value::Matrix* matrix;
    IQorObject* object;
    Value* ref;
    uint64_t word;
  };

  mutable std::string text_;
  mutable ValueType type_ = kNull;
  mutable Payload payload_{};
  // Which form the text and the payload agree on: 0 none; 1 or 2 the text is
  // the int's or float's decimal form (or the payload was parsed from it); 3
  // the text was made from a PFloat, VFloat or time; 8, 9, 10 the payload was
  // parsed from the text.
  mutable ValueType mark_ = kNull;
};

template <>
QOR_CORE_API void Value::Calculate<Operator::Add>(const Value& right);

}  // namespace qor_value
