/*
 * Converts, copies and frees VARIANT values and manages the one-dimensional SAFEARRAYs they can
 * hold. VariantChangeType first calls Deref, which turns a by-reference source into a plain
 * variant that borrows the value, then Convert, which settles objects and error codes, sends text
 * through ToText and FromText, and passes numbers to StoreNumber as a Number. Results are built in
 * a local variant and reach dest only on success, so a failed call leaves dest as it was. A
 * destination must be initialised beforehand, because its old value is cleared.
 */
#include "platform/com/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/com/dispatch.h"

namespace com {

namespace {

// Returns 0 for types without a fixed size and for those that own something, such as strings and
// objects. Arrays are copied with memcpy and released with free, so admitting an owning type here
// would share or leak its elements.
size_t ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE: return 8;
    default: return 0;
  }
}

// VT_VARIANT is absent because a variant can refer to another variant only by reference, a case
// IsKnownType adds.
bool IsPlainType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT: return true;
    default: return false;
  }
}

// Guards the public functions against types whose payload they could not interpret. By-reference
// types are judged by what they point at, and arrays by their element type.
bool IsKnownType(VARTYPE vt) {
  if (vt & VT_BYREF) {
    VARTYPE base = vt & ~VT_BYREF;
    return (base & VT_ARRAY) ? ElementSize(base & VT_TYPEMASK) != 0
                             : IsPlainType(base) || base == VT_VARIANT;
  }
  // The comparison refuses any flag bit above VT_ARRAY, and the size check refuses elements such
  // as strings.
  if (vt & VT_ARRAY) return (vt & ~VT_ARRAY) < VT_ARRAY && ElementSize(vt & VT_TYPEMASK) != 0;
  return IsPlainType(vt);
}

// A number on its way between two variant types.
struct Number {
  // kind tells which one of i, u and r holds the value. Keeping 64-bit integers apart from reals
  // preserves digits that a double, with its 53-bit precision, would lose.
  enum Kind { kSigned, kUnsigned, kReal } kind = kSigned;
  int64_t i = 0;
  uint64_t u = 0;
  double r = 0;
};

Number Signed(int64_t v) {
  Number n;
  n.kind = Number::kSigned;
  n.i = v;
  return n;
}
Number Unsigned(uint64_t v) {
  Number n;
  n.kind = Number::kUnsigned;
  n.u = v;
  return n;
}
Number Real(double v) {
  Number n;
  n.kind = Number::kReal;
  n.r = v;
  return n;
}

bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Strips blanks at both ends and narrows the rest to char. The text may be used only if *ascii
// comes back true.
std::string AsciiTrimmed(std::u16string_view text, bool* ascii) {
  size_t b = 0, e = text.size();
  while (b < e && IsSpace(text[b])) ++b;
  while (e > b && IsSpace(text[e - 1])) --e;
  std::string out;
  *ascii = true;
  for (size_t i = b; i < e; ++i) {
    // Narrowing keeps just the low byte, so U+0131 would turn into '1' (0x31) and pass for a digit
    // if it were not flagged.
    if (text[i] > 0x7E) *ascii = false;
    out += static_cast<char>(text[i]);
  }
  return out;
}

// Only a is folded to lower case, so b must already be lower case.
bool EqualNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// Days from 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the end of the year. January and
  // February therefore belong to the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March becomes month 0 and February month 11. For 1970-01-01, yoe is 369 and doy is 306, so doe
  // is 135080; with era 4 the sum is 584388 + 135080 - 719468 = 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Reverses DaysFromCivil step by step. For z = 0, era is 4, doe 135080, yoe 369, doy 306 and mp
// 10, which gives day 1, month 1 and year 369 + 1600 + 1 = 1970.
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  // Division truncates toward zero, so negative day numbers are shifted first to land in the era
  // below.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

// The DATE of 1970-01-01. FormatDate subtracts it and ParseDate adds it: 45296 - 25569 = 19727
// days after 1970-01-01, which is 2024-01-05.
constexpr int64_t kDaysFrom1899To1970 = 25569;

