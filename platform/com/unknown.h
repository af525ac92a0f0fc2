// IUnknown, the root of every COM interface: reference counting and asking an
// object for another of its interfaces. Each interface of this layer carries
// its published id as `kIid`, which stands in for the compiler's __uuidof.
//
// An object lives while it holds references: AddRef adds one, Release gives
// one up and deletes the object at zero. QueryInterface hands out a new
// reference (*out non-null, S_OK) or writes null and fails with E_NOINTERFACE.
// The interfaces have no virtual destructor: objects are never deleted
// through them, only by their own Release.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/types.h"
#include "qor_platform_export.h"

namespace com {

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct QOR_PLATFORM_API IUnknown {
  static constexpr const IID& kIid = IID_IUnknown;
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

}  // namespace com
