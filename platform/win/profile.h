// Private-profile (".ini") files, read and written with the rules of the
// Windows profile calls. Their text is GBK; names are compared without regard
// to case (lead-byte aware), lines may end with "\r\n" or "\n", and a line
// whose first non-blank character is ";" is a comment.
//
// A file name without any separator ("listenports.ini") names a file in the
// profile folder, the folder of the settings file (settings.h), as Windows
// puts such files in its own folder; every other name is used as it stands.
#pragma once

#include <string>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

// Copies the value of `key` in `section` into `buffer` (`size` bytes with the
// terminating zero): surrounding blanks dropped, and one pair of matching
// quotes (" or ') around it removed. Without such a key, `default_value`
// (trailing blanks dropped; null is "") is copied. Returns the bytes copied
// without the zero; a value cut to the buffer returns size - 1.
// A null `key` lists the keys of the section, a null `section` lists the
// sections, each name followed by a zero and the list by one more; a list cut
// to the buffer returns size - 2.
QOR_PLATFORM_API DWORD GetPrivateProfileString(const char* section, const char* key,
                                               const char* default_value, char* buffer,
                                               DWORD size, const char* file);
// The same, as a string (a list with its zeros).
QOR_PLATFORM_API std::string GetPrivateProfileString(const char* section, const char* key,
                                                     const char* default_value, const char* file);

// The value read as an integer: blanks, then a sign, then the digits that
// lead (with "0x", "0o" or "0b" for bases 16, 8 and 2), wrapping at 32 bits;
// 0 when no digits lead. `default_value` when the key is missing or empty.
QOR_PLATFORM_API UINT GetPrivateProfileInt(const char* section, const char* key,
                                           int32_t default_value, const char* file);

// Sets `key` in `section` to `value`, adding the section at the end and the
// key at the end of its section when they are missing, and creating the file.
// A null `value` deletes the key; a null `key` deletes the section with its
// keys. The file is replaced as a whole, so readers never see half of it.
QOR_PLATFORM_API BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                                                const char* file);

}  // namespace win

namespace qor_platform {

// The name a profile file name leads to (see above).
QOR_PLATFORM_API std::string ProfilePath(const char* file);

}  // namespace qor_platform