// An OLE date: whole days count from 1899-12-30 and the fraction is the time
// of day, also for negative days (-1.25 is 1899-12-29 06:00).
std::u16string FormatDate(DATE date) {
  double whole = std::trunc(date);
  double fraction = std::fabs(date - whole);
  // Most times of day have no exact double, so the seconds are rounded, not cut off:
  // 0.395833333336 of a day becomes 34200 seconds, or 9:30:00.
  int64_t seconds = static_cast<int64_t>(std::llround(fraction * 86400.0));
  int64_t day = static_cast<int64_t>(whole);
  if (seconds >= 86400) {
    seconds -= 86400;
    day += date < 0 ? -1 : 1;
  }
  int64_t y;
  unsigned m, d;
  CivilFromDays(day - kDaysFrom1899To1970, &y, &m, &d);
  char buf[64];
  int n;
  // A time of exactly midnight is left out, so 45296.0 prints as "2024/1/5".
  if (seconds == 0)
    n = std::snprintf(buf, sizeof buf, "%lld/%u/%u", static_cast<long long>(y), m, d);
  else
    n = std::snprintf(buf, sizeof buf, "%lld/%u/%u %d:%02d:%02d", static_cast<long long>(y), m, d,
                      static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                      static_cast<int>(seconds % 60));
  return std::u16string(buf, buf + n);
}

// "y/m/d", "y-m-d", either followed by "h:mm[:ss]".
bool ParseDate(const std::string& text, DATE* out) {
  long long y = 0;
  unsigned mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char sep1 = 0, sep2 = 0;
  int used = 0;
  // %n stores how many characters were read and does not count as a conversion, so a full match
  // returns 5. What follows that position is parsed as the time.
  if (std::sscanf(text.c_str(), "%lld%c%u%c%u%n", &y, &sep1, &mo, &sep2, &d, &used) != 5) return false;
  if (sep1 != sep2 || (sep1 != '/' && sep1 != '-')) return false;
  std::string rest = text.substr(static_cast<size_t>(used));
  if (!rest.empty()) {
    int more = 0;
    int got = std::sscanf(rest.c_str(), " %u:%u%n", &h, &mi, &more);
    if (got != 2) return false;
    std::string tail = rest.substr(static_cast<size_t>(more));
    if (!tail.empty()) {
      int last = 0;
      // The seconds must use up the rest of the text, so trailing characters make the whole date
      // fail.
      if (std::sscanf(tail.c_str(), ":%u%n", &s, &last) != 1 || tail.size() != static_cast<size_t>(last))
        return false;
    }
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || y < 100 || y > 9999)
    return false;
  int64_t days = DaysFromCivil(y, mo, d) + kDaysFrom1899To1970;
  int64_t y2;
  unsigned m2, d2;
  // DaysFromCivil does not check the length of the month, so the date is converted back and
  // compared. 2024/2/30 comes back as 1 March, and the differing month rejects it.
  CivilFromDays(days - kDaysFrom1899To1970, &y2, &m2, &d2);
  if (m2 != mo || d2 != d) return false;  // 2023/2/30
  // Before 1899-12-30 the fraction is subtracted from the negative day, since it still counts time
  // forward: 1899-12-29 06:00 becomes -1 - 0.25 = -1.25.
  double fraction = (h * 3600.0 + mi * 60.0 + s) / 86400.0;
  *out = days >= 0 ? days + fraction : days - fraction;
  return true;
}

// Reads whole numbers as 64-bit integers to keep every digit, and anything else as a double.
// Whether the value fits the target type is decided later by StoreNumber.
HRESULT ParseNumber(std::u16string_view text, Number* out) {
  bool ascii;
  std::string s = AsciiTrimmed(text, &ascii);
  if (!ascii || s.empty()) return DISP_E_TYPEMISMATCH;
  const char* b = s.data();
  const char* e = b + s.size();
  bool negative = false;
  // The sign is taken off by hand because std::from_chars does not accept a leading plus.
  if (*b == '+' || *b == '-') {
    negative = *b == '-';
    ++b;
  }
  if (b == e) return DISP_E_TYPEMISMATCH;
  bool digits_only = true;
  for (const char* p = b; p < e; ++p)
    if (*p < '0' || *p > '9') digits_only = false;
  if (digits_only) {
    uint64_t u = 0;
    auto r = std::from_chars(b, e, u);
    if (r.ec == std::errc() && r.ptr == e) {
      if (!negative) {
        *out = Unsigned(u);
        return S_OK;
      }
      // A negative number may have a magnitude one larger than INT64_MAX. For 9223372036854775808,
      // 0 - u wraps to the bit pattern of INT64_MIN.
      if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) {
        *out = Signed(static_cast<int64_t>(0 - u));
        return S_OK;
      }
    }
  }
  // Digit strings too long for the integer types also arrive here and are read as a rounded
  // double.
  double d = 0;
  auto r = std::from_chars(b, e, d);
  if (r.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  // from_chars stops at the first character it cannot use and also understands "inf" and "nan".
  // The end check refuses "12abc", and the other two refuse those words.
  if (r.ec != std::errc() || r.ptr != e || std::isnan(d) || std::isinf(d)) return DISP_E_TYPEMISMATCH;
  *out = Real(negative ? -d : d);
  return S_OK;
}

