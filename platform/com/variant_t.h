// _variant_t: a VARIANT that frees what it holds, as the compiler's COM
// support gives it. Narrow texts are GBK and become BSTRs through code page
// 936. Failures (no memory, a conversion that has no result) throw _com_error.
#pragma once

#include <cstdint>

#include "platform/com/com_error.h"
#include "platform/com/dispatch.h"
#include "platform/com/variant.h"
#include "qor_platform_export.h"

namespace com {

class QOR_PLATFORM_API _variant_t : public VARIANT {
 public:
  _variant_t() { VariantInit(this); }
  _variant_t(const VARIANT& v);  // NOLINT: copies, as the original does
  _variant_t(const VARIANT* v);  // NOLINT
  _variant_t(const _variant_t& v);
  _variant_t(_variant_t&& v) noexcept;
  // Takes over v's content when copy is false, leaving v empty.
  _variant_t(VARIANT& v, bool copy);
  // VT_I2 (or VT_BOOL when vt says so), VT_I4 (or VT_ERROR), VT_R4, VT_R8
  // (or VT_DATE).
  _variant_t(int16_t value, VARTYPE vt = VT_I2);  // NOLINT
  _variant_t(int32_t value, VARTYPE vt = VT_I4);  // NOLINT
  _variant_t(uint32_t value);                     // NOLINT: VT_UI4
  _variant_t(int64_t value);                      // NOLINT: VT_I8
  _variant_t(uint8_t value);                      // NOLINT: VT_UI1
  _variant_t(float value);                        // NOLINT
  _variant_t(double value, VARTYPE vt = VT_R8);   // NOLINT
  _variant_t(bool value);                         // NOLINT: VT_BOOL
  // VT_BSTR; a null text gives an empty BSTR.
  _variant_t(const char* gbk);       // NOLINT
  _variant_t(const char16_t* text);  // NOLINT
  // VT_DISPATCH or VT_UNKNOWN, taking a reference when add_ref is true.
  _variant_t(IDispatch* object, bool add_ref = true);  // NOLINT
  _variant_t(IUnknown* object, bool add_ref = true);   // NOLINT
  ~_variant_t() { VariantClear(this); }

  _variant_t& operator=(const _variant_t& v);
  _variant_t& operator=(_variant_t&& v) noexcept;
  _variant_t& operator=(const VARIANT& v);

  // Frees the content and leaves VT_EMPTY.
  void Clear();
  // Hands the content to the caller, who clears it; leaves VT_EMPTY.
  VARIANT Detach();
  // Frees the content and takes over v's, leaving v VT_EMPTY.
  void Attach(VARIANT& v);
  // Converts in place (from src when given) to the type vt.
  void ChangeType(VARTYPE vt, const _variant_t* src = nullptr);
};

// The argument left out: VT_ERROR with DISP_E_PARAMNOTFOUND.
QOR_PLATFORM_API const _variant_t& MissingVariant();

}  // namespace com
