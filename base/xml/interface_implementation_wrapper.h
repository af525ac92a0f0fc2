// Bases for objects of a module that implement a COM interface themselves.
//
// A class derives from CInterfaceImplementationWrapper (or its dispatch
// form) and from the interface it implements, and forwards that interface's
// QueryInterface, AddRef and Release here. The object is born with the
// count 0; the Release that brings the count back to 0 deletes it. AddRef
// and Release may come from any thread.
//
// CDispatchInterfaceImplementationWrapper answers IDispatch through the
// registered type library of the interface. No type library is registered
// on this platform, so its constructor always raises CComException with the
// lookup's HRESULT (TYPE_E_LIBNOTREGISTERED).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/com/type_lib.h"
#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API CInterfaceImplementationWrapper {
 public:
  CInterfaceImplementationWrapper() = default;
  virtual ~CInterfaceImplementationWrapper();
  CInterfaceImplementationWrapper(const CInterfaceImplementationWrapper&) = delete;
  CInterfaceImplementationWrapper& operator=(const CInterfaceImplementationWrapper&) = delete;

  // The pointer of the COM interface that the derived class implements.
  virtual void* GetInterfacePointer() = 0;
  // The count after the change (32-bit, as COM's ULONG).
  virtual com::ULONG AddRef();
  virtual com::ULONG Release();
  // E_FAIL for a null out; IUnknown (the most-derived object seen as
  // IUnknown) with a new reference; any other id E_NOINTERFACE and null. A
  // derived class answers its own ids before it falls back to this one.
  virtual com::HRESULT QueryInterface(com::REFIID iid, void** out);

 protected:
  // A hook that derived methods may call first; does nothing.
  virtual void MethodPrologue();

 private:
  std::atomic<int32_t> refs_{0};
};

class QOR_BASE_API CDispatchInterfaceImplementationWrapper : public CInterfaceImplementationWrapper {
 public:
  // Loads the type information of `iid` from the registered library; raises
  // CComException when it cannot.
  CDispatchInterfaceImplementationWrapper(com::REFGUID library, com::WORD major, com::WORD minor,
                                          com::REFIID iid);
  ~CDispatchInterfaceImplementationWrapper() override;

  virtual com::HRESULT GetTypeInfoCount(com::UINT* count);
  virtual com::HRESULT GetTypeInfo(com::UINT index, com::LCID locale, com::ITypeInfo** info);
  virtual com::HRESULT GetIDsOfNames(com::REFIID iid, com::LPOLESTR* names, com::UINT count,
                                     com::LCID locale, com::DISPID* ids);
  virtual com::HRESULT Invoke(com::DISPID member, com::REFIID iid, com::LCID locale, com::WORD flags,
                              com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* exception,
                              com::UINT* argument_error);

 private:
  com::ITypeInfo* type_info_ = nullptr;  // one reference, for the object's life
};

}  // namespace qor_base