std::u16string Ascii(const char* s, int n) { return std::u16string(s, s + n); }

std::u16string FormatNumber(const Number& n, VARTYPE from) {
  char buf[64];
  int len = 0;
  switch (n.kind) {
    case Number::kSigned:
      len = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n.i));
      break;
    case Number::kUnsigned:
      len = std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(n.u));
      break;
    case Number::kReal:
      // A float is reliable to about 7 digits and a double to 15. More digits would expose the
      // binary rounding, printing 0.1f as 0.100000001490116.
      len = std::snprintf(buf, sizeof buf, from == VT_R4 ? "%.7G" : "%.15G", n.r);
      break;
  }
  return Ascii(buf, len);
}

// The number a plain numeric variant holds.
bool NumberOf(const VARIANT& v, Number* out) {
  switch (v.vt) {
    // An empty variant counts as zero.
    case VT_EMPTY: *out = Signed(0); return true;
    case VT_I1: *out = Signed(v.cVal); return true;
    case VT_UI1: *out = Signed(v.bVal); return true;
    case VT_I2: *out = Signed(v.iVal); return true;
    case VT_UI2: *out = Signed(v.uiVal); return true;
    case VT_I4:
    case VT_INT: *out = Signed(v.lVal); return true;
    case VT_UI4:
    case VT_UINT: *out = Signed(v.ulVal); return true;
    case VT_I8: *out = Signed(v.llVal); return true;
    case VT_UI8: *out = Unsigned(v.ullVal); return true;
    case VT_R4: *out = Real(v.fltVal); return true;
    case VT_R8:
    case VT_DATE: *out = Real(v.dblVal); return true;
    case VT_BOOL: *out = Signed(v.boolVal ? -1 : 0); return true;
    default: return false;
  }
}

// An integer in [lo, hi], from any number; reals round half to even.
HRESULT IntegerIn(const Number& n, long double lo, long double hi, int64_t* si, uint64_t* ui) {
  long double value;
  switch (n.kind) {
    case Number::kSigned: value = static_cast<long double>(n.i); break;
    case Number::kUnsigned: value = static_cast<long double>(n.u); break;
    default:
      // NaN compares false with both bounds and would slip through the range check below.
      if (std::isnan(n.r)) return DISP_E_OVERFLOW;
      // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. Rounding comes before the
      // range check, so 255.4 still fits a byte while 255.5 becomes 256 and overflows.
      value = std::nearbyint(static_cast<long double>(n.r));
      break;
  }
  if (value < lo || value > hi) return DISP_E_OVERFLOW;
  if (n.kind == Number::kUnsigned) {
    *ui = n.u;
    *si = static_cast<int64_t>(n.u);
  } else if (n.kind == Number::kSigned) {
    *si = n.i;
    *ui = static_cast<uint64_t>(n.i);
  } else {
    // Positive values are converted through uint64_t because they may lie above INT64_MAX.
    if (value < 0) {
      *si = static_cast<int64_t>(value);
      *ui = static_cast<uint64_t>(*si);
    } else {
      *ui = static_cast<uint64_t>(value);
      *si = static_cast<int64_t>(*ui);
    }
  }
  return S_OK;
}

double RealOf(const Number& n) {
  switch (n.kind) {
    case Number::kSigned: return static_cast<double>(n.i);
    case Number::kUnsigned: return static_cast<double>(n.u);
    default: return n.r;
  }
}

