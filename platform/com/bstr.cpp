/*
 * Allocates and frees UTF-16 texts, each one malloc block of a 4-byte byte count, the units and a
 * zero unit; callers hold a pointer to the first unit, and Header steps back from it to the count.
 */
#include "platform/com/bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace com {

namespace {

// The byte count sits in the four bytes before the text.
uint32_t* Header(BSTR text) { return reinterpret_cast<uint32_t*>(text) - 1; }

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // The limit keeps the whole block size within 32 bits: 2147483643 units give 4294967286 bytes,
  // plus 6 for the count and the end zero.
  if (length > (UINT32_MAX - 8) / 2) return nullptr;
  size_t bytes = static_cast<size_t>(length) * 2;
  auto* block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + bytes + 2));
  if (!block) return nullptr;
  block[0] = static_cast<uint32_t>(bytes);
  BSTR out = reinterpret_cast<BSTR>(block + 1);
  if (text)
    std::memcpy(out, text, bytes);
  else
    std::memset(out, 0, bytes);
  out[length] = 0;
  return out;
}

void SysFreeString(BSTR text) {
  if (text) std::free(Header(text));
}

UINT SysStringLen(BSTR text) { return text ? *Header(text) / 2 : 0; }

UINT SysStringByteLen(BSTR text) { return text ? *Header(text) : 0; }

}  // namespace com
