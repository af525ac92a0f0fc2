/*
 * Looks up the effective user's login name, converts it to GBK and copies it out by the Win32
 * sizing convention.
 */
#include "platform/win/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/text/code_page.h"
#include "platform/win/last_error.h"
#include "platform/win/module.h"

namespace win {

namespace {

// The process owner's login name in UTF-8; empty when the database has none.
std::string OwnerName() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit to report; the buffer then starts at 1024 bytes and
  // doubles on ERANGE until it reaches 1 MiB.
  std::vector<char> scratch(hint > 0 ? static_cast<size_t>(hint) : 1024);
  for (;;) {
    passwd entry;
    passwd* found = nullptr;
    int rc = getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found);
    if (rc == ERANGE && scratch.size() < (1u << 20)) {
      scratch.resize(scratch.size() * 2);
      continue;
    }
    if (rc != 0 || !found || !found->pw_name) return {};
    // pw_name points into scratch, so the name is copied into the result before scratch is freed.
    return found->pw_name;
  }
}

}  // namespace

BOOL GetUserName(char* buffer, DWORD* size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = qor_platform::Utf8ToGbk(OwnerName());
  if (name.empty()) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  // Counted in GBK bytes after the conversion, with the zero: "alice" needs 6.
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), needed);
  *size = needed;
  return TRUE;
}

}  // namespace win
