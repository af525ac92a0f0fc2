/*
 * Wraps a leveldb database held in db_, whose null test is how the methods tell closed from open.
 * The comparator, cache, size and file limits only fill options_ and max_size_ for open to read,
 * so they have to be set first. Batched puts and deletes gather in batch_ under lock_, counted by
 * pending_, until the limit, commit or close writes them. Unbatched writes and reads go straight
 * to the library and see nothing of the batch.
 */
#include "base/storage/leveldb_imp.h"

#include <vector>

#include "base/fs/dir_helper.h"
#include "base/fs/file_helper.h"
#include "base/log/qor_log.h"
#include "platform/file/file_ops.h"
#include "platform/file/native_path.h"
#include "platform/text/dbcs.h"

namespace qor_base {

namespace {

// The folder without its trailing separators: "<folder>_Temp" then names a
// folder beside it, not one inside it.
std::string WithoutTrailingSeparators(std::string folder) {
  for (;;) {
    // A search by bytes would be wrong here, as the second byte of a GBK character can be 0x5C,
    // the code of the backslash. "D:\db\\" is cut twice to "D:\db", while a lone "\" is kept.
    size_t last = qor_platform::GbkFindLastOf(folder, "\\/");
    if (folder.size() <= 1 || last == std::string::npos || last + 1 != folder.size()) return folder;
    folder.pop_back();
  }
}

uint64_t FolderSize(const std::string& folder) {
  std::vector<std::string> files;
  FileHelper::GetDirFiles(folder.c_str(), "*.*", true, files);
  uint64_t total = 0;
  for (const std::string& file : files) {
    uint64_t size = 0;
    if (FileHelper::GetAFileSize(file.c_str(), size)) total += size;
  }
  return total;
}

}  // namespace

CLevelDbImp::CLevelDbImp(QorLog* logger) : logger_(logger ? logger : QorLog::GetInstance()) {
  options_.create_if_missing = true;
  write_options_.sync = false;
  read_options_.verify_checksums = false;
  read_options_.fill_cache = true;
}

CLevelDbImp::~CLevelDbImp() {
  close();
  // The database used the cache: it goes first.
  read_cache_.reset();
}

bool CLevelDbImp::open(const std::string& folder) {
  if (db_) return true;
  path_ = folder;
  if (path_.empty()) {
    logger_->OutputA(LogFormat(QorLog::kError), "数据库不能为空, 请设置库路径！");
    return false;
  }
  logger_->OutputA(LogFormat(QorLog::kMessage), "打开LEVELDB数据库<%s>;", path_.c_str());

  if (max_size_ != UINT64_MAX) {
    uint64_t total = FolderSize(path_);
    logger_->OutputA(LogFormat(QorLog::kMessage), "数据库<%s>当前大小为<%.2f>MB;", path_.c_str(),
                     static_cast<double>(total) / 1048576.0);
    // Only a total above the limit counts: with 104857600 a folder of exactly that size is kept,
    // and one byte more destroys it. The message then shows 104857600 >> 20 = 100.
    if (total > max_size_) {
      // A failed destruction does not end the open; what is left in the folder goes on to the
      // library below.
      bool destroyed = destory(path_);
      logger_->OutputA(LogFormat(QorLog::kMessage), "数据库<%s>超过设置大小<%llu>MB后销毁%s!",
                       path_.c_str(), static_cast<unsigned long long>(max_size_ >> 20),
                       destroyed ? "成功" : "失败");
    }
  }

  const std::string native = qor_platform::NativePath(path_);
  leveldb::DB* db = nullptr;
  leveldb::Status status = leveldb::DB::Open(options_, native, &db);
  if (!status.ok()) {
    logger_->OutputA(LogFormat(QorLog::kMessage), "修复数据库\"%s\";", path_.c_str());
    // Repaired with the options it is opened with: a repair under another
    // comparator would record that one, and the database would never open again.
    leveldb::RepairDB(native, options_);
    // The repair's own result is not looked at: this second open decides, and its status is the
    // one reported.
    status = leveldb::DB::Open(options_, native, &db);
  }
  if (!status.ok()) {
    logger_->OutputA(LogFormat(QorLog::kError), "数据库\"%s\"打开失败, 原因：%s;", path_.c_str(),
                     status.ToString().c_str());
    return false;
  }
  db_.reset(db);
  return true;
}

void CLevelDbImp::close() {
  if (!db_) return;
  // Has to come before the reset, since commit writes only while db_ is set.
  commit();
  db_.reset();
}

bool CLevelDbImp::repair(const std::string& folder) {
  return leveldb::RepairDB(qor_platform::NativePath(folder), leveldb::Options()).ok();
}

bool CLevelDbImp::destory(const std::string& folder) {
  const std::string own = WithoutTrailingSeparators(folder);
  const std::string side = own + "_Temp";
  if (DirHelper::IsDirValid(side.c_str())) DirHelper::DeleteDir(side.c_str());
  // When the folder cannot be moved aside, the database is destroyed in place under its own name.
  const std::string& doomed = win::MoveFile(own, side) ? side : own;
  return leveldb::DestroyDB(qor_platform::NativePath(doomed), leveldb::Options()).ok();
}

void CLevelDbImp::setComparator(const leveldb::Comparator* comparator) {
  if (!db_ && comparator) options_.comparator = comparator;
}

void CLevelDbImp::setWriteCacheSize(unsigned bytes) {
  if (!db_) options_.write_buffer_size = bytes;
}

void CLevelDbImp::setReadCacheSize(unsigned bytes) {
  if (db_) return;
  read_cache_.reset(leveldb::NewLRUCache(bytes));
  options_.block_cache = read_cache_.get();
}

void CLevelDbImp::setDbMaxSize(uint64_t bytes) {
  if (!db_) max_size_ = bytes;
}

void CLevelDbImp::setMaxOpenFiles(int count) {
  if (!db_) options_.max_open_files = count;
}

void CLevelDbImp::setBatchNum(unsigned count) {
  AutoLock hold(lock_);
  // Clamped because a plain cast of 4000000000 would turn negative and each batched operation
  // would be written at once. A count of 0 has that effect too, as the first operation already
  // gives 1 >= 0.
  batch_limit_ = static_cast<int32_t>(count > INT32_MAX ? INT32_MAX : count);
}

bool CLevelDbImp::put(const leveldb::Slice& key, const leveldb::Slice& value, bool batch) {
  if (!db_) return false;
  if (!batch) return db_->Put(write_options_, key, value).ok();
  AutoLock hold(lock_);
  batch_.Put(key, value);
  // commit takes lock_ again on this thread, so the lock has to be re-entrant. With the limit of
  // 5000, operation 4999 returns true though nothing is written yet, and operation 5000 returns
  // the result of the write.
  return ++pending_ >= batch_limit_ ? commit() : true;
}

bool CLevelDbImp::del(const leveldb::Slice& key, bool batch) {
  if (!db_) return false;
  if (!batch) return db_->Delete(write_options_, key).ok();
  AutoLock hold(lock_);
  batch_.Delete(key);
  return ++pending_ >= batch_limit_ ? commit() : true;
}

bool CLevelDbImp::get(const leveldb::Slice& key, std::string* value) {
  if (!db_ || !value) return false;
  return db_->Get(read_options_, key, value).ok();
}

bool CLevelDbImp::commit() {
  AutoLock hold(lock_);
  if (pending_ <= 0 || !db_) return db_ != nullptr;
  bool ok = db_->Write(write_options_, &batch_).ok();
  pending_ = 0;
  batch_.Clear();
  return ok;
}

bool CLevelDbImp::write(leveldb::WriteBatch* batch, bool sync) {
  if (!db_ || !batch) return false;
  AutoLock hold(lock_);
  leveldb::WriteOptions options = write_options_;
  options.sync = options.sync || sync;
  return db_->Write(options, batch).ok();
}

std::shared_ptr<leveldb::Iterator> CLevelDbImp::getIterator(bool fill_cache) {
  if (!db_) return {};
  leveldb::ReadOptions options = read_options_;
  options.fill_cache = fill_cache;
  return std::shared_ptr<leveldb::Iterator>(db_->NewIterator(options));
}

void CLevelDbImp::CompactRange(const leveldb::Slice* begin, const leveldb::Slice* end) {
  if (!db_) return;
  // Batched operations, commit and write wait for the whole compaction; get and unbatched writes
  // do not take this lock.
  AutoLock hold(lock_);
  db_->CompactRange(begin, end);
}

}  // namespace qor_base
