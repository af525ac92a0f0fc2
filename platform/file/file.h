// Files opened by their system names with the access and sharing rules of
// Windows: a file that another process (or another handle of this one) holds
// open is refused when the two opens do not share, as CreateFile refuses it.
// Every failure sets the last error (platform/win/last_error.h, file_error.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

constexpr DWORD GENERIC_READ = 0x80000000u, GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 1, FILE_SHARE_WRITE = 2, FILE_SHARE_DELETE = 4;
constexpr DWORD CREATE_NEW = 1, CREATE_ALWAYS = 2, OPEN_EXISTING = 3, OPEN_ALWAYS = 4,
                TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_BEGIN = 0, FILE_CURRENT = 1, FILE_END = 2;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01, FILE_ATTRIBUTE_HIDDEN = 0x02,
                FILE_ATTRIBUTE_SYSTEM = 0x04, FILE_ATTRIBUTE_DIRECTORY = 0x10,
                FILE_ATTRIBUTE_ARCHIVE = 0x20, FILE_ATTRIBUTE_NORMAL = 0x80,
                FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;

class QOR_PLATFORM_API File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // CreateFile: `access` GENERIC_READ and/or GENERIC_WRITE, `share` the
  // FILE_SHARE_* that other opens may have, `disposition` CREATE_NEW ...
  // TRUNCATE_EXISTING. A file that carries the read-only attribute is not
  // opened for writing. Only files are opened: a folder, a pipe, a device or
  // a socket is refused at once (access denied), never waited for.
  // CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS when the file was there.
  // With FILE_FLAG_OPEN_REPARSE_POINT in `attributes` a link is not followed;
  // Linux cannot open the link itself, so a name that is a link, or becomes
  // one, is refused (access denied) and nothing is made through it.
  // With qor_platform::kFileOwnerOnly in `attributes` a file that this open
  // creates is readable and writable by its owner alone from the start (as a
  // file in a Windows user's own folder is), whatever the umask.
  bool Open(std::string_view name, DWORD access, DWORD share, DWORD disposition,
            DWORD attributes = FILE_ATTRIBUTE_NORMAL);
  // Open for a Linux path (UTF-8, "/"), for callers that hold one already.
  bool OpenNative(const std::string& native, DWORD access, DWORD share, DWORD disposition,
                  DWORD attributes = FILE_ATTRIBUTE_NORMAL);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();
  // Hands the open descriptor to the caller, who closes it, and leaves this
  // object closed; -1 when none is open. The sharing of the open stays with
  // the descriptor until it is closed.
  int Release();

  // ReadFile and WriteFile at the file position; *done counts the bytes.
  bool Read(void* buffer, DWORD count, DWORD* done);
  bool Write(const void* buffer, DWORD count, DWORD* done);
  // SetFilePointerEx; *position (when given) receives the new position.
  bool Seek(int64_t distance, DWORD method, uint64_t* position = nullptr);
  uint64_t Position() const;
  // SetEndOfFile: the file ends at the position.
  bool SetEnd();
  bool GetSize(uint64_t* size) const;
  bool Flush();
  // Times of the open file; a null argument is left out.
  bool GetTimes(FILETIME* creation, FILETIME* access, FILETIME* write) const;
  bool SetTimes(const FILETIME* creation, const FILETIME* access, const FILETIME* write);

  DWORD Access() const { return access_; }
  int Descriptor() const { return fd_; }

 private:
  // Open, with every access of `needed`; sets the last error when not.
  bool Usable(DWORD needed) const;
  int fd_ = -1;
  DWORD access_ = 0;
};

}  // namespace win

namespace qor_platform {

// Our own bit among File::Open's attributes: see there.
constexpr win::DWORD kFileOwnerOnly = 0x00010000;

constexpr win::FILETIME kFileTimeOf1970 = 116444736000000000ull;
inline win::FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds = 0) {
  return static_cast<win::FILETIME>(seconds * 10000000 + nanoseconds / 100 +
                                    static_cast<int64_t>(kFileTimeOf1970));
}
inline int64_t UnixFromFileTime(win::FILETIME t) {
  return (static_cast<int64_t>(t) - static_cast<int64_t>(kFileTimeOf1970)) / 10000000;
}

}  // namespace qor_platform
