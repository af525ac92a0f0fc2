// The settings file: keys and named values in the manner of the registry,
// kept for the user in one file that only its owner may read or write
// (mode 0600 in a 0700 folder), replaced as a whole on every change so that
// a writer killed half way leaves the previous file whole.
//
// The file is $QOR_SETTINGS_FILE when that is set (tests give each run its
// own), else $XDG_CONFIG_HOME/qor/settings.reg, else ~/.config/qor/settings.reg.
// Every root (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE ...) lives in that one
// file. Names and text values are GBK here and UTF-8 in the file; names
// compare without regard to case and keep their spelling.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

using HKEY = uintptr_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u, HKEY_CURRENT_USER = 0x80000001u,
               HKEY_LOCAL_MACHINE = 0x80000002u, HKEY_USERS = 0x80000003u;

constexpr DWORD REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4,
                REG_QWORD = 11;
constexpr DWORD KEY_QUERY_VALUE = 0x1, KEY_SET_VALUE = 0x2, KEY_CREATE_SUB_KEY = 0x4,
                KEY_ENUMERATE_SUB_KEYS = 0x8, KEY_READ = 0x20019, KEY_WRITE = 0x20006,
                KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2;

// Results besides ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no such key or value),
// ERROR_ACCESS_DENIED (a handle without the access), ERROR_INVALID_HANDLE and
// ERROR_INVALID_PARAMETER.
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_KEY_DELETED = 1018;

// Opens an existing key below a root or an open key ("a\b", either
// separator; empty or null opens the same key again).
QOR_PLATFORM_API LONG RegOpenKeyEx(HKEY key, const char* sub_key, DWORD options, DWORD access,
                                   HKEY* result);
// Opens a key, making it and the keys on its way when they are missing.
QOR_PLATFORM_API LONG RegCreateKeyEx(HKEY key, const char* sub_key, DWORD access, HKEY* result,
                                     DWORD* disposition);
QOR_PLATFORM_API LONG RegCloseKey(HKEY key);

// Reads a value ("" or null is the key's default value). With `data` null,
// *size receives the bytes needed; when *size is too small, ERROR_MORE_DATA
// and the size needed. Text comes with its terminating zero counted.
QOR_PLATFORM_API LONG RegQueryValueEx(HKEY key, const char* name, DWORD* type, void* data,
                                      DWORD* size);
// Stores a value: text up to its first zero, a REG_DWORD of 4 bytes, a
// REG_QWORD of 8, other kinds as the bytes given.
QOR_PLATFORM_API LONG RegSetValueEx(HKEY key, const char* name, DWORD type, const void* data,
                                    DWORD size);
QOR_PLATFORM_API LONG RegDeleteValue(HKEY key, const char* name);
// Deletes a key with its values; a key that has keys below it is refused
// (ERROR_ACCESS_DENIED), as the registry refuses it.
QOR_PLATFORM_API LONG RegDeleteKey(HKEY key, const char* sub_key);

// The index-th key directly below, and the index-th value, in the order of
// their names; ERROR_NO_MORE_ITEMS past the last.
QOR_PLATFORM_API LONG RegEnumKey(HKEY key, DWORD index, std::string* name);
QOR_PLATFORM_API LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type);

}  // namespace win

namespace qor_platform {

// The settings file's name (GBK).
QOR_PLATFORM_API std::string SettingsPath();

}  // namespace qor_platform
