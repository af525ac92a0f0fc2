/*
 * Builds, copies, moves and converts tagged Automation values on top of the plain VARIANT calls,
 * turning their failure codes into a thrown _com_error. Every constructor shown here but the move
 * and delegating ones starts with VariantInit, then sets the type tag and the matching union
 * member. Copies go through VariantCopy and get content of their own, while moves, Attach and
 * Detach copy the raw struct and reset the source, so that one owner remains to free it.
 */
#include "platform/com/variant_t.h"

#include "platform/text/code_page.h"

namespace com {

void _com_issue_error(HRESULT hr) { throw _com_error(hr); }

namespace {

void CheckCopy(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}

BSTR Allocated(std::u16string_view text) {
  BSTR b = qor_platform::AllocBstr(text);
  if (!b) _com_issue_error(E_OUTOFMEMORY);
  return b;
}

}  // namespace

_variant_t::_variant_t(const VARIANT& v) {
  VariantInit(this);
  CheckCopy(VariantCopy(this, &v));
}

_variant_t::_variant_t(const VARIANT* v) {
  VariantInit(this);
  if (!v) _com_issue_error(E_POINTER);
  CheckCopy(VariantCopy(this, v));
}

_variant_t::_variant_t(const _variant_t& v) : _variant_t(static_cast<const VARIANT&>(v)) {}

// The raw copy duplicates the pointers, so v must be reset at once; otherwise both destructors
// would free the same BSTR or release the same reference.
_variant_t::_variant_t(_variant_t&& v) noexcept : VARIANT(v) { VariantInit(&v); }

_variant_t::_variant_t(VARIANT& v, bool copy) {
  VariantInit(this);
  if (copy) {
    CheckCopy(VariantCopy(this, &v));
  } else {
    static_cast<VARIANT&>(*this) = v;
    VariantInit(&v);
  }
}

_variant_t::_variant_t(int16_t value, VARTYPE vt) {
  VariantInit(this);
  if (vt == VT_BOOL) {
    this->vt = VT_BOOL;
    // Any nonzero value becomes VARIANT_TRUE, so 5 with VT_BOOL does not store 5.
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    this->vt = VT_I2;
    iVal = value;
  }
}

_variant_t::_variant_t(int32_t value, VARTYPE vt) {
  VariantInit(this);
  // A vt other than VT_ERROR falls back to VT_I4. The code shares its bytes with lVal in the
  // union, so one store serves both.
  this->vt = vt == VT_ERROR ? VT_ERROR : VT_I4;
  lVal = value;
}

_variant_t::_variant_t(uint32_t value) {
  VariantInit(this);
  vt = VT_UI4;
  ulVal = value;
}

_variant_t::_variant_t(int64_t value) {
  VariantInit(this);
  vt = VT_I8;
  llVal = value;
}

_variant_t::_variant_t(uint8_t value) {
  VariantInit(this);
  vt = VT_UI1;
  bVal = value;
}

_variant_t::_variant_t(float value) {
  VariantInit(this);
  vt = VT_R4;
  fltVal = value;
}

_variant_t::_variant_t(double value, VARTYPE vt) {
  VariantInit(this);
  this->vt = vt == VT_DATE ? VT_DATE : VT_R8;
  dblVal = value;
}

_variant_t::_variant_t(bool value) {
  VariantInit(this);
  vt = VT_BOOL;
  boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

_variant_t::_variant_t(const char* gbk) {
  VariantInit(this);
  // The tag is set only after the allocation succeeds, so VT_BSTR never stands beside an unset
  // pointer.
  bstrVal = Allocated(qor_platform::GbkToUtf16(gbk ? gbk : ""));
  vt = VT_BSTR;
}

_variant_t::_variant_t(const char16_t* text) {
  VariantInit(this);
  bstrVal = Allocated(text ? std::u16string_view(text) : std::u16string_view());
  vt = VT_BSTR;
}

_variant_t::_variant_t(IDispatch* object, bool add_ref) {
  VariantInit(this);
  vt = VT_DISPATCH;
  pdispVal = object;
  // With add_ref false the value takes over the caller's reference, which the destructor later
  // releases.
  if (object && add_ref) object->AddRef();
}

_variant_t::_variant_t(IUnknown* object, bool add_ref) {
  VariantInit(this);
  vt = VT_UNKNOWN;
  punkVal = object;
  if (object && add_ref) object->AddRef();
}

_variant_t& _variant_t::operator=(const _variant_t& v) {
  CheckCopy(VariantCopy(this, &v));
  return *this;
}

_variant_t& _variant_t::operator=(_variant_t&& v) noexcept {
  if (this != &v) {
    VariantClear(this);
    static_cast<VARIANT&>(*this) = v;
    VariantInit(&v);
  }
  return *this;
}

_variant_t& _variant_t::operator=(const VARIANT& v) {
  CheckCopy(VariantCopy(this, &v));
  return *this;
}

void _variant_t::Clear() { CheckCopy(VariantClear(this)); }

VARIANT _variant_t::Detach() {
  VARIANT out = *this;
  VariantInit(this);
  return out;
}

void _variant_t::Attach(VARIANT& v) {
  Clear();
  static_cast<VARIANT&>(*this) = v;
  VariantInit(&v);
}

void _variant_t::ChangeType(VARTYPE to, const _variant_t* src) {
  // Without src the value is its own source, which VariantChangeType permits. Flags of 0 make a
  // true boolean the text "-1", not "True". A failed conversion throws and leaves the old value in
  // place.
  CheckCopy(VariantChangeType(this, src ? src : this, 0, to));
}

const _variant_t& MissingVariant() {
  // The cast selects the int32_t constructor, the one that accepts VT_ERROR. The value is built on
  // the first call and shared by later ones.
  static const _variant_t missing(static_cast<int32_t>(DISP_E_PARAMNOTFOUND), VT_ERROR);
  return missing;
}

}  // namespace com
