// Name/value blocks, the header lists of SYN_STREAM, SYN_REPLY and HEADERS:
// the count and each name and value behind its length (16-bit in version 2,
// 32-bit in version 3, big-endian), compressed with zlib over the version's
// dictionary. One compressor and one decompressor serve a whole session:
// each block continues the zlib stream of the blocks before it, so every
// block must go through in the order it travels, and a block that fails to
// inflate leaves the decompressor out of step for good.
//
// Not thread-safe; each object belongs to one session.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/spdy/frame.h"

namespace spdy {

// The largest inflated block a session takes; a larger one ends the session
// (kErrFrameTooLarge), since the decompressor stops inside it.
constexpr size_t kMaxHeaderBlockSize = 1 << 20;

// Appends the uncompressed block of `headers` to *out: names lower-cased
// (ASCII letters), the values of a repeated name joined by NUL bytes in the
// order given, at the place of the name's first pair. 0, or
// kErrInvalidArgument for an empty name or one holding a NUL byte, or for
// joined values that would not read back (an empty value of a repeated
// name, a NUL at either end of a value or two NULs together), or
// kErrInvalidHeaderBlock for a name or value too long for the version.
int PackNameValues(uint16_t version, const Headers& headers, std::string* out);

// Reads an uncompressed block into *out (replacing its contents), one pair
// per NUL-separated value. 0, or kErrInvalidHeaderBlock when the block is
// short, has bytes after its last pair, an empty name, a name holding a NUL
// byte or an empty value between NUL bytes. Never reads past `size` bytes.
int UnpackNameValues(uint16_t version, const uint8_t* data, size_t size, Headers* out);

// The compressing half: packs and deflates blocks.
class NameValueEncoder {
 public:
  NameValueEncoder() = default;
  ~NameValueEncoder();
  NameValueEncoder(const NameValueEncoder&) = delete;
  NameValueEncoder& operator=(const NameValueEncoder&) = delete;

  // 0, kErrUnsupportedVersion, kErrNoMem or kErrZlib. Once only.
  int Init(uint16_t version);
  // Appends the compressed block of `headers` to *out (a sync-flushed piece
  // of the session's stream). The errors of PackNameValues, or kErrZlib,
  // kErrNoMem; on an error *out is as it was.
  int Encode(const Headers& headers, std::string* out);
  // Deflates an already packed block; the same results.
  int Compress(const uint8_t* block, size_t size, std::string* out);

 private:
  z_stream z_{};
  bool ready_ = false;
  uint16_t version_ = 0;
  std::string block_;  // reused between calls
};

// The decompressing half: inflates and reads blocks.
class NameValueDecoder {
 public:
  NameValueDecoder() = default;
  ~NameValueDecoder();
  NameValueDecoder(const NameValueDecoder&) = delete;
  NameValueDecoder& operator=(const NameValueDecoder&) = delete;

  // 0, kErrUnsupportedVersion, kErrNoMem or kErrZlib. Once only.
  int Init(uint16_t version);
  // Inflates one compressed block and reads it into *out. 0;
  // kErrInvalidHeaderBlock when it inflated but does not read (the stream is
  // still in step); kErrZlib when it does not inflate (wrong dictionary,
  // corrupt data, input left over) and kErrFrameTooLarge when it inflates to
  // more than kMaxHeaderBlockSize, after which the decoder is out of step for
  // good; kErrNoMem.
  int Decode(const uint8_t* data, size_t size, Headers* out);
  // Only the inflating step: *block views the uncompressed bytes, valid
  // until the next call. The results of Decode but kErrInvalidHeaderBlock.
  int Decompress(const uint8_t* data, size_t size, std::string_view* block);

 private:
  z_stream z_{};
  bool ready_ = false;
  bool broken_ = false;
  uint16_t version_ = 0;
  std::string buffer_;  // inflated bytes; grows, never shrinks
};

}  // namespace spdy
