// Reading, writing and changing the length of store files, block by block.
#include <algorithm>
#include <cstring>

#include "base/storage/file_log_internal.h"
#include "base/storage/qor_file_system_internal.h"

namespace qor_base {

namespace {

// Blocks count from 1, so block 3 starts at 131,072; block 0 would wrap around.
uint64_t BlockStart(uint32_t block) { return uint64_t{block - 1} * kFileBlockSize; }

}  // namespace

// Keeps one block per handle, with 0 meaning none. The mark is cleared before reading, so a failed
// read cannot leave a half-replaced buffer passing for a block. The returned pointer holds only
// until the handle's buffer next changes.
const std::string* CQorFileSystem::LoadBlock(OpenHandle* open, uint32_t n) {
  if (open->cached != n) {
    open->cached = 0;
    if (!GetRecord(kDataBlockKind, n, open->name.c_str(), &open->block)) return nullptr;
    open->cached = n;
  }
  return &open->block;
}

bool CQorFileSystem::Read(int32_t handle, void* buffer, uint64_t count, uint64_t& done) {
  done = 0;
  if (!buffer) return false;
  AutoLock hold(lock_);
  OpenHandle* open = nullptr;
  FileRegistration* entry = Entry(handle, &open);
  if (!entry || (entry->access != kRead && entry->access != kReadWrite)) return false;
  if (count == 0) return true;
  const uint64_t p = open->position;
  // Both values stay below 2^48, so their sum cannot overflow 64 bits.
  if (count > kMaxFileLength || p > kMaxFileLength) return false;
  const uint64_t end = p + count;
  auto* out = static_cast<unsigned char*>(buffer);
  // Reading 10 bytes at 65,530 takes bytes 65,530 to 65,535 of block 1, then 0 to 3 of block 2. If
  // a block cannot be loaded, done keeps the bytes copied so far but the position does not move.
  for (uint32_t n = BlockOf(p), last = BlockOf(end - 1); n <= last; ++n) {
    const std::string* stored = LoadBlock(open, n);
    if (!stored) return false;
    const std::string& block = *stored;
    const uint64_t start = BlockStart(n);
    const size_t from = static_cast<size_t>(std::max(p, start) - start);
    const size_t to = static_cast<size_t>(std::min(end, start + kFileBlockSize) - start);
    // Bytes the block does not hold read as zero.
    const size_t held = std::min(to, std::max(from, block.size()));
    // With from 100, to 300 and a 200-byte block, 100 bytes are copied and 100 zeroed. With a
    // 50-byte block, held is raised to from, so nothing is copied and no length goes negative.
    std::memcpy(out + done, block.data() + from, held - from);
    std::memset(out + done + (held - from), 0, to - held);
    done += to - from;
  }
  open->position = p + done;
  return true;
}

bool CQorFileSystem::Write(int32_t handle, const void* buffer, uint64_t count, uint64_t& done) {
  done = 0;
  if (!buffer) return false;
  AutoLock hold(lock_);
  OpenHandle* open = nullptr;
  FileRegistration* entry = Entry(handle, &open);
  if (!entry || (entry->access != kWrite && entry->access != kReadWrite)) return false;
  if (count == 0) return true;
  const uint64_t p = open->position;
  // Subtracting instead of adding keeps the check itself from overflowing.
  if (p > kMaxFileLength || count > kMaxFileLength - p) return false;
  const uint64_t end = p + count;
  const std::string& name = open->name;
  const uint32_t c = entry->info.block_count, s = BlockOf(p), e = BlockOf(end - 1);
  const auto* in = static_cast<const unsigned char*>(buffer);

  // Blocks and information record go into one batch, so they are stored together or not at all.
  leveldb::WriteBatch batch;
  // A write that starts past the last block stores the blocks between empty,
  // so that every block up to the count exists.
  for (uint32_t n = c + 1; n < s; ++n) PutRecord(&batch, kDataBlockKind, n, name, leveldb::Slice());
  std::string block;
  for (uint32_t n = s; n <= e; ++n) {
    block.clear();
    // Existing blocks are loaded to keep the bytes around the written range. The copy is changed,
    // not the cached block, which must still match the store if the commit fails.
    if (n <= c) {
      const std::string* stored = LoadBlock(open, n);
      if (!stored) return false;
      block = *stored;
    }
    const uint64_t start = BlockStart(n);
    const size_t from = static_cast<size_t>(std::max(p, start) - start);
    const size_t to = static_cast<size_t>(std::min(end, start + kFileBlockSize) - start);
    // Only ever grows the block: writing at 20 in a 10-byte block zeroes bytes 10 to 19, and bytes
    // past the written range stay.
    if (block.size() < to) block.resize(to, '\0');
    std::memcpy(&block[from], in + (start + from - p), to - from);
    PutRecord(&batch, kDataBlockKind, n, name, block);
  }
  FileInfoRecord info = entry->info;
  if (end > info.length) {
    info.length = end;
    info.block_count = std::max(c, e);
  }
  PutRecord(&batch, kFileInfoKind, 0, name, EncodeFileInfo(info));
  if (!Commit(&batch, "存储数据失败;")) return false;
  // Memory follows the store only after a successful commit; block now holds block e, the last one
  // written.
  entry->info = info;
  open->cached = e;
  open->block = std::move(block);
  open->position = end;
  done = count;
  return true;
}

bool CQorFileSystem::SetLength(int32_t handle, uint64_t length) {
  AutoLock hold(lock_);
  OpenHandle* open = nullptr;
  FileRegistration* entry = Entry(handle, &open);
  if (!entry || (entry->access != kWrite && entry->access != kReadWrite)) return false;
  if (length > kMaxFileLength) return false;
  // The cached block may be cut or deleted below.
  open->cached = 0;
  const std::string& name = open->name;
  const uint64_t old_length = entry->info.length;
  const uint32_t o = LastBlockOf(old_length), m = LastBlockOf(length);
  // Bytes used in the last block: a length of 65,537 gives block 2 and r = 1, and 131,072 gives
  // block 2 and r = 65,536.
  const size_t r = m == 0 ? 0 : static_cast<size_t>(length - BlockStart(m));

  leveldb::WriteBatch batch;
  std::string block;
  // Growth within the last block needs only the new information record, since bytes that are not
  // stored read as zero.
  if (m > o) {
    for (uint32_t n = o + 1; n <= m; ++n) PutRecord(&batch, kDataBlockKind, n, name, leveldb::Slice());
  } else if (m < o || length < old_length) {
    // Going from 200,000 to 70,000 bytes deletes blocks 3 and 4 and cuts block 2 to 4,464 bytes.
    for (uint32_t n = m + 1; n <= o; ++n) DeleteRecord(&batch, kDataBlockKind, n, name);
    if (m > 0) {
      if (!GetRecord(kDataBlockKind, m, name.c_str(), &block)) return false;
      // Without the cut, a later growth would bring the old bytes back instead of zeros.
      if (block.size() > r) block.resize(r);
      PutRecord(&batch, kDataBlockKind, m, name, block);
    }
  }
  FileInfoRecord info = entry->info;
  info.length = length;
  info.block_count = m;
  PutRecord(&batch, kFileInfoKind, 0, name, EncodeFileInfo(info));
  if (!Commit(&batch, "存储数据失败;")) return false;
  entry->info = info;
  return true;
}

}  // namespace qor_base
