#include "platform/spdy/name_value_internal.h"

#include <limits>
#include <new>
#include <vector>

#include "platform/bytes/big_endian.h"
#include "platform/spdy/dictionary_internal.h"
#include "platform/spdy/errors.h"

namespace spdy {
namespace {

size_t LengthSize(uint16_t version) { return version == kVersion2 ? 2 : 4; }

uint64_t MaxLength(uint16_t version) {
  return version == kVersion2 ? 0xFFFF : std::numeric_limits<uint32_t>::max();
}

void AppendLength(uint16_t version, uint64_t n, std::string* out) {
  char b[4];
  if (version == kVersion2) {
    qor_platform::StoreBE16(b, static_cast<uint16_t>(n));
    out->append(b, 2);
  } else {
    qor_platform::StoreBE32(b, static_cast<uint32_t>(n));
    out->append(b, 4);
  }
}

bool ReadLength(uint16_t version, qor_platform::BigEndianCursor* c, uint32_t* n) {
  if (version == kVersion2) {
    uint16_t v;
    if (!c->U16(&v)) return false;
    *n = v;
    return true;
  }
  return c->U32(n);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// One name with all its values, in the order given.
struct Merged {
  std::string name;
  std::string value;
};

int ZlibResult(int z) { return z == Z_MEM_ERROR ? kErrNoMem : kErrZlib; }

}  // namespace

int PackNameValues(uint16_t version, const Headers& headers, std::string* out) {
  std::vector<Merged> merged;
  merged.reserve(headers.size());
  for (const NameValue& nv : headers) {
    if (nv.name.empty() || nv.name.find('\0') != std::string::npos) return kErrInvalidArgument;
    std::string name(nv.name.size(), '\0');
    for (size_t i = 0; i < name.size(); ++i) name[i] = LowerAscii(nv.name[i]);
    Merged* same = nullptr;
    for (Merged& m : merged) {
      if (m.name == name) same = &m;
    }
    if (same) {
      same->value.push_back('\0');
      same->value.append(nv.value);
    } else {
      merged.push_back({std::move(name), nv.value});
    }
  }
  // Values that travel NUL-joined must all be there: an empty one among
  // several (or a NUL at either end, or two together) cannot be read back.
  for (const Merged& m : merged) {
    if (m.value.find('\0') == std::string::npos) continue;
    if (m.value.front() == '\0' || m.value.back() == '\0' || m.value.find(std::string_view("\0\0", 2)) != std::string::npos)
      return kErrInvalidArgument;
  }
  const uint64_t max = MaxLength(version);
  if (merged.size() > max) return kErrInvalidHeaderBlock;
  size_t total = LengthSize(version);
  for (const Merged& m : merged) {
    if (m.name.size() > max || m.value.size() > max) return kErrInvalidHeaderBlock;
    total += 2 * LengthSize(version) + m.name.size() + m.value.size();
  }
  out->reserve(out->size() + total);
  AppendLength(version, merged.size(), out);
  for (const Merged& m : merged) {
    AppendLength(version, m.name.size(), out);
    out->append(m.name);
    AppendLength(version, m.value.size(), out);
    out->append(m.value);
  }
  return 0;
}

int UnpackNameValues(uint16_t version, const uint8_t* data, size_t size, Headers* out) {
  out->clear();
  qor_platform::BigEndianCursor c(data, size);
  uint32_t count;
  if (!ReadLength(version, &c, &count)) return kErrInvalidHeaderBlock;
  // Each pair takes at least its two lengths: a count beyond that is a lie,
  // and reserving for it would let a peer make us allocate at will.
  if (count > c.left() / (2 * LengthSize(version))) return kErrInvalidHeaderBlock;
  out->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t name_len, value_len;
    const uint8_t* name;
    const uint8_t* value;
    if (!ReadLength(version, &c, &name_len) || !c.Bytes(name_len, &name) ||
        !ReadLength(version, &c, &value_len) || !c.Bytes(value_len, &value)) {
      return kErrInvalidHeaderBlock;
    }
    const std::string n(reinterpret_cast<const char*>(name), name_len);
    if (n.empty() || n.find('\0') != std::string::npos) return kErrInvalidHeaderBlock;
    const std::string_view v(reinterpret_cast<const char*>(value), value_len);
    if (v.find('\0') == std::string_view::npos) {
      out->push_back({n, std::string(v)});
      continue;
    }
    size_t start = 0;
    for (;;) {
      const size_t end = std::min(v.find('\0', start), v.size());
      if (end == start) return kErrInvalidHeaderBlock;  // an empty value among several
      out->push_back({n, std::string(v.substr(start, end - start))});
      if (end == v.size()) break;
      start = end + 1;
    }
  }
  if (c.left() != 0) return kErrInvalidHeaderBlock;
  return 0;
}

NameValueEncoder::~NameValueEncoder() {
  if (ready_) deflateEnd(&z_);
}

int NameValueEncoder::Init(uint16_t version) {
  const std::string_view dict = Dictionary(version);
  if (dict.empty()) return kErrUnsupportedVersion;
  if (ready_) return kErrInvalidArgument;
  int z = deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  if (z != Z_OK) return ZlibResult(z);
  ready_ = true;
  z = deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(dict.data()), static_cast<uInt>(dict.size()));
  if (z != Z_OK) return ZlibResult(z);
  version_ = version;
  return 0;
}

