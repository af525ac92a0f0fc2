// BSTR, VARIANT conversions and _variant_t.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/variant_t.h"

namespace {

using namespace com;  // NOLINT: the names under test

// Lengths come from the string's own count, so a zero inside the text does not end it: "a\0b" is 3
// units and 6 bytes, with a terminator after them at index 3.
TEST(BstrTest, KeepsItsLengthAndItsZeros) {
  BSTR b = SysAllocStringLen(u"a\0b", 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 6u);
  EXPECT_EQ(b[3], 0);
  EXPECT_EQ(qor_platform::BstrView(b), std::u16string_view(u"a\0b", 3));
  SysFreeString(b);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  BSTR zeros = SysAllocStringLen(nullptr, 2);
  // Two units were asked for without source text. The OR of all three is 0 only if both units and
  // the terminator are zero.
  EXPECT_EQ(zeros[0] | zeros[1] | zeros[2], 0);
  SysFreeString(zeros);
  SysFreeString(nullptr);
}

// The result owns its string, so the caller must pass it to VariantClear.
VARIANT Text(const char16_t* s) {
  VARIANT v;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(s);
  return v;
}

std::u16string AsText(const VARIANT& v) { return std::u16string(qor_platform::BstrView(v.bstrVal)); }

// Each row converts one value to text. The flags column matters only for the second boolean row,
// where it turns "-1" into "True".
TEST(VariantTest, ConversionsToText) {
  struct Case {
    VARIANT from;
    uint16_t flags;
    const char16_t* text;
  };
  VARIANT i4, r8, r4, big, boolean, date, empty, u8;
  VariantInit(&empty);
  i4.vt = VT_I4, i4.lVal = -42;
  r8.vt = VT_R8, r8.dblVal = 1.5;
  // 0.1f is not exactly 0.1. As a double it is about 0.10000000149, so "0.1" comes out only
  // because a float is printed with 7 significant digits.
  r4.vt = VT_R4, r4.fltVal = 0.1f;
  big.vt = VT_R8, big.dblVal = 1e21;
  boolean.vt = VT_BOOL, boolean.boolVal = VARIANT_TRUE;
  date.vt = VT_DATE, date.date = 45296.395833333336;  // 2024-01-05 09:30
  u8.vt = VT_UI8, u8.ullVal = 18446744073709551615ull;
  const Case cases[] = {
      {i4, 0, u"-42"},
      {r8, 0, u"1.5"},
      {r4, 0, u"0.1"},
      {big, 0, u"1E+21"},
      {boolean, 0, u"-1"},
      {boolean, VARIANT_ALPHABOOL, u"True"},
      {date, 0, u"2024/1/5 9:30:00"},
      {empty, 0, u""},
      {u8, 0, u"18446744073709551615"},
  };
  for (const Case& c : cases) {
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &c.from, c.flags, VT_BSTR), S_OK) << c.from.vt;
    EXPECT_EQ(AsText(out), c.text);
    VariantClear(&out);
  }
}

