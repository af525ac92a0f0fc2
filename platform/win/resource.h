// Resources without executable files: each module registers the bitmaps
// and dialogs it carries under its module handle, a type and a name, and the
// Win32 look-ups find them there. Names and types are MAKEINTRESOURCE
// numbers or texts (compared without regard to case). Registrations last as
// long as the process, and may come from any thread.
#pragma once

#include <string>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

inline const char* MAKEINTRESOURCE(uintptr_t id) { return reinterpret_cast<const char*>(id & 0xFFFF); }
inline bool IS_INTRESOURCE(const char* name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }
// The UTF-16 forms, for the W look-ups.
inline const char16_t* MAKEINTRESOURCEW(uintptr_t id) {
  return reinterpret_cast<const char16_t*>(id & 0xFFFF);
}
inline bool IS_INTRESOURCE(const char16_t* name) {
  return (reinterpret_cast<uintptr_t>(name) >> 16) == 0;
}
inline const char* RT_BITMAP() { return MAKEINTRESOURCE(2); }
inline const char* RT_DIALOG() { return MAKEINTRESOURCE(5); }

// The resource of that name and type in the module's registry; null with
// ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND.
QOR_PLATFORM_API HRSRC FindResource(HMODULE module, const char* name, const char* type);
QOR_PLATFORM_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The resource's bytes, valid for the rest of the process.
QOR_PLATFORM_API void* LockResource(HGLOBAL data);
QOR_PLATFORM_API DWORD SizeofResource(HMODULE module, HRSRC resource);

}  // namespace win

namespace qor_platform {

// Registers `bytes` as the module's resource (a bitmap resource holds a
// packed DIB: a bitmap file without its 14-byte file header). False when the
// module already has a resource of that type and name.
QOR_PLATFORM_API bool AddResource(win::HMODULE module, const char* type, const char* name,
                                  std::string bytes);

}  // namespace qor_platform
