// The page's callback object as a component sees it: an object that page
// script hands to an operation, whose first slot after the three of
// nsISupports takes (0, the message type, the data variant, the caller's
// user value, the address of a boolean holding true). A component calls it
// on the main thread only; it may hold references to it on any thread.
#pragma once

#include <cstdint>

#include "platform/xpcom/supports.h"
#include "platform/xpcom/variant.h"
#include "qor_platform_export.h"

namespace qor_platform {

struct QOR_PLATFORM_API IPageCallback : xpcom::nsISupports {
  static constexpr xpcom::nsIID kIid = {
      0xB2ECECD9, 0x0280, 0x4C0C, {0x82, 0x51, 0x17, 0x1D, 0xB1, 0xA4, 0x6F, 0x02}};
  virtual xpcom::nsresult OnCallback(int32_t zero, int32_t message_type, xpcom::nsIVariant* data,
                                     int32_t user_value, bool* delivered) = 0;

 protected:
  ~IPageCallback() = default;
};

}  // namespace qor_platform
