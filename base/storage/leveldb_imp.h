// One leveldb database: the options set before opening, an open that can
// destroy a database grown past a size limit and repairs one that does not
// open, writes gathered in a batch that is written every 5,000 operations or
// on commit, and reads, deletes, iterators and compaction.
//
// Messages go to the logger given to the constructor, else to the default
// logger. Nothing throws. open, close and the setters are called by one
// thread while no other uses the wrapper; once open, any thread may put, get,
// delete and commit: the lock serialises the batch and its writing, and the
// library guards the rest. Not copyable: it owns its database.
#pragma once

#include <leveldb/cache.h>
#include <leveldb/comparator.h>
#include <leveldb/db.h>
#include <leveldb/iterator.h>
#include <leveldb/options.h>
#include <leveldb/slice.h>
#include <leveldb/write_batch.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/runtime/critical_section.h"
#include "qor_base_export.h"

namespace qor_base {

class QorLog;

class QOR_BASE_API CLevelDbImp {
 public:
  explicit CLevelDbImp(QorLog* logger = nullptr);
  // Commits and closes an open database.
  ~CLevelDbImp();
  CLevelDbImp(const CLevelDbImp&) = delete;
  CLevelDbImp& operator=(const CLevelDbImp&) = delete;

  bool isOpen() const { return db_ != nullptr; }
  // Opens the database in `folder` (GBK, either separator), creating it when
  // missing; true at once when one is open. With a size limit, a folder
  // whose files add up to more is destroyed first and a new database made.
  // A database that does not open is repaired once and opened again.
  bool open(const std::string& folder);
  // Commits, then closes; nothing when closed.
  void close();

  // The library's repair of the folder with its default options.
  static bool repair(const std::string& folder);
  // Destroys the database of the folder: the folder is first moved aside to
  // "<folder>_Temp" (an earlier one of that name is deleted), so that its
  // name is free at once, and destroyed there.
  static bool destory(const std::string& folder);

  // Before open only (ignored while open). The comparator must outlive the
  // wrapper; a null one is ignored.
  void setComparator(const leveldb::Comparator* comparator);
  void setWriteCacheSize(unsigned bytes);
  // A new LRU block cache of that size, replacing one set here before.
  void setReadCacheSize(unsigned bytes);
  // All bits set: no limit.
  void setDbMaxSize(uint64_t bytes);
  void setMaxOpenFiles(int count);
  // At any time: the batch is written when it holds that many operations.
  void setBatchNum(unsigned count);

  // With `batch`, gathered into the batch (written when it reaches its limit:
  // then the result is the write's); otherwise written at once. False when closed.
  bool put(const leveldb::Slice& key, const leveldb::Slice& value, bool batch);
  bool del(const leveldb::Slice& key, bool batch);
  // Batched operations not yet committed are not seen.
  bool get(const leveldb::Slice& key, std::string* value);
  // Writes the batch; it is emptied whatever the outcome. With nothing
  // batched, true when a database is open.
  bool commit();
  // Writes the given batch at once, whole or not at all, leaving the
  // wrapper's own batch alone: for callers whose operations must not be split.
  // With `sync` the write is flushed to the disk before it returns.
  bool write(leveldb::WriteBatch* batch, bool sync = false);

  // A new iterator over the database, which the caller owns and releases
  // before the database is closed; empty when closed.
  std::shared_ptr<leveldb::Iterator> getIterator(bool fill_cache);
  // Null ends are open.
  void CompactRange(const leveldb::Slice* begin, const leveldb::Slice* end);

 private:
  QorLog* logger_;
  std::unique_ptr<leveldb::DB> db_;
  std::string path_;
  uint64_t max_size_ = UINT64_MAX;
  leveldb::Options options_;
  leveldb::WriteOptions write_options_;
  leveldb::ReadOptions read_options_;
  leveldb::WriteBatch batch_;
  int32_t pending_ = 0;
  int32_t batch_limit_ = 5000;
  std::unique_ptr<leveldb::Cache> read_cache_;
  CriticalSection lock_;
};

}  // namespace qor_base
