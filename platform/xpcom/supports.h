// nsISupports, the root of every interface of the component model: the
// same three slots as COM's IUnknown, in the same order, under the same id.
//
// AddRef adds a reference and Release gives one up, each answering the count
// left (for diagnostics only); the object deletes itself when the last goes.
// QueryInterface hands out a new reference (*result non-null, NS_OK) or
// writes null and answers NS_NOINTERFACE. Each interface carries its id as
// `kIid`. Interfaces have no virtual destructor: objects are deleted only by
// their own Release.
#pragma once

#include "platform/com/unknown.h"
#include "platform/xpcom/types.h"
#include "qor_platform_export.h"

namespace xpcom {

struct QOR_PLATFORM_API nsISupports {
  static constexpr const nsIID& kIid = com::IID_IUnknown;
  virtual nsresult QueryInterface(REFNSIID iid, void** result) = 0;
  virtual nsrefcnt AddRef() = 0;
  virtual nsrefcnt Release() = 0;

 protected:
  ~nsISupports() = default;
};

}  // namespace xpcom
