// Renaming, removing and listing store files by name.
#include "base/storage/file_log_internal.h"
#include "base/storage/qor_file_system_internal.h"

namespace qor_base {

bool CQorFileSystem::Remove(const char* name) {
  if (!name) return false;
  AutoLock hold(lock_);
  FileInfoRecord info;
  if (!GetInfo(name, &info)) return false;
  int32_t handle = -1;
  if (!Register(handle, name, kExclusive)) return false;
  leveldb::WriteBatch batch;
  DeleteRecord(&batch, kFileInfoKind, 0, name);
  // Blocks are found by the record's count, not by a scan, which relies on Write and SetLength
  // keeping that count in step with the stored blocks.
  for (uint32_t n = 1; n <= info.block_count; ++n) DeleteRecord(&batch, kDataBlockKind, n, name);
  bool ok = Commit(&batch, "删除数据失败;");
  Unregister(handle);
  return ok;
}

bool CQorFileSystem::Rename(const char* old_name, const char* new_name) {
  if (!old_name || !new_name) return false;
  AutoLock hold(lock_);
  FileInfoRecord info;
  // The new name must be free. The order matters: the second lookup leaves the old file's record
  // in info, which is used from here on. Renaming a file to itself therefore fails.
  if (GetInfo(new_name, &info) || !GetInfo(old_name, &info)) return false;
  // A handle still at -1 was never registered, so the cleanup at the end is right even when only
  // the first Register succeeded.
  int32_t new_handle = -1, old_handle = -1;
  bool ok = Register(new_handle, new_name, kWrite) && Register(old_handle, old_name, kExclusive);
  if (ok) {
    leveldb::WriteBatch batch;
    std::string block;
    // Every block is copied, or the file stays where it is.
    for (uint32_t n = 1; ok && n <= info.block_count; ++n) {
      ok = GetRecord(kDataBlockKind, n, old_name, &block);
      if (ok) PutRecord(&batch, kDataBlockKind, n, new_name, block);
    }
    if (ok) {
      // The name is part of every key, so a rename rewrites the whole file. Copies and deletions
      // share one batch, so the file never exists half under each name; the batch grows with the
      // file's size.
      DeleteRecord(&batch, kFileInfoKind, 0, old_name);
      PutRecord(&batch, kFileInfoKind, 0, new_name, EncodeFileInfo(info));
      for (uint32_t n = 1; n <= info.block_count; ++n) DeleteRecord(&batch, kDataBlockKind, n, old_name);
      ok = Commit(&batch, "存储数据失败;");
      if (!ok) LogFileSystem(QorLog::kError, "存储文件\"%s\"信息失败;", old_name);
    }
  }
  if (new_handle != -1) Unregister(new_handle);
  if (old_handle != -1) Unregister(old_handle);
  return ok;
}

bool CQorFileSystem::Replace(const char* old_name, const char* new_name) {
  // Equal names are refused because the deletions of the old keys, added last, would wipe out the
  // blocks just put under the same keys.
  if (!old_name || !new_name || std::string_view(old_name) == new_name) return false;
  AutoLock hold(lock_);
  FileInfoRecord info, replaced;
  if (!GetInfo(old_name, &info)) return false;
  const bool exists = GetInfo(new_name, &replaced);
  int32_t new_handle = -1, old_handle = -1;
  bool ok = Register(new_handle, new_name, kExclusive) && Register(old_handle, old_name, kExclusive);
  if (ok) {
    leveldb::WriteBatch batch;
    // Removes the blocks the new content will not overwrite: when 2 blocks replace 5, blocks 3 to
    // 5 are deleted here and 1 and 2 are overwritten below.
    if (exists)
      for (uint32_t n = info.block_count + 1; n <= replaced.block_count; ++n)
        DeleteRecord(&batch, kDataBlockKind, n, new_name);
    // As in Rename, one missing block gives up the whole operation before anything is committed.
    std::string block;
    for (uint32_t n = 1; ok && n <= info.block_count; ++n) {
      ok = GetRecord(kDataBlockKind, n, old_name, &block);
      if (ok) PutRecord(&batch, kDataBlockKind, n, new_name, block);
    }
    if (ok) {
      DeleteRecord(&batch, kFileInfoKind, 0, old_name);
      PutRecord(&batch, kFileInfoKind, 0, new_name, EncodeFileInfo(info));
      for (uint32_t n = 1; n <= info.block_count; ++n) DeleteRecord(&batch, kDataBlockKind, n, old_name);
      ok = Commit(&batch, "存储数据失败;", true);
    }
  }
  if (new_handle != -1) Unregister(new_handle);
  if (old_handle != -1) Unregister(old_handle);
  return ok;
}

// Information records sort by name, so names sharing a prefix lie side by side: for "a/", the scan
// starts at the first such name and stops at the first other one. Names with further slashes are
// listed too, and an empty prefix lists every file. The result is false when nothing matches.
bool CQorFileSystem::ListFolder(const char* prefix, std::vector<std::string>& names) {
  names.clear();
  if (!prefix) return false;
  AutoLock hold(lock_);
  std::shared_ptr<leveldb::Iterator> it = db_.getIterator(true);
  if (!it) return false;
  const std::string_view wanted(prefix);
  ParsedFileKey key;
  for (it->Seek(MakeFileKey(kFileInfoKind, 0, wanted)); it->Valid(); it->Next()) {
    if (!ParseFileKey(it->key(), &key) || key.kind != kFileInfoKind ||
        key.name.compare(0, wanted.size(), wanted) != 0)
      break;
    // The parsed name points into the iterator's current key, so it is copied before Next moves
    // on.
    if (!key.name.empty()) names.emplace_back(key.name);
  }
  return !names.empty();
}

}  // namespace qor_base
