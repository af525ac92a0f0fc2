// DomNode: data types of elements (the dt:dt attribute of the namespace
// "urn:schemas-microsoft-com:datatypes") and the typed values they give.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/xml/dom_node_internal.h"
#include "platform/com/xml/text_internal.h"

namespace qor_platform {
namespace xml {

namespace {

// Converts between the text of XML nodes and typed VARIANT values, guided by a type name stored on
// the element in an attribute. Reading finds that attribute, looks its name up in a table and
// parses the node's text by the entry's form; writing turns the VARIANT back into text under the
// same entry and stores it through put_text. Dates pass through an intermediate text form in both
// directions, because VariantChangeType does the actual conversion. Setting a type first tests the
// element's present text against it, so a type that does not fit is refused before the tree
// changes.
const char kDatatypesUri[] = "urn:schemas-microsoft-com:datatypes";

// The parsing rule a type name selects. Many names share one: "i4", "r8" and "number" are all
// kNumber and differ just in their target VARTYPE.
enum class Form { kText, kChar, kBool, kNumber, kDate, kDateTime, kTime, kBase64, kHex, kNone };

// One row of the type table. vt is the target VariantChangeType gets for numbers when reading, and
// for numbers, booleans and dates when writing. Text, char and binary forms take their own route
// and do not convert through it.
struct TypeInfo {
  const char* name;
  Form form;
  com::VARTYPE vt;
};

// clang-format off
const TypeInfo kTypes[] = {
    {"string", Form::kText, com::VT_BSTR},     {"uri", Form::kText, com::VT_BSTR},
    {"uuid", Form::kText, com::VT_BSTR},       {"id", Form::kText, com::VT_BSTR},
    {"idref", Form::kText, com::VT_BSTR},      {"idrefs", Form::kText, com::VT_BSTR},
    {"entity", Form::kText, com::VT_BSTR},     {"entities", Form::kText, com::VT_BSTR},
    {"nmtoken", Form::kText, com::VT_BSTR},    {"nmtokens", Form::kText, com::VT_BSTR},
    {"notation", Form::kText, com::VT_BSTR},   {"enumeration", Form::kText, com::VT_BSTR},
    {"char", Form::kChar, com::VT_UI2},        {"boolean", Form::kBool, com::VT_BOOL},
    {"i1", Form::kNumber, com::VT_I1},         {"i2", Form::kNumber, com::VT_I2},
    {"i4", Form::kNumber, com::VT_I4},         {"int", Form::kNumber, com::VT_I4},
    {"i8", Form::kNumber, com::VT_I8},         {"ui1", Form::kNumber, com::VT_UI1},
    {"ui2", Form::kNumber, com::VT_UI2},       {"ui4", Form::kNumber, com::VT_UI4},
    {"ui8", Form::kNumber, com::VT_UI8},       {"r4", Form::kNumber, com::VT_R4},
    {"r8", Form::kNumber, com::VT_R8},         {"float", Form::kNumber, com::VT_R8},
    {"number", Form::kNumber, com::VT_R8},     {"date", Form::kDate, com::VT_DATE},
    {"dateTime", Form::kDateTime, com::VT_DATE}, {"dateTime.tz", Form::kDateTime, com::VT_DATE},
    {"time", Form::kTime, com::VT_DATE},       {"time.tz", Form::kTime, com::VT_DATE},
    {"bin.base64", Form::kBase64, com::VT_ARRAY | com::VT_UI1},
    {"bin.hex", Form::kHex, com::VT_ARRAY | com::VT_UI1},
    // Currency values have no VARIANT form in this layer.
    {"fixed.14.4", Form::kNone, com::VT_EMPTY},
};
// clang-format on

const TypeInfo* FindType(const std::string& name) {
  // The comparison is exact, so case counts: "dateTime" is found, "datetime" is not. Callers treat
  // a null result as an unknown type.
  for (const TypeInfo& t : kTypes)
    if (name == t.name) return &t;
  return nullptr;
}

// Matches by namespace URI and local name rather than by prefix, so the attribute is found
// whatever prefix the document binds to that URI. An attribute without a namespace never matches.
xmlAttrPtr TypeAttribute(xmlNodePtr element) {
  for (xmlAttrPtr a = element->properties; a; a = a->next)
    if (a->ns && xmlStrEqual(a->ns->href, reinterpret_cast<const xmlChar*>(kDatatypesUri)) &&
        xmlStrEqual(a->name, reinterpret_cast<const xmlChar*>("dt")))
      return a;
  return nullptr;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits four 6-bit digits, with '=' for each missing byte. The
// single byte 0x4D gives v = 0x4D0000, digits 19 and 16, and so "TQ==".
std::string EncodeBase64(const uint8_t* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; i += 3) {
    uint32_t v = static_cast<uint32_t>(p[i]) << 16;
    if (i + 1 < n) v |= static_cast<uint32_t>(p[i + 1]) << 8;
    if (i + 2 < n) v |= p[i + 2];
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < n ? kBase64[(v >> 6) & 63] : '=';
    out += i + 2 < n ? kBase64[v & 63] : '=';
  }
  return out;
}

// Collects 6 bits per digit and writes a byte as soon as 8 are there. For "TQ==", 19 and 16 make
// 1232 in 12 bits; 1232 >> 4 is 0x4D, and the 4 bits left over are dropped. Old high bits that
// shift out of v do not matter, since each byte is masked from the low end.
bool DecodeBase64(const std::string& text, std::string* out) {
  uint32_t v = 0;
  int bits = 0;
  bool padded = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      padded = true;
      continue;
    }
    const char* at = std::strchr(kBase64, c);
    // strchr also finds the terminating zero of the alphabet, so a zero character needs its own
    // test or it would count as digit 64. A digit after '=' is refused too.
    if (!at || !c || padded) return false;
    v = (v << 6) | static_cast<uint32_t>(at - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<char>((v >> bits) & 0xFF));
    }
  }
  return true;
}