// Writes the number as type vt into *out (already VT_EMPTY).
HRESULT StoreNumber(const Number& n, VARTYPE vt, VARIANT* out) {
  int64_t s = 0;
  uint64_t u = 0;
  HRESULT hr = S_OK;
  // Stores its result in hr as well as returning it, so each case can test the call and then
  // return hr.
  auto range = [&](long double lo, long double hi) { return hr = IntegerIn(n, lo, hi, &s, &u); };
  switch (vt) {
    case VT_I1:
      if (FAILED(range(-128, 127))) return hr;
      out->cVal = static_cast<int8_t>(s);
      break;
    case VT_UI1:
      if (FAILED(range(0, 255))) return hr;
      out->bVal = static_cast<uint8_t>(u);
      break;
    case VT_I2:
      if (FAILED(range(-32768, 32767))) return hr;
      out->iVal = static_cast<int16_t>(s);
      break;
    case VT_UI2:
      if (FAILED(range(0, 65535))) return hr;
      out->uiVal = static_cast<uint16_t>(u);
      break;
    case VT_I4:
    case VT_INT:
      if (FAILED(range(INT32_MIN, INT32_MAX))) return hr;
      out->lVal = static_cast<int32_t>(s);
      break;
    case VT_UI4:
    case VT_UINT:
      if (FAILED(range(0, UINT32_MAX))) return hr;
      out->ulVal = static_cast<uint32_t>(u);
      break;
    case VT_I8:
      if (FAILED(range(static_cast<long double>(INT64_MIN), static_cast<long double>(INT64_MAX))))
        return hr;
      // Where long double is no more precise than double, INT64_MAX rounds up to 2^63 and the
      // check above would let an unsigned 2^63 through. This integer comparison is exact.
      if (n.kind == Number::kUnsigned && n.u > static_cast<uint64_t>(INT64_MAX)) return DISP_E_OVERFLOW;
      out->llVal = s;
      break;
    case VT_UI8:
      if (FAILED(range(0, static_cast<long double>(UINT64_MAX)))) return hr;
      if (n.kind == Number::kSigned && n.i < 0) return DISP_E_OVERFLOW;
      out->ullVal = u;
      break;
    case VT_R4: {
      double r = RealOf(n);
      if (std::fabs(r) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      out->fltVal = static_cast<float>(r);
      break;
    }
    case VT_R8: out->dblVal = RealOf(n); break;
    case VT_DATE: {
      double r = RealOf(n);
      if (r < -657434.0 || r >= 2958466.0) return DISP_E_OVERFLOW;  // years 100 to 9999
      out->date = r;
      break;
    }
    // Any nonzero number is true, including 0.5, because nothing is rounded first.
    case VT_BOOL: out->boolVal = RealOf(n) != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    default: return DISP_E_TYPEMISMATCH;
  }
  // The type is set last, so every error return above leaves *out as VT_EMPTY with nothing to
  // free.
  out->vt = vt;
  return S_OK;
}

// Tries the special forms of booleans and dates first, then falls back to a number. "0" therefore
// converts to VARIANT_FALSE, and "45296.5" to a date given as a day count.
HRESULT FromText(BSTR text, VARTYPE vt, VARIANT* out) {
  std::u16string_view view = qor_platform::BstrView(text);
  if (vt == VT_BOOL) {
    bool ascii;
    std::string s = AsciiTrimmed(view, &ascii);
    if (ascii && (EqualNoCase(s, "true") || EqualNoCase(s, "#true#"))) {
      out->vt = VT_BOOL;
      out->boolVal = VARIANT_TRUE;
      return S_OK;
    }
    if (ascii && (EqualNoCase(s, "false") || EqualNoCase(s, "#false#"))) {
      out->vt = VT_BOOL;
      out->boolVal = VARIANT_FALSE;
      return S_OK;
    }
  }
  if (vt == VT_DATE) {
    bool ascii;
    std::string s = AsciiTrimmed(view, &ascii);
    DATE d;
    if (ascii && ParseDate(s, &d)) {
      out->vt = VT_DATE;
      out->date = d;
      return S_OK;
    }
  }
  Number n;
  HRESULT hr = ParseNumber(view, &n);
  if (FAILED(hr)) return hr;
  return StoreNumber(n, vt, out);
}

HRESULT ToText(const VARIANT& v, uint16_t flags, VARIANT* out) {
  std::u16string text;
  // Empty yields an allocated string of length 0, so on success bstrVal is never null.
  if (v.vt == VT_EMPTY) {
  } else if (v.vt == VT_BOOL) {
    if (flags & VARIANT_ALPHABOOL)
      text = v.boolVal ? u"True" : u"False";
    else
      text = v.boolVal ? u"-1" : u"0";
  } else if (v.vt == VT_DATE) {
    text = FormatDate(v.date);
  } else {
    Number n;
    if (!NumberOf(v, &n)) return DISP_E_TYPEMISMATCH;
    text = FormatNumber(n, v.vt);
  }
  BSTR b = qor_platform::AllocBstr(text);
  if (!b) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  out->bstrVal = b;
  return S_OK;
}

// The value of an object: its IDispatch value member, read as a property.
HRESULT ValueOf(IUnknown* object, VARIANT* value) {
  if (!object) return DISP_E_TYPEMISMATCH;
  IDispatch* dispatch = nullptr;
  if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch)
    return DISP_E_TYPEMISMATCH;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VariantInit(value);
  HRESULT hr =
      dispatch->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, value, nullptr, nullptr);
  dispatch->Release();
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  // Refusing an object as the value means Convert never has to follow a chain of objects, which
  // could be endless.
  if (value->vt == VT_DISPATCH || value->vt == VT_UNKNOWN) {
    VariantClear(value);
    return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

// Converts a plain (not by-reference) value into *out, which is VT_EMPTY.
HRESULT Convert(const VARIANT& src, uint16_t flags, VARTYPE vt, VARIANT* out) {
  // Equal types are copied, not converted. This is the only way an array gets through, and the
  // result owns its own data.
  if (src.vt == vt) return VariantCopy(out, &src);
  if (src.vt & VT_ARRAY) return DISP_E_TYPEMISMATCH;
  if (vt == VT_EMPTY) return S_OK;
  if (vt == VT_NULL) {
    if (src.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
    out->vt = VT_NULL;
    return S_OK;
  }
  if (src.vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    IUnknown* object = src.punkVal;
    if (!object) {
      out->vt = vt;
      out->punkVal = nullptr;
      return S_OK;
    }
    void* p = nullptr;
    // The reference handed out by QueryInterface becomes the one *out owns, so no AddRef follows.
    HRESULT hr = object->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p);
    if (FAILED(hr) || !p) return vt == VT_DISPATCH ? E_NOINTERFACE : hr;
    out->vt = vt;
    out->punkVal = static_cast<IUnknown*>(p);
    return S_OK;
  }
  // An object is converted through its value property unless the flags forbid it. ValueOf returns
  // no objects, so this recursion goes one level deep.
  if (src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH) {
    if (flags & VARIANT_NOVALUEPROP) return DISP_E_TYPEMISMATCH;
    VARIANT value;
    HRESULT hr = ValueOf(src.punkVal, &value);
    if (FAILED(hr)) return hr;
    hr = Convert(value, flags, vt, out);
    VariantClear(&value);
    return hr;
  }
  if (src.vt == VT_ERROR || vt == VT_ERROR) {
    if (src.vt == VT_ERROR && (vt == VT_I4 || vt == VT_UI4)) {
      out->vt = vt;
      // The 32 bits are kept as they are, also for VT_UI4: DISP_E_PARAMNOTFOUND, 0x80020004, reads
      // there as 2147614724.
      out->lVal = src.scode;
      return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
  }
  if (vt == VT_BSTR) return ToText(src, flags, out);
  if (src.vt == VT_BSTR) return FromText(src.bstrVal, vt, out);
  Number n;
  if (!NumberOf(src, &n)) return DISP_E_BADVARTYPE;
  return StoreNumber(n, vt, out);
}

// The value a by-reference variant points at, as a plain variant that
// borrows it (nothing to free).
HRESULT Deref(const VARIANT& src, VARIANT* plain) {
  VariantInit(plain);
  if (!(src.vt & VT_BYREF)) {
    *plain = src;
    return S_OK;
  }
  if (!src.byref) return E_INVALIDARG;
  VARTYPE base = src.vt & ~VT_BYREF;
  // A referenced variant may itself be by reference, so it is followed in turn.
  if (base == VT_VARIANT) return Deref(*src.pvarVal, plain);
  plain->vt = base;
  if (base & VT_ARRAY) {
    plain->parray = *static_cast<SAFEARRAY**>(src.byref);
    return S_OK;
  }
  switch (base) {
    case VT_BSTR: plain->bstrVal = *src.pbstrVal; break;
    case VT_UNKNOWN:
    case VT_DISPATCH: plain->punkVal = *static_cast<IUnknown**>(src.byref); break;
    default: {
      size_t size = ElementSize(base);
      // By-reference VT_EMPTY and VT_NULL pass IsKnownType but have no size, and so end here.
      if (!size) return DISP_E_BADVARTYPE;
      // Union members share one address, so copying the bytes to the start fills whichever member
      // base selects.
      std::memcpy(&plain->llVal, src.byref, size);
      break;
    }
  }
  return S_OK;
}

}  // namespace

void VariantInit(VARIANT* v) {
  // Zeroing everything leaves the pointer members null, not just the type empty.
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

// Frees according to the type and then resets to VT_EMPTY, so a second clear does nothing.
// By-reference variants own nothing and are only reset. On an error the variant is unchanged, as
// with a locked array.
HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!IsKnownType(v->vt)) return DISP_E_BADVARTYPE;
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      HRESULT hr = SafeArrayDestroy(v->parray);
      if (FAILED(hr)) return hr;
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) {
      v->punkVal->Release();
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!IsKnownType(src->vt)) return DISP_E_BADVARTYPE;
  if (dest == src) return S_OK;
  // Starts as a bitwise copy, which is enough for numbers and by-reference types. The branches
  // below replace whatever would otherwise be owned twice.
  VARIANT copy = *src;
  if (!(src->vt & VT_BYREF)) {
    if (src->vt & VT_ARRAY) {
      if (src->parray) {
        HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
        if (FAILED(hr)) return hr;
      }
    } else if (src->vt == VT_BSTR) {
      if (src->bstrVal) {
        // The length is passed explicitly so that zeros inside the string survive.
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
      }
    } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
      src->punkVal->AddRef();
    }
  }
  // The copy is complete before dest is cleared. If both hold the same object, the AddRef above
  // keeps it alive through this release.
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  VARIANT plain;
  HRESULT hr = Deref(*src, &plain);
  if (FAILED(hr)) return hr;
  VARIANT copy;
  VariantInit(&copy);
  // Copies into a local first, because plain may borrow from dest itself when src refers to it.
  hr = VariantCopy(&copy, &plain);
  if (FAILED(hr)) return hr;
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (!IsKnownType(src->vt) || !IsKnownType(vt) || (vt & VT_BYREF)) return DISP_E_BADVARTYPE;
  VARIANT plain;
  HRESULT hr = Deref(*src, &plain);
  if (FAILED(hr)) return hr;
  // The conversion runs in a separate variant, so dest may be the same variant as src: the old
  // value is released only after the new one is finished.
  VARIANT out;
  VariantInit(&out);
  hr = Convert(plain, flags, vt, &out);
  if (FAILED(hr)) return hr;
  VariantClear(dest);
  *dest = out;
  return S_OK;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower, ULONG count) {
  size_t size = ElementSize(vt);
  if (!size) return nullptr;
  auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!array) return nullptr;
  // calloc(0) may return null, which would look like a failed allocation, so an empty vector still
  // gets room for one element. New elements are zero.
  array->pvData = std::calloc(count ? count : 1, size);
  if (!array->pvData) {
    std::free(array);
    return nullptr;
  }
  array->cDims = 1;
  array->cbElements = static_cast<ULONG>(size);
  array->rgsabound[0].cElements = count;
  array->rgsabound[0].lLbound = lower;
  array->vt = vt;
  return array;
}

