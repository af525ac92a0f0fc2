/*
 * Compares GBK text without case, taking null as empty text.
 */
#include "platform/mfc/string.h"

#include "platform/text/dbcs.h"

namespace mfc {

int CString::CompareNoCase(const char* other) const {
  return qor_platform::GbkCompareNoCase(text_, other ? other : "");
}

}  // namespace mfc
