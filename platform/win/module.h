// Where the running program and its libraries live, and loading libraries.
// Names come from Linux in UTF-8 and are handed out in GBK, like every text
// inside the system.
#pragma once

#include <string>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

// Loads a library by its file name (either separator). A name without a
// folder is looked for in the executable's folder (GetExecutableDir), then beside qor_platform, then
// where the dynamic loader looks. Null when it cannot be loaded; see
// GetLoadError. Each load takes a reference that FreeLibrary gives back.
QOR_PLATFORM_API HMODULE LoadLibrary(const char* file_name);
// The loaded library of that file name (a reference is not taken), or null.
QOR_PLATFORM_API HMODULE GetModuleHandle(const char* file_name);
QOR_PLATFORM_API BOOL FreeLibrary(HMODULE module);
// An exported symbol of a loaded library, or null.
QOR_PLATFORM_API void* GetProcAddress(HMODULE module, const char* name);

constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;

// GetModuleFileName: the full path (GBK) of a loaded library, or of the
// executable for null, into `file_name` of `size` characters, ended with a
// zero. Returns its length without the zero. A path that does not fit is cut
// to size - 1 characters and the result is `size`, with the last error
// ERROR_INSUFFICIENT_BUFFER; a module that is not loaded gives 0 and
// ERROR_MOD_NOT_FOUND.
QOR_PLATFORM_API DWORD GetModuleFileName(HMODULE module, char* file_name, DWORD size);

}  // namespace win

namespace qor_platform {

// The address at which the module (library or executable) that holds
// `address` is loaded; null when no module holds it.
QOR_PLATFORM_API void* ModuleBaseAddress(const void* address);

// The handle (as GetModuleHandle gives it) of the module that holds
// `address`, so that a library can name itself: a library's entry code
// records it at load. Null when no module holds it.
QOR_PLATFORM_API win::HMODULE ModuleHandleOf(const void* address);

// Full path of the running executable, from /proc/self/exe; empty when unreadable.
QOR_PLATFORM_API std::string GetExecutablePath();

// Folder of the running executable, ending with "/"; empty when unreadable.
// QOR_EXE_DIR overrides it, so that tests give each program a tree of its own.
QOR_PLATFORM_API std::string GetExecutableDir();

// Full path of the library (or executable) that holds `address`, from
// dladdr; the executable's path for null; empty when no module holds it.
QOR_PLATFORM_API std::string GetModulePath(const void* address);

// Folder of the module that holds `address`, ending with "/"; empty when none.
// The module folder of the system is that of libqor_base.so: for an address
// inside it, QOR_MODULE_DIR overrides the answer, as QOR_EXE_DIR does for the
// executable's folder (null asks for the executable's folder).
QOR_PLATFORM_API std::string GetModuleDir(const void* address);

// Why the calling thread's last load or look-up failed (the loader's text).
QOR_PLATFORM_API std::string GetLoadError();

}  // namespace qor_platform
