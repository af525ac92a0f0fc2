// Type libraries: the registered descriptions of interfaces that IDispatch
// implementations call through. None is registered in this layer, so
// LoadRegTypeLib always fails with TYPE_E_LIBNOTREGISTERED; the interfaces
// carry the members that callers of a loaded library would use.
#pragma once

#include "platform/com/dispatch.h"
#include "qor_platform_export.h"

namespace com {

using MEMBERID = DISPID;

inline constexpr IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct QOR_PLATFORM_API ITypeInfo : IUnknown {
  static constexpr const IID& kIid = IID_ITypeInfo;
  virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
  virtual HRESULT Invoke(void* instance, MEMBERID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* argument_error) = 0;

 protected:
  ~ITypeInfo() = default;
};

struct QOR_PLATFORM_API ITypeLib : IUnknown {
  static constexpr const IID& kIid = IID_ITypeLib;
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;

 protected:
  ~ITypeLib() = default;
};

// Loads the registered library `library` of that version: TYPE_E_LIBNOTREGISTERED
// here, with *out null.
QOR_PLATFORM_API HRESULT LoadRegTypeLib(REFGUID library, WORD major, WORD minor, LCID locale,
                                        ITypeLib** out);

}  // namespace com
