/*
 * Encodes block files in memory and supplies the steps for decoding them. A reader passes its
 * cursor through ReadBlockHeader first, then takes records of the width returned there and hands
 * each one to RecordText.
 */
#include "components/watchlistport/block_file_internal.h"

#include <cstring>

#include "platform/debug/check.h"
#include "platform/text/dbcs.h"

namespace watchlistport {

int BlockGroupNumber(std::string_view path) {
  // A GBK trail byte can equal the backslash, 0x5C, so a plain byte search could cut the name
  // inside a character.
  size_t sep = qor_platform::GbkFindLastOf(path, "\\/");
  std::string_view name = sep != std::string_view::npos && sep > 0 ? path.substr(sep + 1) : path;
  // Digits are never GBK trail bytes, so a byte search sees only digits.
  for (char c : name)
    if (c >= '1' && c <= '8') return c - '0';
  return 0;
}

std::string_view RecordText(const uint8_t* record, size_t width) {
  const void* zero = std::memchr(record, 0, width);
  size_t n = zero ? static_cast<const uint8_t*>(zero) - record : width;
  return std::string_view(reinterpret_cast<const char*>(record), n);
}

bool ReadBlockHeader(qor_platform::ByteCursor* cursor, bool accept_old, size_t* width) {
  uint32_t magic = 0;
  if (!cursor->U32(&magic)) return false;
  // The older layout has no version byte: its records begin right after the magic.
  if (magic == kOldBlockMagic && accept_old) {
    *width = kOldBlockRecordBytes;
    return true;
  }
  uint8_t version = 0;
  if (magic != kBlockMagic || !cursor->U8(&version) || version != kBlockVersion) return false;
  *width = kBlockRecordBytes;
  return true;
}

std::string EncodeBlockFile(const std::vector<std::string>& codes) {
  // The header takes 5 bytes, four of magic and one of version, so two codes give 5 + 2 * 16 = 37
  // bytes.
  std::string bytes(5 + kBlockRecordBytes * codes.size(), '\0');
  qor_platform::ByteWriter out(bytes.data(), bytes.size());
  out.U32(kBlockMagic);
  out.U8(kBlockVersion);
  for (const std::string& code : codes) {
    QOR_DCHECK(code.size() <= kBlockRecordBytes);
    uint8_t* record = out.Take(kBlockRecordBytes);  // already zero
    std::memcpy(record, code.data(), code.size());
  }
  QOR_DCHECK(!out.failed() && out.left() == 0);
  return bytes;
}

}  // namespace watchlistport
