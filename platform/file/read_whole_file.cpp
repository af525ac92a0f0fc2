#include "platform/file/read_whole_file.h"

#include "platform/file/file_error.h"
#include "platform/file/native_path.h"

namespace qor_platform {
namespace {

constexpr size_t kBlock = 64 * 1024;

bool TooLarge(std::string* bytes) {
  bytes->clear();
  win::SetLastError(win::ERROR_FILE_TOO_LARGE);
  return false;
}

}  // namespace

bool ReadWholeNativeFile(const std::string& native, std::string* bytes, uint64_t limit,
                         win::DWORD share) {
  bytes->clear();
  win::File file;
  if (!file.OpenNative(native, win::GENERIC_READ, share, win::OPEN_EXISTING)) return false;
  uint64_t size = 0;
  if (file.GetSize(&size) && size > limit) return TooLarge(bytes);
  // The size is a hint: the file may grow or shrink while it is read.
  if (size < bytes->max_size()) bytes->reserve(static_cast<size_t>(size));
  size_t got = 0;
  for (;;) {
    // One byte past the limit is enough to know the file is over it.
    uint64_t room = limit - got;
    size_t want = room < kBlock ? static_cast<size_t>(room) + 1 : kBlock;
    bytes->resize(got + want);
    win::DWORD n = 0;
    bool ok = file.Read(&(*bytes)[got], static_cast<win::DWORD>(want), &n);
    got += n;
    bytes->resize(got);
    if (!ok) return false;
    if (got > limit) return TooLarge(bytes);
    if (n < want) return true;  // a read stops short only at the end
  }
}

bool ReadWholeFile(std::string_view name, std::string* bytes, uint64_t limit, win::DWORD share) {
  return ReadWholeNativeFile(qor_platform::NativePath(name), bytes, limit, share);
}

}  // namespace qor_platform
