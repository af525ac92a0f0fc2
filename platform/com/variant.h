// VARIANT: a tagged value of Automation (numbers, booleans, BSTR texts,
// interface pointers, one-dimensional arrays), and the calls that copy, clear
// and convert it.
//
// A VARIANT owns what it holds: its BSTR, its array and one reference on its
// interface pointer; VariantClear frees them and leaves VT_EMPTY. A value
// with VT_BYREF only points at a value that someone else owns.
#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "qor_platform_export.h"

namespace com {

struct IDispatch;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

// One-dimensional arrays of fixed-size numbers (VT_I1 ... VT_R8, VT_BOOL).
struct SAFEARRAY {
  uint16_t cDims;
  uint16_t fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
  VARTYPE vt;  // the element type
};

// A VT_ERROR value of DISP_E_PARAMNOTFOUND stands for an argument left out.
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    int64_t llVal;
    int32_t lVal;
    uint8_t bVal;
    int16_t iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    int8_t cVal;
    uint16_t uiVal;
    uint32_t ulVal;
    uint64_t ullVal;
    int32_t intVal;
    uint32_t uintVal;
    BSTR* pbstrVal;
    VARIANT* pvarVal;
    void* byref;
  };
};
using VARIANTARG = VARIANT;

// Flags of VariantChangeType: VARIANT_ALPHABOOL writes booleans as "True"
// and "False" (else "-1" and "0"); VARIANT_NOVALUEPROP converts an interface
// pointer without asking it for its value.
constexpr uint16_t VARIANT_NOVALUEPROP = 0x1;
constexpr uint16_t VARIANT_ALPHABOOL = 0x2;

QOR_PLATFORM_API void VariantInit(VARIANT* v);
// Frees what v holds and leaves VT_EMPTY; DISP_E_BADVARTYPE for a type this
// layer does not know (v is then left as it was).
QOR_PLATFORM_API HRESULT VariantClear(VARIANT* v);
// Clears dest, then copies src into it: a BSTR and an array are copied, an
// interface pointer takes a reference.
QOR_PLATFORM_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// VariantCopy of the value that a VT_BYREF source points at.
QOR_PLATFORM_API HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// Converts src to the type vt into dest (which may be src itself); dest is
// cleared first when the conversion succeeds and left as it was when it
// fails. DISP_E_TYPEMISMATCH when the value has no such form,
// DISP_E_OVERFLOW when it does not fit, DISP_E_BADVARTYPE for an unknown type.
// Texts and numbers convert as the invariant locale writes them ("1.5",
// "1E+21"); reals round to integers half to even; dates are written
// "2024/1/5 9:30:00" (the date alone at midnight). An interface pointer
// converts to a plain value through its IDispatch value member.
QOR_PLATFORM_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt);

// Arrays. The vector has `count` elements from index `lower`; null for an
// element type other than the fixed-size numbers or when memory runs out.
QOR_PLATFORM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower, ULONG count);
QOR_PLATFORM_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
QOR_PLATFORM_API HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** out);
QOR_PLATFORM_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
QOR_PLATFORM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
QOR_PLATFORM_API UINT SafeArrayGetDim(SAFEARRAY* array);
QOR_PLATFORM_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
QOR_PLATFORM_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
QOR_PLATFORM_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);

}  // namespace com
