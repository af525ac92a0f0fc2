// The local file store: files kept as records of one leveldb database in
// "QorFile\" beside the executable (file_key_internal.h gives the records),
// with a table of open handles and a table of the names that have handles.
//
// Store names are GBK bytes with "\" as separator, compared byte for byte
// (letter case matters). A file may have any number of reading handles, or
// exactly one handle of another access. Creating, Write, SetLength, Rename
// and Remove each put every record they change into one write batch of
// their own, written whole or not at all before they return: a crash or a
// failed write leaves every file as before or as after the operation, and a
// failure leaves the tables as they were.
//
// Every operation runs under the store's one re-entrant lock, so any thread
// may call any of them; the wrapper's lock is taken inside it, never the
// other way round. Handle ids are the smallest free from 0; -1 means none.
// Messages are errors in the file layer's log (file_log_internal.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/runtime/critical_section.h"
#include "base/storage/file_key_internal.h"
#include "base/storage/file_status.h"
#include "base/storage/leveldb_imp.h"

namespace qor_base {

class CQorFileSystem {
 public:
  enum Access : uint32_t { kRead = 0, kWrite = 1, kReadWrite = 2, kExclusive = 3 };
  enum Disposition : uint32_t { kOpenAlways = 0, kCreateAlways = 1, kOpenExisting = 2 };

  // The store of the process, made on first use and closed when the module
  // unloads. Null when it cannot be made (the reasons are logged); a later
  // call tries again.
  static CQorFileSystem* Instance();

  // Opens the database in "QorFile\" beside the executable. Throws one of
  // the texts "QorFileSystem Init Error: GetExeDir fail!" and
  // "QorFileSystem Init Error: Open QorFileSystem fail!" (const char*),
  // after logging why; Instance catches them.
  CQorFileSystem();
  // Closes every handle still open, in handle order, and the database.
  virtual ~CQorFileSystem();
  CQorFileSystem(const CQorFileSystem&) = delete;
  CQorFileSystem& operator=(const CQorFileSystem&) = delete;

  // A handle at position 0, or -1.
  int32_t Open(const char* name, uint32_t access, uint32_t disposition);
  // A writing handle records the modified time, length and block count.
  bool Close(int32_t handle);
  // At the handle's position, which moves past the bytes done. A read needs
  // access kRead or kReadWrite, a write kWrite or kReadWrite.
  bool Read(int32_t handle, void* buffer, uint64_t count, uint64_t& done);
  bool Write(int32_t handle, const void* buffer, uint64_t count, uint64_t& done);
  bool GetLength(int32_t handle, uint64_t& length);
  // Needs kWrite or kReadWrite; new bytes read as zero.
  bool SetLength(int32_t handle, uint64_t length);
  // False for -1 or an unknown handle.
  bool GetPosition(int32_t handle, uint64_t& position);
  bool SetPosition(int32_t handle, uint64_t position);

  bool GetStatus(const char* name, CQorFileStatus& status);
  // Fails when the new name exists or either file has a handle open; times
  // and length go with the file.
  bool Rename(const char* old_name, const char* new_name);
  // The file `old_name` takes the place of `new_name`, which is removed
  // when it exists; fails when `old_name` is missing, the two are one name,
  // or either has a handle open. The safe saves of whole files end with it,
  // so its write reaches the disk before it returns true.
  bool Replace(const char* old_name, const char* new_name);
  // Fails when the file has a handle open.
  bool Remove(const char* name);
  // Every store name that begins with the prefix, in byte order; false when none.
  bool ListFolder(const char* prefix, std::vector<std::string>& names);

  // The sharing rule: a name already held is refused unless both the holder
  // and the request read.
  bool Register(int32_t& handle, const char* name, uint32_t access);
  // The handle becomes -1.
  bool Unregister(int32_t& handle);

  // Reads one record; a missing one logs "获取数据失败;".
  bool GetRecord(int32_t kind, uint32_t index, const char* name, std::string* value);

 private:
  // A handle keeps the last block it read or wrote: while it is open, only
  // its own writes can change the file (the sharing rule), and they renew it.
  struct OpenHandle {
    std::string name;
    uint64_t position = 0;
    uint32_t cached = 0;  // the block held in `block`; 0 for none
    std::string block;
  };
  // One name with handles. `info` is the file's record as it stands: the
  // one writer keeps its length and block count up to date.
  struct FileRegistration {
    FileInfoRecord info;
    uint32_t readers = 0;
    uint32_t access = kRead;
  };

  bool GetInfo(const std::string& name, FileInfoRecord* info);
  // Writes the batch (with `sync`, flushed to the disk before it returns);
  // a failure logs `message`.
  bool Commit(leveldb::WriteBatch* batch, const char* message, bool sync = false);
  int32_t OpenExisting(const std::string& name, uint32_t access, FileInfoRecord info);
  int32_t Create(const std::string& name, uint32_t access, const FileInfoRecord* old);
  // The handle's record and its name's entry; null when either is missing.
  FileRegistration* Entry(int32_t handle, OpenHandle** open);
  // Block n of the handle's file, from its cache or the database (then
  // cached); null when it is missing.
  const std::string* LoadBlock(OpenHandle* open, uint32_t n);
  static uint32_t Now();

  CLevelDbImp db_;
  std::map<int32_t, OpenHandle> handles_;
  std::map<std::string, FileRegistration> names_;
  CriticalSection lock_;
};

}  // namespace qor_base
