// CInterfaceCallingWrapper<I>: a smart pointer that holds one COM interface
// pointer (null when empty) and one reference on it, and creates the object
// behind it. I is any interface of platform/com that carries its id as
// I::kIid.
//
// Used by one thread at a time. Nothing here throws but operator*, which
// raises COleException (E_FAIL) on an empty wrapper. The creation members
// report by their HRESULT and write straight into the pointer member: they
// are meant for an empty wrapper (one that holds a pointer loses that
// reference).
#pragma once

#include <string>

#include "platform/com/class_registry.h"
#include "platform/mfc/exception.h"
#include "platform/text/code_page.h"

namespace qor_base {

template <class I>
class CInterfaceCallingWrapper {
 public:
  CInterfaceCallingWrapper() = default;
  // Holds p; takes a reference when add_ref is nonzero (p must then be non-null).
  CInterfaceCallingWrapper(I* p, int add_ref) : p_(p) {
    if (add_ref && p_) p_->AddRef();
  }
  CInterfaceCallingWrapper(const CInterfaceCallingWrapper& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  virtual ~CInterfaceCallingWrapper() {
    if (p_) p_->Release();
  }

  CInterfaceCallingWrapper& operator=(const CInterfaceCallingWrapper& other) {
    if (p_ != other.p_) {
      if (other.p_) other.p_->AddRef();
      if (p_) p_->Release();
      p_ = other.p_;
    }
    return *this;
  }
  // A wrapper that holds a pointer keeps it and returns it; an empty one
  // takes p with a new reference.
  I* operator=(I* p) {
    if (p_) return p_;
    p_ = p;
    if (p_) p_->AddRef();
    return p_;
  }

  // 0 when the wrapper holds a pointer already (nothing changes); else holds
  // p, with a new reference when add_ref is nonzero, and returns 1.
  int Attach(I* p, int add_ref) {
    if (p_) return 0;
    p_ = p;
    if (add_ref && p_) p_->AddRef();
    return 1;
  }
  // Leaves the wrapper empty and returns the pointer: with release nonzero
  // after giving the reference up, else handing it to the caller.
  I* Detach(int release) {
    I* p = p_;
    if (release && p) p->Release();
    p_ = nullptr;
    return p;
  }
  // The pointer with a new reference for the caller.
  I* CopyTo() {
    if (p_) p_->AddRef();
    return p_;
  }

  bool operator!() const { return p_ == nullptr; }
  operator I*() const { return p_; }  // NOLINT: the wrappers convert, as the Parts' callers expect
  I* operator->() const { return p_; }
  I* GetP() const { return p_; }
  I& operator*() const {
    if (!p_) mfc::AfxThrowOleException(com::E_FAIL);
    return *p_;
  }
  // The pointer member, as an out-parameter for a COM call on an empty wrapper.
  I** operator&() { return &p_; }

  // Looks the ProgID (GBK) up and creates the object as I; the first
  // failing HRESULT, or the creation's.
  com::HRESULT CoCreateInstance(const char* progid, com::IUnknown* outer, com::DWORD context) {
    std::u16string id = qor_platform::GbkToUtf16(progid ? progid : "");
    com::CLSID clsid;
    com::HRESULT hr = com::CLSIDFromProgID(id.c_str(), &clsid);
    if (com::FAILED(hr)) return hr;
    return CoCreateInstance(clsid, outer, context);
  }
  com::HRESULT CoCreateInstance(com::REFCLSID clsid, com::IUnknown* outer, com::DWORD context) {
    return com::CoCreateInstance(clsid, outer, context, I::kIid, reinterpret_cast<void**>(&p_));
  }

 private:
  I* p_ = nullptr;
};

}  // namespace qor_base