// A locked array is refused because someone may still hold the data pointer from
// SafeArrayAccessData.
HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  if (array->cLocks) return DISP_E_ARRAYISLOCKED;
  std::free(array->pvData);
  std::free(array);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!array) return S_OK;
  // Creating a new vector starts its lock count at zero, so a copy of a locked array is itself
  // unlocked. A single bound describes the whole array because vectors have one dimension.
  SAFEARRAY* copy =
      SafeArrayCreateVector(array->vt, array->rgsabound[0].lLbound, array->rgsabound[0].cElements);
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy->pvData, array->pvData,
              static_cast<size_t>(array->cbElements) * array->rgsabound[0].cElements);
  *out = copy;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  // Locks are counted, so each successful call needs its own SafeArrayUnaccessData before the
  // array can be destroyed.
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  // Without this check an unmatched call would wrap the unsigned count and leave the array locked.
  if (!array->cLocks) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  // Dimensions are numbered from 1, and these arrays have just one.
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

// The bound is inclusive: 3 elements from 0 give 2, and an empty vector from 0 gives -1. The sum
// is done in 64 bits because the count is unsigned.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = static_cast<LONG>(array->rgsabound[0].lLbound +
                             static_cast<int64_t>(array->rgsabound[0].cElements) - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (!array || !vt) return E_INVALIDARG;
  *vt = array->vt;
  return S_OK;
}

}  // namespace com