// The value column is compared only in rows that expect S_OK. Failing rows check the error code
// and that the destination is still empty.
TEST(VariantTest, ConversionsFromTextAndBetweenNumbers) {
  struct Case {
    const char16_t* text;
    VARTYPE vt;
    HRESULT hr;
    double value;
  };
  const Case cases[] = {
      {u" 12 ", VT_I4, S_OK, 12},
      {u"-7", VT_I2, S_OK, -7},
      {u"2.5", VT_I4, S_OK, 2},
      {u"3.5", VT_I4, S_OK, 4},  // half to even
      {u"1.5e3", VT_R8, S_OK, 1500},
      {u"abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"300", VT_UI1, DISP_E_OVERFLOW, 0},
      {u"-1", VT_UI4, DISP_E_OVERFLOW, 0},
      {u"99999999999", VT_I4, DISP_E_OVERFLOW, 0},
      {u"true", VT_BOOL, S_OK, -1},
      {u"0", VT_BOOL, S_OK, 0},
      {u"\x4E2D", VT_R8, DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    VARIANT from = Text(c.text);
    VARIANT out;
    VariantInit(&out);
    // The failure message shows only the first character of the text.
    EXPECT_EQ(VariantChangeType(&out, &from, 0, c.vt), c.hr) << std::string(c.text, c.text + 1);
    if (c.hr == S_OK) {
      // Converting the result on to VT_R8 lets one column check every target type. "true" becomes
      // VARIANT_TRUE, which reads back as -1.
      VARIANT r8;
      VariantInit(&r8);
      ASSERT_EQ(VariantChangeType(&r8, &out, 0, VT_R8), S_OK);
      EXPECT_EQ(r8.dblVal, c.value);
    } else {
      EXPECT_EQ(out.vt, VT_EMPTY);  // a failed conversion leaves dest alone
    }
    VariantClear(&from);
  }
  // The date has the right form but names a day that February lacks, so neither the date parser
  // nor the number parser takes it.
  VARIANT date = Text(u"2024/2/30");
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(VariantChangeType(&out, &date, 0, VT_DATE), DISP_E_TYPEMISMATCH);
  VariantClear(&date);
  VARIANT null;
  null.vt = VT_NULL;
  EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  VARIANT unknown;
  // A type outside the known set must be refused, since VariantClear cannot tell what such a
  // variant owns.
  unknown.vt = 0x0FF0;
  EXPECT_EQ(VariantClear(&unknown), DISP_E_BADVARTYPE);
}

TEST(VariantTest, CopyAndByReference) {
  VARIANT a = Text(u"shared");
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &a), S_OK);
  // Different pointers show that the copy has a string of its own, so both variants are cleared
  // separately below.
  EXPECT_NE(copy.bstrVal, a.bstrVal);
  EXPECT_EQ(AsText(copy), u"shared");
  VARIANT ref;
  ref.vt = VT_BYREF | VT_BSTR;
  // ref only points at a's string pointer, so a must stay alive for as long as ref is read.
  ref.pbstrVal = &a.bstrVal;
  VARIANT deref;
  VariantInit(&deref);
  ASSERT_EQ(VariantCopyInd(&deref, &ref), S_OK);
  EXPECT_EQ(AsText(deref), u"shared");
  VARIANT n;
  VariantInit(&n);
  // The reference is followed first, and it is the text "shared" that fails to parse as a number.
  EXPECT_EQ(VariantChangeType(&n, &ref, 0, VT_I4), DISP_E_TYPEMISMATCH);
  VariantClear(&ref);  // by reference: nothing freed
  VariantClear(&deref);
  VariantClear(&copy);
  VariantClear(&a);

  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 3);
  ASSERT_NE(bytes, nullptr);
  std::memcpy(bytes->pvData, "abc", 3);
  VARIANT array;
  array.vt = VT_ARRAY | VT_UI1;
  // From here the variant owns the array, and VariantClear(&array) frees it. A separate
  // SafeArrayDestroy would free it twice.
  array.parray = bytes;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &array), S_OK);
  EXPECT_EQ(std::memcmp(copy.parray->pvData, "abc", 3), 0);
  LONG upper = 0;
  EXPECT_EQ(SafeArrayGetUBound(copy.parray, 1, &upper), S_OK);
  // The upper bound is inclusive: lower bound 0 plus 3 elements minus 1.
  EXPECT_EQ(upper, 2);
  void* data;
  SafeArrayAccessData(copy.parray, &data);
  // While the data is being accessed the array is locked. The refused clear leaves the variant
  // intact, so the same call succeeds after the unlock.
  EXPECT_EQ(VariantClear(&copy), DISP_E_ARRAYISLOCKED);
  SafeArrayUnaccessData(copy.parray);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  VariantClear(&array);
  // Vectors hold only plain fixed-size elements, and strings are not among them.
  EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 1), nullptr);
}

TEST(VariantTTest, HoldsFreesAndConverts) {
  _variant_t gbk("\xD6\xD0\xCE\xC4");  // 中文 in GBK
  EXPECT_EQ(gbk.vt, VT_BSTR);
  EXPECT_EQ(AsText(gbk), u"\x4E2D\x6587");
  _variant_t copy = gbk;
  EXPECT_NE(copy.bstrVal, gbk.bstrVal);
  _variant_t number(int32_t{5});
  number.ChangeType(VT_BSTR);
  EXPECT_EQ(AsText(number), u"5");
  _variant_t word("x");
  try {
    // A failed conversion is reported by an exception, so reaching the next line is itself a
    // failure.
    word.ChangeType(VT_I4);
    ADD_FAILURE() << "no error";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
  }
  EXPECT_EQ(word.vt, VT_BSTR);  // unchanged
  // Detach hands the string over and leaves word empty, so the plain VARIANT has to be cleared by
  // hand.
  VARIANT taken = word.Detach();
  EXPECT_EQ(word.vt, VT_EMPTY);
  VariantClear(&taken);
  EXPECT_EQ(MissingVariant().vt, VT_ERROR);
  EXPECT_EQ(MissingVariant().scode, DISP_E_PARAMNOTFOUND);
  _variant_t flag(true);
  EXPECT_EQ(flag.boolVal, VARIANT_TRUE);
  _variant_t null_text(static_cast<const char*>(nullptr));
  // A null C string becomes an allocated empty string, not a null BSTR.
  EXPECT_EQ(SysStringLen(null_text.bstrVal), 0u);
  EXPECT_NE(null_text.bstrVal, nullptr);
}

}  // namespace
