// AES-128-CBC over a caller's buffer in place, MD5 digests and Base64.
#pragma once

#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API crpty {
 public:
  // The key is built in: the pair serves only the handshake between the
  // browser plug-in host and a plug-in module, which must share it; it guards
  // no secret. A null vector means the built-in default vector. Only the last
  // length / 16 whole blocks are processed; the first length % 16 bytes stay.
  static void EncrptyAES(unsigned char* buffer, int length, const unsigned char* vector);
  static void DecrptyAES(unsigned char* buffer, int length, const unsigned char* vector);

  // Raw 16-byte digests.
  static void MD5Data(const unsigned char* data, int length, unsigned char* out);
  static void MD5String(const char* text, unsigned char* out);
  // 1 on success; 0, with a zero digest, when the file cannot be opened.
  static int MD5File(const char* path, unsigned char* out);

  // Standard alphabet with "=" padding, no line breaks, no terminating zero.
  // Each returns what it wrote, or 0 when the capacity is too small.
  static int Base64Encode(const unsigned char* data, int length, char* out, int capacity);
  static int Base64Decode(const char* text, int length, unsigned char* out, int capacity);
};

}  // namespace qor_base
