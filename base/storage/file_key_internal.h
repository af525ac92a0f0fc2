// The records of the local file store in its leveldb database (the format is
// written down in docs/formats/file-store.md).
//
// Every key is a FileKey: kind (int32 LE: 1 information record, 0 data
// block), index (uint32 LE: 0 for the information record, the block number
// from 1 for a data block) and the store name's bytes. Under (1, 0, name)
// lies the file's 24-byte FileInfoRecord; under (0, n, name) block n, at most
// 65,536 bytes of the file from (n - 1) * 65,536. FileKeyComparator orders
// the keys so that every data block comes before every information record,
// a file's blocks by number and information records by name.
#pragma once

#include <leveldb/comparator.h>
#include <leveldb/slice.h>
#include <leveldb/write_batch.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qor_base {

constexpr int32_t kDataBlockKind = 0;
constexpr int32_t kFileInfoKind = 1;
constexpr uint64_t kFileBlockSize = 65536;
constexpr size_t kFileKeyHead = 8;
constexpr size_t kFileInfoSize = 24;

// The block that holds byte `position` (from 1).
inline uint32_t BlockOf(uint64_t position) {
  return static_cast<uint32_t>(position / kFileBlockSize + 1);
}
// The block that holds the last byte of a file of `length` bytes; 0 when empty.
inline uint32_t LastBlockOf(uint64_t length) {
  return static_cast<uint32_t>((length + kFileBlockSize - 1) / kFileBlockSize);
}
// The longest file whose block count fits the record's 32 bits.
constexpr uint64_t kMaxFileLength = uint64_t{UINT32_MAX} * kFileBlockSize;

std::string MakeFileKey(int32_t kind, uint32_t index, std::string_view name);

// Records put into and deleted from an operation's batch.
inline void PutRecord(leveldb::WriteBatch* batch, int32_t kind, uint32_t index, std::string_view name,
                      const leveldb::Slice& value) {
  batch->Put(MakeFileKey(kind, index, name), value);
}
inline void DeleteRecord(leveldb::WriteBatch* batch, int32_t kind, uint32_t index,
                         std::string_view name) {
  batch->Delete(MakeFileKey(kind, index, name));
}

struct ParsedFileKey {
  int32_t kind = 0;
  uint32_t index = 0;
  std::string_view name;
};
// False for a key shorter than its 8-byte head.
bool ParseFileKey(const leveldb::Slice& key, ParsedFileKey* out);

// Times are seconds since 1 January 1970, UTC. The first 20 bytes are the
// file's CQorFileStatus.
struct FileInfoRecord {
  uint32_t created = 0;
  uint32_t modified = 0;   // set when a writing handle is closed
  uint32_t last_open = 0;  // set when an existing file is opened
  uint64_t length = 0;
  uint32_t block_count = 0;  // the block of the last byte; 0 when empty
};

std::string EncodeFileInfo(const FileInfoRecord& record);
// False unless the value is exactly 24 bytes.
bool DecodeFileInfo(std::string_view value, FileInfoRecord* out);

}  // namespace qor_base

// The database's comparator: by kind (signed), then index (unsigned), then
// the name's bytes (unsigned, a prefix first). Keys shorter than a head (none
// is ever stored) come before all others, among themselves byte by byte.
// Its name is "FileKeyComparator"; it shortens no key.
class FileKeyComparator : public leveldb::Comparator {
 public:
  int Compare(const leveldb::Slice& a, const leveldb::Slice& b) const override;
  const char* Name() const override;
  void FindShortestSeparator(std::string* start, const leveldb::Slice& limit) const override;
  void FindShortSuccessor(std::string* key) const override;

  // The one instance of the process.
  static const FileKeyComparator* Instance();
};
