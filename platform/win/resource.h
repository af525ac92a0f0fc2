// Resources without executable files: each module registers the bitmaps,
// dialogs and version strings it carries under its module handle, a type and
// a name, and the Win32 look-ups find them there. Names and types are
// MAKEINTRESOURCE numbers or texts (compared without regard to case). A
// library registers while it loads (its static initialisers, naming itself
// with qor_platform::ModuleHandleOf); its registrations go when FreeLibrary
// unloads it, so that a library loaded later at the same handle never sees
// them. Registration and look-ups may come from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
inline const char* RT_VERSION() { return MAKEINTRESOURCE(16); }
// The name of a module's version resource.
constexpr uintptr_t VS_VERSION_INFO = 1;

// The resource of that name and type in the module's registry; null with
// ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND.
QOR_PLATFORM_API HRSRC FindResource(HMODULE module, const char* name, const char* type);
QOR_PLATFORM_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The resource's bytes, valid for the rest of the process.
QOR_PLATFORM_API void* LockResource(HGLOBAL data);
QOR_PLATFORM_API DWORD SizeofResource(HMODULE module, HRSRC resource);

// Version information: a block of the module's version strings, as
// GetFileVersionInfo copies it out of a file. The file is the library's name
// as LoadLibrary takes it; a library that is not loaded is loaded for the
// look-up (its registrations run) and unloaded again. 0 (FALSE) with
// ERROR_MOD_NOT_FOUND when it cannot be loaded, ERROR_RESOURCE_TYPE_NOT_FOUND
// when it has no version strings, and, for GetFileVersionInfo,
// ERROR_INSUFFICIENT_BUFFER when `size` is below what the size call gave.
// `handle` is set to 0 and ignored, as on Windows.
QOR_PLATFORM_API DWORD GetFileVersionInfoSize(const char* file_name, DWORD* handle);
QOR_PLATFORM_API BOOL GetFileVersionInfo(const char* file_name, DWORD handle, DWORD size, void* data);
// One value of such a block: "\\StringFileInfo\\<language><code page>\\<name>"
// (eight hex digits, as "\\VarFileInfo\\Translation" gives them) points
// *buffer at the value's zero-ended text and gives its length in characters
// with the zero; "\\VarFileInfo\\Translation" gives the language and code
// page words (4 bytes). Either separator; names compared without regard to
// case. FALSE when the block has no such value (or is not a version block).
QOR_PLATFORM_API BOOL VerQueryValue(const void* block, const char* sub_block, void** buffer,
                                    UINT* length);

}  // namespace win

namespace qor_platform {

// Registers `bytes` as the module's resource (a bitmap resource holds a
// packed DIB: a bitmap file without its 14-byte file header). False when the
// module already has a resource of that type and name.
QOR_PLATFORM_API bool AddResource(win::HMODULE module, const char* type, const char* name,
                                  std::string bytes);

// One version string: its name ("MIMEType", "FileDescription" ...) and its
// text (GBK, as the A calls give it).
struct VersionString {
  const char* name;
  const char* value;
};
// The language and code page of registered version strings unless a library
// names its own: U.S. English, the Western code page (0409, 04E4).
constexpr win::WORD kVersionLanguage = 0x0409;
constexpr win::WORD kVersionCodePage = 0x04E4;

// Registers the module's version resource with `count` strings, for the look-ups
// above. False when the module already has one, or for a null name or value.
QOR_PLATFORM_API bool AddVersionStrings(win::HMODULE module, const VersionString* strings, size_t count,
                                        win::WORD language = kVersionLanguage,
                                        win::WORD code_page = kVersionCodePage);

// One version string of a loaded module, in the language and code page its
// version resource names: what VerQueryValue gives for it. False with
// ERROR_RESOURCE_TYPE_NOT_FOUND when the module has no version strings and
// ERROR_RESOURCE_NAME_NOT_FOUND when it has none of that name.
QOR_PLATFORM_API bool GetModuleVersionString(win::HMODULE module, std::string_view name,
                                             std::string* value);

}  // namespace qor_platform
