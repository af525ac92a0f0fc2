#include "platform/spdy/name_value_internal.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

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

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

int ZlibResult(int z) { return z == Z_MEM_ERROR ? kErrNoMem : kErrZlib; }

// Some names repeat: their values go out joined, at the first one's place.
// Names and single values are already checked.
int PackMerged(uint16_t version, const Headers& headers, std::string* out) {
  const size_t start = out->size();
  const uint64_t max = MaxLength(version);
  const size_t n = headers.size();
  AppendLength(version, 0, out);  // the count, filled in below
  uint64_t count = 0;
  for (size_t i = 0; i < n; ++i) {
    const std::string& name = headers[i].name;
    // A name seen before went out with all its values at its first place.
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = SameName(headers[j].name, name);
    if (seen) continue;
    // All values of the name, NUL-joined; an empty one among several
    // would not read back.
    uint64_t length = 0;
    size_t values = 0;
    bool unreadable = false;
    for (size_t k = i; k < n; ++k) {
      if (k != i && !SameName(headers[k].name, name)) continue;
      const std::string& v = headers[k].value;
      length += v.size() + (values ? 1 : 0);
      ++values;
      if (v.empty() || (values == 2 && headers[i].value.empty())) unreadable |= values > 1;
    }
    if (unreadable) {
      out->resize(start);
      return kErrInvalidArgument;
    }
    if (name.size() > max || length > max) {
      out->resize(start);
      return kErrInvalidHeaderBlock;
    }
    ++count;
    AppendLength(version, name.size(), out);
    const size_t at = out->size();
    out->append(name);
    for (size_t c = at; c < out->size(); ++c) (*out)[c] = LowerAscii((*out)[c]);
    AppendLength(version, length, out);
    bool first = true;
    for (size_t k = i; k < n; ++k) {
      if (k != i && !SameName(headers[k].name, name)) continue;
      if (!first) out->push_back('\0');
      out->append(headers[k].value);
      first = false;
    }
  }
  if (count > max) {
    out->resize(start);
    return kErrInvalidHeaderBlock;
  }
  if (version == kVersion2) {
    qor_platform::StoreBE16(&(*out)[start], static_cast<uint16_t>(count));
  } else {
    qor_platform::StoreBE32(&(*out)[start], static_cast<uint32_t>(count));
  }
  return 0;
}

// A value that would not read back: a NUL at either end or two together
// (an empty value among several).
bool Unreadable(const std::string& v) {
  if (v.empty() || !std::memchr(v.data(), 0, v.size())) return false;
  return v.front() == '\0' || v.back() == '\0' ||
         v.find(std::string_view("\0\0", 2)) != std::string::npos;
}

char* PutLength(uint16_t version, uint64_t n, char* p) {
  if (version == kVersion2) {
    qor_platform::StoreBE16(p, static_cast<uint16_t>(n));
    return p + 2;
  }
  qor_platform::StoreBE32(p, static_cast<uint32_t>(n));
  return p + 4;
}

}  // namespace

int PackNameValues(uint16_t version, const Headers& headers, std::string* out) {
  const size_t n = headers.size();
  const size_t ls = LengthSize(version);
  const uint64_t max = MaxLength(version);
  bool repeated = false;
  uint64_t total = ls;
  for (size_t i = 0; i < n; ++i) {
    const NameValue& h = headers[i];
    if (h.name.empty() || std::memchr(h.name.data(), 0, h.name.size()) || Unreadable(h.value))
      return kErrInvalidArgument;
    for (size_t j = 0; j < i && !repeated; ++j) repeated = SameName(headers[j].name, h.name);
    total += 2 * ls + h.name.size() + h.value.size();
  }
  if (repeated) return PackMerged(version, headers, out);
  if (n > max) return kErrInvalidHeaderBlock;
  for (const NameValue& h : headers) {
    if (h.name.size() > max || h.value.size() > max) return kErrInvalidHeaderBlock;
  }
  // Every name once: the block is written in one pass into its room.
  const size_t start = out->size();
  out->resize(start + static_cast<size_t>(total));
  char* p = &(*out)[start];
  p = PutLength(version, n, p);
  for (const NameValue& h : headers) {
    p = PutLength(version, h.name.size(), p);
    for (char c : h.name) *p++ = LowerAscii(c);
    p = PutLength(version, h.value.size(), p);
    if (!h.value.empty()) std::memcpy(p, h.value.data(), h.value.size());
    p += h.value.size();
  }
  return 0;
}

