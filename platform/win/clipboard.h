// The clipboard, kept in the process: there is no desktop to share it with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

// The clipboard: one per process; open by one thread at a time. Text that is
// set in one of the two text formats can be read in the other.
constexpr uint32_t CF_TEXT = 1, CF_UNICODETEXT = 13;
QOR_PLATFORM_API BOOL OpenClipboard();
QOR_PLATFORM_API BOOL CloseClipboard();
QOR_PLATFORM_API BOOL EmptyClipboard();  // needs the clipboard open
// CF_TEXT holds GBK bytes, CF_UNICODETEXT the bytes of char16_t units; both
// without the terminating zero. Needs the clipboard open.
QOR_PLATFORM_API BOOL SetClipboardData(uint32_t format, const std::string& data);
QOR_PLATFORM_API std::optional<std::string> GetClipboardData(uint32_t format);
QOR_PLATFORM_API BOOL IsClipboardFormatAvailable(uint32_t format);

}  // namespace win