int NameValueEncoder::Encode(const Headers& headers, std::string* out) {
  try {
    block_.clear();
    const int packed = PackNameValues(version_, headers, &block_);
    if (packed != 0) return packed;
    return Compress(reinterpret_cast<const uint8_t*>(block_.data()), block_.size(), out);
  } catch (const std::bad_alloc&) {
    return kErrNoMem;
  }
}

int NameValueEncoder::Compress(const uint8_t* block, size_t size, std::string* out) {
  if (!ready_ || version_ == 0) return kErrZlib;
  if (size > std::numeric_limits<uInt>::max()) return kErrInvalidHeaderBlock;
  const size_t start = out->size();
  try {
    z_.next_in = const_cast<Bytef*>(block);
    z_.avail_in = static_cast<uInt>(size);
    // A sync flush ends the block on a byte boundary; room for the worst
    // case and its flush marker, grown if ever too small.
    size_t room = deflateBound(&z_, static_cast<uLong>(size)) + 16;
    for (;;) {
      const size_t at = out->size();
      out->resize(at + room);
      z_.next_out = reinterpret_cast<Bytef*>(&(*out)[at]);
      z_.avail_out = static_cast<uInt>(room);
      const int z = deflate(&z_, Z_SYNC_FLUSH);
      out->resize(out->size() - z_.avail_out);
      if (z != Z_OK && z != Z_BUF_ERROR) {
        out->resize(start);
        return ZlibResult(z);
      }
      if (z_.avail_in == 0 && z_.avail_out != 0) return 0;
      room *= 2;
    }
  } catch (const std::bad_alloc&) {
    out->resize(start);
    return kErrNoMem;
  }
}

NameValueDecoder::~NameValueDecoder() {
  if (ready_) inflateEnd(&z_);
}

int NameValueDecoder::Init(uint16_t version) {
  if (Dictionary(version).empty()) return kErrUnsupportedVersion;
  if (ready_) return kErrInvalidArgument;
  const int z = inflateInit(&z_);
  if (z != Z_OK) return ZlibResult(z);
  ready_ = true;
  version_ = version;
  return 0;
}

int NameValueDecoder::Decode(const uint8_t* data, size_t size, Headers* out) {
  try {
    const int inflated = Decompress(data, size, &block_);
    if (inflated != 0) return inflated;
    return UnpackNameValues(version_, reinterpret_cast<const uint8_t*>(block_.data()), block_.size(), out);
  } catch (const std::bad_alloc&) {
    broken_ = true;
    return kErrNoMem;
  }
}

int NameValueDecoder::Decompress(const uint8_t* data, size_t size, std::string* block) {
  if (!ready_ || broken_) return kErrZlib;
  if (size > std::numeric_limits<uInt>::max()) return kErrFrameTooLarge;
  block->clear();
  z_.next_in = const_cast<Bytef*>(data);
  z_.avail_in = static_cast<uInt>(size);
  size_t room = std::min<size_t>(std::max<size_t>(size * 4, 256), kMaxHeaderBlockSize);
  for (;;) {
    const size_t at = block->size();
    if (at >= kMaxHeaderBlockSize) {
      broken_ = true;
      return kErrFrameTooLarge;
    }
    const size_t take = std::min(room, kMaxHeaderBlockSize - at);
    // One byte over the limit tells a block of exactly the limit from a longer one.
    block->resize(at + take + (at + take == kMaxHeaderBlockSize ? 1 : 0));
    z_.next_out = reinterpret_cast<Bytef*>(&(*block)[at]);
    z_.avail_out = static_cast<uInt>(block->size() - at);
    int z = inflate(&z_, Z_SYNC_FLUSH);
    if (z == Z_NEED_DICT) {
      const std::string_view dict = Dictionary(version_);
      z = inflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(dict.data()), static_cast<uInt>(dict.size()));
      if (z == Z_OK) z = inflate(&z_, Z_SYNC_FLUSH);
    }
    block->resize(block->size() - z_.avail_out);
    if (block->size() > kMaxHeaderBlockSize) {
      broken_ = true;
      return kErrFrameTooLarge;
    }
    if (z == Z_STREAM_END) {
      // The peer ended its stream: the block must end with it.
      if (z_.avail_in != 0) break;
      return 0;
    }
    if (z != Z_OK && z != Z_BUF_ERROR) {
      broken_ = true;
      return ZlibResult(z);
    }
    if (z_.avail_in == 0 && z_.avail_out != 0) return 0;
    if (z == Z_BUF_ERROR && z_.avail_out != 0) break;  // no progress with input left: cannot be
    room *= 2;
  }
  broken_ = true;
  return kErrZlib;
}

}  // namespace spdy