// Two digits make one byte, so an odd length fails at once; empty text gives no bytes and
// succeeds. Unlike base64, white space is not skipped.
bool DecodeHex(const std::string& text, std::string* out) {
  if (text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned v;
    // sscanf alone would take a blank or a sign as part of the number, as in " 7" or "+7"; the
    // isxdigit tests demand two real digits.
    if (std::sscanf(text.substr(i, 2).c_str(), "%2x", &v) != 1 || !std::isxdigit(text[i]) ||
        !std::isxdigit(text[i + 1]))
      return false;
    out->push_back(static_cast<char>(v));
  }
  return true;
}

// "2024-01-05T09:30:00" (dates and times of the ISO form) to the form that
// VariantChangeType reads, "2024/1/5 9:30:00".
bool IsoToVariantText(const std::string& text, Form form, std::string* out) {
  // The defaults are day zero of the automation date, 1899-12-30 at midnight, so a bare time
  // converts to a pure fraction of a day and a bare date to a whole number.
  int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0, used = 0;
  const char* p = text.c_str();
  if (form != Form::kTime) {
    // %n stores how many characters were read, which moves p on. "2024-01-05T09:30:00" gives used
    // = 10 and leaves p at the 'T'.
    if (std::sscanf(p, "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3) return false;
    p += used;
    if (form == Form::kDateTime && *p == 'T') ++p;
  }
  // The time is optional for a dateTime, which then means midnight. A plain date skips this block,
  // so a time after it is left over and fails at the end check.
  if (form != Form::kDate && *p && std::isdigit(static_cast<unsigned char>(*p))) {
    if (std::sscanf(p, "%2d:%2d%n", &h, &mi, &used) != 2) return false;
    p += used;
    if (*p == ':') {
      if (std::sscanf(p, ":%2d%n", &s, &used) != 1) return false;
      p += used;
    }
    // Fractions of a second are read past and lost: "09:30:00.75" becomes 9:30:00.
    if (*p == '.')
      for (++p; std::isdigit(static_cast<unsigned char>(*p));) ++p;
  }
  // A zone (Z or +hh:mm) is accepted and the time kept as written.
  if (*p == 'Z')
    ++p;
  else if (*p == '+' || *p == '-')
    p += std::strlen(p) >= 6 ? 6 : std::strlen(p);
  // Anything still unread makes the whole text invalid.
  if (*p) return false;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d", y, mo, d, h, mi, s);
  *out = buf;
  return true;
}

// The way back from IsoToVariantText: "2024/1/5 9:30:00" becomes "2024-01-05T09:30:00" for a
// dateTime and "2024-01-05" for a date. Time fields that are absent stay zero.
std::string VariantTextToIso(const std::string& text, Form form) {
  int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
  int got = std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  // Without a full year, month and day the text is not in the expected form and is returned
  // unchanged.
  if (got < 3) return text;
  char buf[64];
  if (form == Form::kDate)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
  else if (form == Form::kTime)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
  return buf;
}

// Makes a one-dimensional, zero-based byte array that the VARIANT then owns; the caller releases
// it with VariantClear. No bytes give an array of no elements, not a failure, and out stays
// untouched if the allocation fails.
com::HRESULT BytesVariant(const std::string& bytes, com::VARIANT* out) {
  com::SAFEARRAY* array =
      com::SafeArrayCreateVector(com::VT_UI1, 0, static_cast<com::ULONG>(bytes.size()));
  if (!array) return com::E_OUTOFMEMORY;
  if (!bytes.empty()) std::memcpy(array->pvData, bytes.data(), bytes.size());
  out->vt = com::VT_ARRAY | com::VT_UI1;
  out->parray = array;
  return com::S_OK;
}

// The typed value of `text` under type t into *out (VT_EMPTY on entry).
com::HRESULT TypedValue(const std::u16string& text, const TypeInfo& t, com::VARIANT* out) {
  std::string utf8 = Utf8(text);
  switch (t.form) {
    case Form::kNone: return com::E_NOTIMPL;
    case Form::kText:
      // vt is set after the allocation has succeeded, so a failure leaves the VARIANT empty and
      // safe to clear.
      out->bstrVal = AllocBstr(text);
      if (!out->bstrVal) return com::E_OUTOFMEMORY;
      out->vt = com::VT_BSTR;
      return com::S_OK;
    case Form::kChar:
      // The length counts UTF-16 units, so a character that needs a surrogate pair fails. The text
      // is not trimmed, which lets a single blank be a value.
      if (text.size() != 1) return com::E_FAIL;
      out->vt = com::VT_UI2;
      out->uiVal = text[0];
      return com::S_OK;
    case Form::kBool: {
      // Surrounding white space is allowed here, but the four words must match in case.
      std::u16string_view v = TrimXmlSpace(text);
      if (v != u"1" && v != u"0" && v != u"true" && v != u"false") return com::E_FAIL;
      out->vt = com::VT_BOOL;
      out->boolVal = v == u"1" || v == u"true" ? com::VARIANT_TRUE : com::VARIANT_FALSE;
      return com::S_OK;
    }
    case Form::kBase64:
    case Form::kHex: {
      std::string bytes;
      bool ok = t.form == Form::kBase64 ? DecodeBase64(utf8, &bytes) : DecodeHex(utf8, &bytes);
      return ok ? BytesVariant(bytes, out) : com::E_FAIL;
    }
    case Form::kDate:
    case Form::kDateTime:
    case Form::kTime: {
      std::string variant_text;
      if (!IsoToVariantText(utf8, t.form, &variant_text)) return com::E_FAIL;
      com::VARIANT s;
      s.vt = com::VT_BSTR;
      s.bstrVal = AllocBstr(Utf16(variant_text));
      com::HRESULT hr = com::VariantChangeType(out, &s, 0, com::VT_DATE);
      com::VariantClear(&s);
      // Conversion errors of all kinds reach the caller as E_FAIL, the same code that the other
      // forms give for text that does not parse.
      return com::FAILED(hr) ? com::E_FAIL : hr;
    }
    case Form::kNumber: {
      com::VARIANT s;
      s.vt = com::VT_BSTR;
      s.bstrVal = AllocBstr(text);
      com::HRESULT hr = com::VariantChangeType(out, &s, 0, t.vt);
      com::VariantClear(&s);
      return com::FAILED(hr) ? com::E_FAIL : hr;
    }
  }
  return com::E_FAIL;
}

// The text that holds `value` under type t.
com::HRESULT TypedText(const com::VARIANT& value, const TypeInfo* t, std::string* out) {
  // Binary types take a byte array and nothing else; no conversion is tried. Hex comes out in
  // lower case with two digits a byte, so 0x0A is "0a".
  if (t && (t->form == Form::kBase64 || t->form == Form::kHex)) {
    if (value.vt != (com::VT_ARRAY | com::VT_UI1) || !value.parray) return com::DISP_E_TYPEMISMATCH;
    const auto* p = static_cast<const uint8_t*>(value.parray->pvData);
    size_t n = value.parray->rgsabound[0].cElements;
    if (t->form == Form::kBase64) {
      *out = EncodeBase64(p, n);
    } else {
      out->clear();
      char hex[3];
      for (size_t i = 0; i < n; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", p[i]);
        *out += hex;
      }
    }
    return com::S_OK;
  }
  if (t && t->form == Form::kNone) return com::E_NOTIMPL;
  com::VARIANT typed;
  com::VariantInit(&typed);
  // Converting to the type's own VARTYPE first checks the value's range and kind before it becomes
  // text. With no type, or a text or char type, the value goes straight to a string.
  com::VARTYPE vt = !t || t->form == Form::kText || t->form == Form::kChar
                        ? static_cast<com::VARTYPE>(com::VT_BSTR)
                        : t->vt;
  com::HRESULT hr = com::VariantChangeType(&typed, &value, 0, vt);
  if (com::FAILED(hr)) return hr;
  // Booleans are written as digits, which TypedValue reads back, instead of the words or numbers a
  // string conversion would give. A VT_BOOL holds no memory, so leaving without VariantClear is
  // fine.
  if (t && t->form == Form::kBool) {
    *out = typed.boolVal ? "1" : "0";
    return com::S_OK;
  }
  com::VARIANT text;
  com::VariantInit(&text);
  hr = com::VariantChangeType(&text, &typed, 0, com::VT_BSTR);
  // Clearing before the result is tested frees the intermediate value on both paths.
  com::VariantClear(&typed);
  if (com::FAILED(hr)) return hr;
  *out = Utf8(text.bstrVal);
  com::VariantClear(&text);
  if (t && (t->form == Form::kDate || t->form == Form::kDateTime || t->form == Form::kTime))
    *out = VariantTextToIso(*out, t->form);
  // Checked on the final text, again in UTF-16 units, so that what is stored can be read back as a
  // char.
  if (t && t->form == Form::kChar && Utf16(*out).size() != 1) return com::DISP_E_TYPEMISMATCH;
  return com::S_OK;
}

}  // namespace

com::HRESULT DomNode::get_dataType(com::VARIANT* type) {
  // The result is VT_NULL with S_FALSE for a node that is no element or has no type. Otherwise the
  // attribute's text is returned as it stands, even if the table has no such name.
  if (!type) return com::E_INVALIDARG;
  com::VariantInit(type);
  type->vt = com::VT_NULL;
  if (Type() != com::NODE_ELEMENT) return com::S_FALSE;
  xmlAttrPtr a = TypeAttribute(node_);
  if (!a) return com::S_FALSE;
  type->bstrVal = AllocBstr(Utf16(AttributeText(reinterpret_cast<xmlNodePtr>(a))));
  if (!type->bstrVal) return com::E_OUTOFMEMORY;
  type->vt = com::VT_BSTR;
  return com::S_OK;
}

com::HRESULT DomNode::put_dataType(com::BSTR type) {
  if (Type() != com::NODE_ELEMENT || IsReadOnly(node_)) return com::E_FAIL;
  std::string name = Utf8(type);
  const TypeInfo* t = FindType(name);
  if (!t) return com::E_FAIL;
  com::VARIANT check;
  com::VariantInit(&check);
  std::u16string text = Text();
  // The trial conversion's value is thrown away; just its success counts. Empty text is not
  // tested, so a type can be set before the element is filled.
  if (!text.empty()) {
    com::HRESULT hr = TypedValue(text, *t, &check);
    com::VariantClear(&check);
    if (com::FAILED(hr)) return hr;
  }
  if (xmlAttrPtr a = TypeAttribute(node_)) {
    SetChildrenText(*tree_, reinterpret_cast<xmlNodePtr>(a), name);
    return com::S_OK;
  }
  const auto* uri = reinterpret_cast<const xmlChar*>(kDatatypesUri);
  xmlNsPtr ns = xmlSearchNsByHref(tree_->doc, node_, uri);
  // Runs when no declaration of the URI is in scope, trying the prefixes "dt", "dt1", "dt2" and so
  // on. xmlSearchNs finding a prefix means it is already bound, and declaring it again here would
  // change what names below this element mean. The limit ends the loop if no declaration can be
  // made.
  for (int i = 0; !ns; ++i) {
    std::string prefix = i ? "dt" + std::to_string(i) : "dt";
    if (!xmlSearchNs(tree_->doc, node_, X(prefix))) ns = xmlNewNs(node_, uri, X(prefix));
    if (i > 100) return com::E_FAIL;
  }
  ++tree_->generation;
  return xmlNewNsProp(node_, ns, reinterpret_cast<const xmlChar*>("dt"), X(name)) ? com::S_OK
                                                                                  : com::E_OUTOFMEMORY;
}

com::HRESULT DomNode::get_nodeTypedValue(com::VARIANT* value) {
  if (!value) return com::E_INVALIDARG;
  com::VariantInit(value);
  const TypeInfo* t = nullptr;
  if (Type() == com::NODE_ELEMENT)
    if (xmlAttrPtr a = TypeAttribute(node_)) t = FindType(AttributeText(reinterpret_cast<xmlNodePtr>(a)));
  com::DOMNodeType type = Type();
  // An unknown type name lands here as well, because FindType gives null for it, and the value is
  // then plain text.
  if (!t) {
    if (type == com::NODE_ELEMENT || type == com::NODE_ATTRIBUTE || HasData()) {
      // A wrapper with ns_ set stands for a namespace declaration, whose value is the URI and not
      // node content, so ns_ is tested before the node's content is used.
      value->bstrVal = AllocBstr(type == com::NODE_ELEMENT     ? Text()
                                 : ns_                         ? Utf16(ns_->href)
                                 : type == com::NODE_ATTRIBUTE ? Text()
                                                               : Utf16(node_->content));
      if (!value->bstrVal) return com::E_OUTOFMEMORY;
      value->vt = com::VT_BSTR;
      return com::S_OK;
    }
    value->vt = com::VT_NULL;
    return com::S_FALSE;
  }
  return TypedValue(Text(), *t, value);
}

com::HRESULT DomNode::put_nodeTypedValue(com::VARIANT value) {
  if (!IsTreeNode() || IsReadOnly(node_)) return com::E_FAIL;
  const TypeInfo* t = nullptr;
  if (Type() == com::NODE_ELEMENT)
    if (xmlAttrPtr a = TypeAttribute(node_)) t = FindType(AttributeText(reinterpret_cast<xmlNodePtr>(a)));
  std::string text;
  // The value is converted in full before the node is touched, so one that does not fit the type
  // leaves the old text in place.
  com::HRESULT hr = TypedText(value, t, &text);
  if (com::FAILED(hr)) return hr;
  com::BSTR b = AllocBstr(Utf16(text));
  if (!b) return com::E_OUTOFMEMORY;
  hr = put_text(b);
  com::SysFreeString(b);
  return hr;
}

}  // namespace xml
}  // namespace qor_platform