int UnpackNameValues(uint16_t version, const uint8_t* data, size_t size, Headers* out) {
  // The list's strings are reused, so that a decoder fed block after block
  // does not allocate for each.
  size_t used = 0;
  auto put = [&](std::string_view name, std::string_view value) {
    if (used == out->size()) out->emplace_back();
    NameValue& nv = (*out)[used++];
    nv.name.assign(name.data(), name.size());
    nv.value.assign(value.data(), value.size());
  };
  auto fail = [&] {
    out->clear();
    return kErrInvalidHeaderBlock;
  };
  qor_platform::BigEndianCursor c(data, size);
  uint32_t count;
  if (!ReadLength(version, &c, &count)) return fail();
  // Each pair takes at least its two lengths: a count beyond that is a lie,
  // and reserving for it would let a peer make us allocate at will.
  if (count > c.left() / (2 * LengthSize(version))) return fail();
  out->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t name_len, value_len;
    const uint8_t* name;
    const uint8_t* value;
    if (!ReadLength(version, &c, &name_len) || !c.Bytes(name_len, &name) ||
        !ReadLength(version, &c, &value_len) || !c.Bytes(value_len, &value)) {
      return fail();
    }
    const std::string_view n(reinterpret_cast<const char*>(name), name_len);
    if (n.empty() || n.find('\0') != std::string_view::npos) return fail();
    const std::string_view v(reinterpret_cast<const char*>(value), value_len);
    if (v.find('\0') == std::string_view::npos) {
      put(n, v);
      continue;
    }
    size_t start = 0;
    for (;;) {
      const size_t end = std::min(v.find('\0', start), v.size());
      if (end == start) return fail();  // an empty value among several
      put(n, v.substr(start, end - start));
      if (end == v.size()) break;
      start = end + 1;
    }
  }
  if (c.left() != 0) return fail();
  out->resize(used);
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
  z = deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(dict.data()),
                           static_cast<uInt>(dict.size()));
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
    std::string_view block;
    const int inflated = Decompress(data, size, &block);
    if (inflated != 0) return inflated;
    return UnpackNameValues(version_, reinterpret_cast<const uint8_t*>(block.data()), block.size(), out);
  } catch (const std::bad_alloc&) {
    broken_ = true;
    return kErrNoMem;
  }
}

int NameValueDecoder::Decompress(const uint8_t* data, size_t size, std::string_view* block) {
  if (!ready_ || broken_) return kErrZlib;
  if (size > std::numeric_limits<uInt>::max()) return kErrFrameTooLarge;
  z_.next_in = const_cast<Bytef*>(data);
  z_.avail_in = static_cast<uInt>(size);
  // The buffer keeps its largest size, so that most blocks inflate without
  // growing (or clearing) it; one byte over the limit tells a block of
  // exactly the limit from a longer one.
  if (buffer_.size() < 256) buffer_.resize(256);
  size_t used = 0;
  for (;;) {
    if (used == buffer_.size()) {
      if (used > kMaxHeaderBlockSize) {
        broken_ = true;
        return kErrFrameTooLarge;
      }
      buffer_.resize(std::min(buffer_.size() * 2, kMaxHeaderBlockSize + 1));
    }
    z_.next_out = reinterpret_cast<Bytef*>(&buffer_[used]);
    z_.avail_out = static_cast<uInt>(buffer_.size() - used);
    int z = inflate(&z_, Z_SYNC_FLUSH);
    if (z == Z_NEED_DICT) {
      const std::string_view dict = Dictionary(version_);
      z = inflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(dict.data()),
                               static_cast<uInt>(dict.size()));
      if (z == Z_OK) z = inflate(&z_, Z_SYNC_FLUSH);
    }
    used = buffer_.size() - z_.avail_out;
    if (used > kMaxHeaderBlockSize) {
      broken_ = true;
      return kErrFrameTooLarge;
    }
    if (z == Z_STREAM_END) {
      // The peer ended its stream: the block must end with it.
      if (z_.avail_in != 0) break;
      *block = std::string_view(buffer_.data(), used);
      return 0;
    }
    if (z != Z_OK && z != Z_BUF_ERROR) {
      broken_ = true;
      return ZlibResult(z);
    }
    if (z_.avail_in == 0 && z_.avail_out != 0) {
      *block = std::string_view(buffer_.data(), used);
      return 0;
    }
    if (z == Z_BUF_ERROR && z_.avail_out != 0) break;  // no progress with input left: cannot be
  }
  broken_ = true;
  return kErrZlib;
}

}  // namespace spdy
