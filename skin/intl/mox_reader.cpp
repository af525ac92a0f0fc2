/*
 * Turns catalogue bytes into pairs of key and text. After the header, each key and each text is a
 * 32-bit length followed by that many bytes, read through one cursor that moves forward only.
 * ReadLength checks each length before its bytes are taken, so the loop has a single way to stop.
 */
#include "skin/intl/mox_reader_internal.h"

#include <cstdint>
#include <cstring>

#include "platform/bytes/little_endian.h"

namespace qor_skin {

namespace {

constexpr char kHeader[] = "mox1.0";
constexpr size_t kHeaderSize = 6;
constexpr size_t kSmallest = 10;

// A signed length that fits the bytes left, else -1.
int64_t ReadLength(qor_platform::ByteCursor& cursor) {
  uint32_t raw = 0;
  if (!cursor.U32(&raw)) return -1;
  int32_t length = static_cast<int32_t>(raw);
  if (length < 0 || static_cast<uint64_t>(length) > cursor.left()) return -1;
  return length;
}

std::string UpToZero(const uint8_t* bytes, size_t length) {
  const char* text = reinterpret_cast<const char*>(bytes);
  const void* zero = std::memchr(text, '\0', length);
  return std::string(text, zero ? static_cast<const char*>(zero) - text : length);
}

}  // namespace

bool ReadMoxBytes(std::string_view bytes, MoxCatalogue* out) {
  if (bytes.size() < kSmallest || bytes.compare(0, kHeaderSize, kHeader) != 0) return false;
  qor_platform::ByteCursor cursor(bytes.substr(kHeaderSize));
  for (;;) {
    int64_t key_length = ReadLength(cursor);
    // Zero is the end mark and -1 is damage; both end the loop the same way.
    if (key_length <= 0) break;
    const uint8_t* key = nullptr;
    // ReadLength has compared the length with the bytes left, so this read cannot fall short and
    // its result needs no test.
    cursor.Bytes(static_cast<uint64_t>(key_length), &key);
    int64_t text_length = ReadLength(cursor);
    if (text_length < 0) break;
    const uint8_t* text = nullptr;
    cursor.Bytes(static_cast<uint64_t>(text_length), &text);
    (*out)[UpToZero(key, static_cast<size_t>(key_length))] =
        text_length > 0 ? UpToZero(text, static_cast<size_t>(text_length)) : std::string();
  }
  return true;
}

}  // namespace qor_skin
