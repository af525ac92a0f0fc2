// Construction, assignment and the kind of a Value.
#include "core/value/value.h"

#include "core/value/matrix.h"

namespace qor_value {

namespace {

// The sub-matrix a copied matrix Value gets: every row and column.
Matrix* FullSubMatrix(Matrix* source) {
  // From 0 in steps of 1 to the open end covers the whole source. The result is a new matrix that
  // the calling Value owns. It shares cells with the source until either side writes.
  const Matrix::Range all{0, 1, Matrix::kOpenEnd};
  return source->CreateSubMatrix(all, all);
}

}  // namespace

IIndicator::~IIndicator() = default;

Value::Value() = default;

Value::Value(int value) : type_(kInt) { payload_.i = value; }
Value::Value(int64_t value) : type_(kInt) { payload_.i = value; }
Value::Value(float value) : type_(kFloat) { payload_.f = value; }
Value::Value(const PFloat& value) : type_(kPFloat) { payload_.word = value.ToInt64(); }
Value::Value(const VFloat& value) : type_(kVFloat) { payload_.word = value.ToInt64(); }
Value::Value(const qor_time_t& value) : type_(kQorTime) { payload_.word = value.To64(); }
// Indicators and objects are kept as bare pointers. The destructor frees only matrices, so whoever
// made them must keep them alive.
Value::Value(const IIndicator* indicator) : type_(kIndicator) { payload_.indicator = indicator; }
Value::Value(IQorObject* object) : type_(kQorObject) { payload_.object = object; }

// A null text is stored as an empty one. The text is set first because ToInt and ToFloat parse it;
// if that fails, the Value remains a string.
Value::Value(const char* text, ValueType type) : text_(text ? text : ""), type_(kString) {
  if (type == kInt) {
    ToInt();
  } else if (type == kFloat) {
    ToFloat();
  }
}

Value::Value(const std::string& text, ValueType type) : Value(text.c_str(), type) {}

// The target is not owned and must outlive this Value.
Value::Value(Value* target) : type_(kReference) { payload_.ref = target; }

// A reference is copied as a reference, not followed. The text is copied only for strings, so a
// copy of an int read from "007" does not carry that spelling.
Value::Value(const Value& other) : type_(other.type_) {
  switch (other.type_) {
    case kString: text_ = other.text_; break;
    case kMatrix: payload_.matrix = FullSubMatrix(other.payload_.matrix); break;
    default: payload_ = other.payload_; break;
  }
}

Value::Value(Value&& other) noexcept
    : text_(std::move(other.text_)), type_(other.type_), payload_(other.payload_), mark_(other.mark_) {
  // Emptying other keeps its destructor from deleting the matrix that now belongs here.
  other.type_ = kNull;
  other.payload_ = Payload{};
  other.mark_ = kNull;
  other.text_.clear();
}

Value::~Value() { ReleaseMatrix(); }

// Follows references to the last Value. A reference to nothing ends the chain and is returned
// itself, so callers can still meet kReference here. The chain must not be circular.
Value* Value::Target() {
  Value* v = this;
  while (v->type_ == kReference && v->payload_.ref) v = v->payload_.ref;
  return v;
}

const Value* Value::Target() const {
  const Value* v = this;
  while (v->type_ == kReference && v->payload_.ref) v = v->payload_.ref;
  return v;
}

ValueType Value::Type() const {
  const Value* t = Target();
  // A reference to nothing holds nothing.
  return t->type_ == kReference ? kNull : t->type_;
}

// The kind stays kMatrix with a null pointer, so every caller that goes on using the Value has to
// set type_ and payload_ afterwards.
void Value::ReleaseMatrix() {
  if (type_ != kMatrix) return;
  delete payload_.matrix;
  payload_.matrix = nullptr;
}

// Expects a source at the end of its chain, so kReference here means a reference to nothing and
// becomes null. All data is copied before ReleaseMatrix, because the source may depend on the
// matrix being freed.
void Value::TakeDataOf(const Value& source) {
  Payload payload{};
  std::string text;
  const ValueType type = source.type_;
  if (type == kString) {
    text = source.text_;
  } else if (type == kMatrix) {
    payload.matrix = FullSubMatrix(source.payload_.matrix);
  } else if (type != kReference) {
    payload = source.payload_;
  }
  ReleaseMatrix();
  type_ = type == kReference ? kNull : type;
  payload_ = payload;
  mark_ = kNull;
  // For other kinds the old text stays in place, which is why a string set to null still returns
  // it from Str.
  if (type == kString) text_ = std::move(text);
}

Value& Value::operator=(const Value& other) {
  if (&other == this) return *this;
  for (const Value* p = &other; p->type_ == kReference && p->payload_.ref; p = p->payload_.ref) {
    if (p->payload_.ref == this) return *this;
  }
  // Writes through to the target. If that is a reference too, its own assignment passes the value
  // on.
  if (type_ == kReference && payload_.ref) {
    *payload_.ref = other;
    return *this;
  }
  TakeDataOf(*other.Target());
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (&other == this) return *this;
  for (const Value* p = &other; p->type_ == kReference && p->payload_.ref; p = p->payload_.ref) {
    if (p->payload_.ref == this) return *this;
  }
  if (type_ == kReference && payload_.ref) {
    *payload_.ref = std::move(other);
    return *this;
  }
  if (other.type_ == kReference) {
    // The data belongs to the referenced Value: copied, not taken.
    TakeDataOf(*other.Target());
    return *this;
  }
  ReleaseMatrix();
  type_ = other.type_;
  payload_ = other.payload_;
  mark_ = kNull;
  // As in TakeDataOf, only a string replaces the text held here.
  if (other.type_ == kString) text_ = std::move(other.text_);
  other.type_ = kNull;
  other.payload_ = Payload{};
  other.mark_ = kNull;
  return *this;
}

Value& Value::operator=(const std::string& text) { return *this = text.c_str(); }

// Like the plain types below, a text replaces a reference itself and leaves the target unchanged.
Value& Value::operator=(const char* text) {
  std::string copy(text ? text : "");  // text may live in this Value
  ReleaseMatrix();
  text_ = std::move(copy);
  type_ = kString;
  payload_ = Payload{};
  mark_ = kNull;
  return *this;
}

// These assignments do not go through Target: ref = 7 makes ref an int and leaves what it referred
// to. The stored text is not touched.
#define QOR_VALUE_ASSIGN(ArgType, kind, member, expr) \
  Value& Value::operator=(ArgType value) {            \
    ReleaseMatrix();                                  \
    payload_ = Payload{};                             \
    payload_.member = (expr);                         \
    type_ = (kind);                                   \
    mark_ = kNull;                                    \
    return *this;                                     \
  }

QOR_VALUE_ASSIGN(int, kInt, i, value)
QOR_VALUE_ASSIGN(int64_t, kInt, i, value)
QOR_VALUE_ASSIGN(float, kFloat, f, value)
QOR_VALUE_ASSIGN(bool, kInt, i, value ? 1 : 0)
QOR_VALUE_ASSIGN(PFloat, kPFloat, word, value.ToInt64())
QOR_VALUE_ASSIGN(VFloat, kVFloat, word, value.ToInt64())
QOR_VALUE_ASSIGN(qor_time_t, kQorTime, word, value.To64())
QOR_VALUE_ASSIGN(const IIndicator*, kIndicator, indicator, value)
QOR_VALUE_ASSIGN(IQorObject*, kQorObject, object, value)

#undef QOR_VALUE_ASSIGN

Matrix* Value::ToMatrix(uint32_t rows, uint32_t columns) {
  Value* t = Target();
  // A matrix already held is returned as it is, and the requested size is ignored.
  if (t->type_ == kMatrix) return t->payload_.matrix;
  // Made before the Value is changed, so if the allocation throws, the old content is still there.
  auto* m = new qor_value::Matrix(rows, columns);
  t->payload_ = Payload{};
  t->payload_.matrix = m;
  t->type_ = kMatrix;
  t->mark_ = kNull;
  return m;
}

Matrix* Value::ToMatrix(table_t* table, bool own) {
  Value* t = Target();
  if (t->type_ == kMatrix) return t->payload_.matrix;
  auto* m = new qor_value::Matrix(table, own);
  t->payload_ = Payload{};
  t->payload_.matrix = m;
  t->type_ = kMatrix;
  t->mark_ = kNull;
  return m;
}

// Takes ownership of the matrix unless the Value already holds one, which is then returned
// instead. The caller can compare the result with its argument to see which happened. A null
// matrix makes the Value null.
Matrix* Value::ToMatrix(qor_value::Matrix* matrix) {
  Value* t = Target();
  if (t->type_ == kMatrix) return t->payload_.matrix;
  t->payload_ = Payload{};
  t->payload_.matrix = matrix;
  t->type_ = matrix ? kMatrix : kNull;
  t->mark_ = kNull;
  return matrix;
}

bool Value::Clone(Value& other) const {
  const Value* t = Target();
  if (t->type_ != kMatrix) {
    other = *this;
    return true;
  }
  // The copy exists before other lets go of its matrix, so other may be this same Value. If no
  // copy can be made, as with matrices nested too deeply, other stays unchanged.
  qor_value::Matrix* copy = t->payload_.matrix->Clone();
  if (!copy) return false;
  Value* o = other.Target();
  o->ReleaseMatrix();
  o->payload_ = Payload{};
  o->payload_.matrix = copy;
  o->type_ = kMatrix;
  o->mark_ = kNull;
  return true;
}

}  // namespace qor_value
