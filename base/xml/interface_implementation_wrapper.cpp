/*
 * Provides the reference counting and the IDispatch side of COM objects implemented in C++. An
 * object deletes itself when its last reference is released. The dispatch class loads one type
 * description at construction, keeps it until destruction, and lets it resolve names and carry out
 * calls on the pointer from GetInterfacePointer.
 */
#include "base/xml/interface_implementation_wrapper.h"

#include "base/xml/com_exception.h"

namespace qor_base {

CInterfaceImplementationWrapper::~CInterfaceImplementationWrapper() = default;

com::ULONG CInterfaceImplementationWrapper::AddRef() {
  // fetch_add returns the old count, hence the + 1. Relaxed order is enough because a caller
  // adding a reference already has access to a live object.
  return static_cast<com::ULONG>(refs_.fetch_add(1, std::memory_order_relaxed) + 1);
}

com::ULONG CInterfaceImplementationWrapper::Release() {
  // fetch_sub returns the old count: from 2, left is 1 and the object stays; from 1, left is 0 and
  // it is deleted. The acquire-release order makes other threads' earlier writes visible before
  // the delete. left is a local, so returning it does not touch the deleted object.
  int32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return static_cast<com::ULONG>(left);
}

// Answers for IUnknown only; other ids get a null pointer and E_NOINTERFACE. The dynamic_cast
// looks for the IUnknown base in the complete object, and yields null if it finds no unambiguous
// one.
com::HRESULT CInterfaceImplementationWrapper::QueryInterface(com::REFIID iid, void** out) {
  if (!out) return com::E_FAIL;
  if (iid == com::IID_IUnknown) {
    *out = dynamic_cast<com::IUnknown*>(this);
    if (!*out) return com::E_NOINTERFACE;
    AddRef();
    return com::S_OK;
  }
  *out = nullptr;
  return com::E_NOINTERFACE;
}

void CInterfaceImplementationWrapper::MethodPrologue() {}

CDispatchInterfaceImplementationWrapper::CDispatchInterfaceImplementationWrapper(com::REFGUID library,
                                                                                 com::WORD major,
                                                                                 com::WORD minor,
                                                                                 com::REFIID iid) {
  com::ITypeLib* lib = nullptr;
  com::HRESULT hr = com::LoadRegTypeLib(library, major, minor, 0, &lib);
  if (com::FAILED(hr)) CComException::Throw(hr);
  hr = lib->GetTypeInfoOfGuid(iid, &type_info_);
  // The library is needed only to fetch the type description. Releasing it before the check frees
  // it on failure too.
  lib->Release();
  if (com::FAILED(hr)) CComException::Throw(hr);
}

CDispatchInterfaceImplementationWrapper::~CDispatchInterfaceImplementationWrapper() {
  if (type_info_) type_info_->Release();
}

com::HRESULT CDispatchInterfaceImplementationWrapper::GetTypeInfoCount(com::UINT* count) {
  if (!count) return com::E_INVALIDARG;
  *count = 1;
  return com::S_OK;
}

com::HRESULT CDispatchInterfaceImplementationWrapper::GetTypeInfo(com::UINT, com::LCID,
                                                                  com::ITypeInfo** info) {
  if (!info) return com::E_INVALIDARG;
  *info = type_info_;
  // The caller gets a reference of its own, separate from the one the destructor releases.
  if (type_info_) type_info_->AddRef();
  return com::S_OK;
}

com::HRESULT CDispatchInterfaceImplementationWrapper::GetIDsOfNames(com::REFIID, com::LPOLESTR* names,
                                                                    com::UINT count, com::LCID,
                                                                    com::DISPID* ids) {
  return type_info_->GetIDsOfNames(names, count, ids);
}

com::HRESULT CDispatchInterfaceImplementationWrapper::Invoke(com::DISPID member, com::REFIID, com::LCID,
                                                             com::WORD flags, com::DISPPARAMS* params,
                                                             com::VARIANT* result,
                                                             com::EXCEPINFO* exception,
                                                             com::UINT* argument_error) {
  // The type description calls through the vtable of this pointer, so GetInterfacePointer must
  // return the interface whose iid was given to the constructor. Another interface's pointer would
  // lead to the wrong methods.
  return type_info_->Invoke(GetInterfacePointer(), member, flags, params, result, exception,
                            argument_error);
}

}  // namespace qor_base
