// Small helpers for tests that drive the DOM's interfaces directly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/com/class_registry.h"
#include "platform/com/msxml.h"
#include "platform/com/variant_t.h"
#include "platform/text/code_page.h"

namespace dom_test {

// Owns one reference.
template <class I>
class Ptr {
 public:
  Ptr() = default;
  explicit Ptr(I* p) : p_(p) {}
  Ptr(const Ptr&) = delete;
  Ptr(Ptr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  // Swapping leaves the old reference in the source, which releases it when it is destroyed.
  // Moving an object onto itself is therefore harmless.
  Ptr& operator=(Ptr&& o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ptr() {
    if (p_) p_->Release();
  }
  I* operator->() const { return p_; }
  I* get() const { return p_; }
  // Hands out the bare slot without releasing what it holds. Use it on an empty Ptr, or the
  // reference it held is overwritten and leaks.
  I** out() { return &p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  I* p_ = nullptr;
};

inline Ptr<com::IXMLDOMDocument2> NewDocument() {
  Ptr<com::IXMLDOMDocument2> doc;
  // ASSERT needs a function that returns void, so a failure is recorded here and an empty Ptr is
  // still returned.
  EXPECT_EQ(com::CoCreateInstance(com::CLSID_DOMDocument60, nullptr, com::CLSCTX_ALL,
                                  com::IID_IXMLDOMDocument2, reinterpret_cast<void**>(doc.out())),
            com::S_OK);
  return doc;
}

// A BSTR argument that frees itself.
class Bstr {
 public:
  explicit Bstr(std::u16string_view text) : b_(qor_platform::AllocBstr(text)) {}
  explicit Bstr(const char* utf8) : Bstr(qor_platform::Utf8ToUtf16(utf8)) {}
  ~Bstr() { com::SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  // Lends the string without giving it up. A temporary Bstr in an argument list lives until the
  // call has returned.
  operator com::BSTR() const { return b_; }  // NOLINT

 private:
  com::BSTR b_;
};

// Takes ownership: the text is copied out first, then b is freed and must not be used again by the
// caller.
inline std::string Take(com::BSTR b) {
  std::string out = qor_platform::Utf16ToUtf8(qor_platform::BstrView(b));
  com::SysFreeString(b);
  return out;
}

// True when the UTF-8 text loaded.
inline bool LoadXml(com::IXMLDOMDocument2* doc, const std::string& utf8) {
  com::VARIANT_BOOL ok = com::VARIANT_FALSE;
  // Success codes other than S_OK pass too, such as S_FALSE for text that does not parse. The
  // return value tells whether it loaded.
  EXPECT_GE(doc->loadXML(Bstr(utf8.c_str()), &ok), 0);
  return ok != 0;
}

inline bool LoadFile(com::IXMLDOMDocument2* doc, const std::string& path) {
  com::VARIANT_BOOL ok = com::VARIANT_FALSE;
  com::_variant_t source(qor_platform::Utf8ToUtf16(path).c_str());
  EXPECT_GE(doc->load(source, &ok), 0);
  return ok != 0;
}

inline std::string Text(com::IXMLDOMNode* node) {
  com::BSTR b = nullptr;
  EXPECT_EQ(node->get_text(&b), com::S_OK);
  return Take(b);
}

inline std::string Xml(com::IXMLDOMNode* node) {
  com::BSTR b = nullptr;
  EXPECT_EQ(node->get_xml(&b), com::S_OK);
  return Take(b);
}

inline std::string Reason(com::IXMLDOMDocument2* doc) {
  Ptr<com::IXMLDOMParseError> error;
  doc->get_parseError(error.out());
  com::BSTR b = nullptr;
  error->get_reason(&b);
  return Take(b);
}

}  // namespace dom_test
