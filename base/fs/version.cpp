// The fixed file-version record of a Windows executable's version resource.
#include <cstring>
#include <string>

#include "base/fs/file_helper.h"
#include "platform/bytes/little_endian.h"
#include "platform/file/read_whole_file.h"

namespace qor_base {

using qor_platform::LoadLE16;
using qor_platform::LoadLE32;

uint32_t FileHelper::GetEXEVersion(const char* path, unsigned long version[4]) {
  if (!version || !path) return 0;
  // Version resources live in the resource section of executables of a few
  // megabytes; larger files are not read whole.
  std::string bytes;
  if (!qor_platform::ReadWholeFile(path, &bytes, 64u << 20, win::FILE_SHARE_READ) || bytes.size() < 64)
    return 0;
  if (bytes.compare(0, 2, "MZ") != 0) return 0;
  // The record follows the UTF-16 key "VS_VERSION_INFO" and starts with 0xFEEF04BD.
  static const char16_t key[] = u"VS_VERSION_INFO";
  const size_t key_bytes = sizeof key;  // with its terminating zero
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t at = 0; at + key_bytes < bytes.size(); ++at) {
    bool match = true;
    for (size_t i = 0; i < key_bytes / 2 && match; ++i) match = LoadLE16(data + at + 2 * i) == key[i];
    if (!match) continue;
    size_t fixed = (at + key_bytes + 3) & ~size_t(3);
    if (fixed + 16 > bytes.size() || LoadLE32(data + fixed) != 0xFEEF04BDu) continue;
    uint32_t ms = LoadLE32(data + fixed + 8), ls = LoadLE32(data + fixed + 12);
    version[0] = ms >> 16;
    version[1] = ms & 0xFFFF;
    version[2] = ls >> 16;
    version[3] = ls & 0xFFFF;
    return static_cast<uint32_t>(version[0] * 1000000 + version[1] * 10000 + version[2] * 100 +
                                 version[3]);
  }
  return 0;
}

}  // namespace qor_base
