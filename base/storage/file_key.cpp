/*
 * Converts file keys and information records to and from their stored bytes and gives leveldb the
 * order of the keys. Integers are written one by one in little-endian form, so struct padding
 * never reaches the database. The comparator reads keys through the same parser that other code
 * uses, so layout and order must change together.
 */
#include "base/storage/file_key_internal.h"

#include "platform/bytes/little_endian.h"

namespace qor_base {

// For example, kind 1, index 0 and name "ab" give ten bytes: 01 00 00 00, 00 00 00 00, 61 62.
std::string MakeFileKey(int32_t kind, uint32_t index, std::string_view name) {
  std::string key(kFileKeyHead + name.size(), '\0');
  qor_platform::StoreLE32(&key[0], static_cast<uint32_t>(kind));
  qor_platform::StoreLE32(&key[4], index);
  name.copy(&key[kFileKeyHead], name.size());
  return key;
}

// The parsed name is a view into the key's own bytes and is valid only as long as they are.
bool ParseFileKey(const leveldb::Slice& key, ParsedFileKey* out) {
  if (key.size() < kFileKeyHead) return false;
  out->kind = static_cast<int32_t>(qor_platform::LoadLE32(key.data()));
  out->index = qor_platform::LoadLE32(key.data() + 4);
  out->name = std::string_view(key.data() + kFileKeyHead, key.size() - kFileKeyHead);
  return true;
}

std::string EncodeFileInfo(const FileInfoRecord& record) {
  std::string value(kFileInfoSize, '\0');
  qor_platform::ByteWriter out(reinterpret_cast<uint8_t*>(&value[0]), value.size());
  out.U32(record.created);
  out.U32(record.modified);
  out.U32(record.last_open);
  out.U64(record.length);
  out.U32(record.block_count);
  return value;
}

bool DecodeFileInfo(std::string_view value, FileInfoRecord* out) {
  if (value.size() != kFileInfoSize) return false;
  qor_platform::ByteCursor in(reinterpret_cast<const uint8_t*>(value.data()), value.size());
  // Decoded into a local first, so the caller's record is untouched on failure.
  FileInfoRecord r;
  bool ok = in.U32(&r.created) && in.U32(&r.modified) && in.U32(&r.last_open) && in.U64(&r.length) &&
            in.U32(&r.block_count);
  if (ok) *out = r;
  return ok;
}

}  // namespace qor_base

// Plain byte order would not do: in little-endian form 256 (00 01 00 00) would sort before 1 (01
// 00 00 00).
int FileKeyComparator::Compare(const leveldb::Slice& a, const leveldb::Slice& b) const {
  qor_base::ParsedFileKey x, y;
  bool has_x = qor_base::ParseFileKey(a, &x), has_y = qor_base::ParseFileKey(b, &y);
  if (!has_x || !has_y) return has_x == has_y ? a.compare(b) : has_x ? 1 : -1;
  if (x.kind != y.kind) return x.kind < y.kind ? -1 : 1;
  if (x.index != y.index) return x.index < y.index ? -1 : 1;
  return leveldb::Slice(x.name.data(), x.name.size())
      .compare(leveldb::Slice(y.name.data(), y.name.size()));
}

// leveldb stores this name and refuses to open a database under a different one.
const char* FileKeyComparator::Name() const { return "FileKeyComparator"; }

// Leaving the key as it is is always allowed; bytewise shortening could produce a key that is
// misplaced in this numeric order.
void FileKeyComparator::FindShortestSeparator(std::string*, const leveldb::Slice&) const {}

void FileKeyComparator::FindShortSuccessor(std::string*) const {}

const FileKeyComparator* FileKeyComparator::Instance() {
  static const FileKeyComparator instance;
  return &instance;
}
