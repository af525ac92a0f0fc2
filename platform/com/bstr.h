// BSTR: a UTF-16 text (char16_t units) with its length kept before the first
// unit and a zero after the last, so that it may hold zeros of its own and
// still be read as a zero-terminated text. A null BSTR reads as empty text.
//
// The caller owns what SysAlloc* returns and frees it with SysFreeString;
// the allocators give null only when memory runs out.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/types.h"
#include "qor_platform_export.h"

namespace com {

using BSTR = OLECHAR*;

// A copy of the zero-terminated text (null when `text` is null).
QOR_PLATFORM_API BSTR SysAllocString(const OLECHAR* text);
// `length` units of `text`, or `length` zeros when `text` is null.
QOR_PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
QOR_PLATFORM_API void SysFreeString(BSTR text);
// Units held, zeros included (0 for null).
QOR_PLATFORM_API UINT SysStringLen(BSTR text);
QOR_PLATFORM_API UINT SysStringByteLen(BSTR text);

}  // namespace com

namespace qor_platform {

inline com::BSTR AllocBstr(std::u16string_view text) {
  return com::SysAllocStringLen(text.data(), static_cast<com::UINT>(text.size()));
}
// The units of a BSTR (empty for null).
inline std::u16string_view BstrView(com::BSTR text) {
  return text ? std::u16string_view(text, com::SysStringLen(text)) : std::u16string_view();
}

}  // namespace qor_platform
