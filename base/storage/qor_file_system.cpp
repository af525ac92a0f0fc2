/*
 * Keeps files as leveldb records and tracks the open ones in two tables under lock_: handles_ maps
 * an id to a name and position, and names_ maps a name to its access, reader count and the info
 * its handles share. Open leads to OpenExisting or Create; both register first, then write the
 * info record, and undo the registration if that write fails. Close stores a writer's length and
 * block count before it unregisters. Public calls nest the lock through their helpers, so it has
 * to be re-entrant.
 */
#include "base/storage/qor_file_system_internal.h"

#include "base/fs/dir_helper.h"
#include "base/runtime/lazy_singleton.h"
#include "base/storage/file_log_internal.h"
#include "platform/file/file.h"
#include "platform/win/clock.h"

namespace qor_base {

namespace {

LazySingleton<CQorFileSystem> g_store;

constexpr int kError = QorLog::kError;

}  // namespace

CQorFileSystem* CQorFileSystem::Instance() {
  try {
    return g_store.Get();
  } catch (const char* text) {
    // Only const char* is caught, so what the constructor throws has to keep that type for callers
    // to see a null store.
    LogFileSystem(kError, "%s", text);
    return nullptr;
  }
}

CQorFileSystem::CQorFileSystem() {
  FileSystemLog();
  std::string exe;
  if (!DirHelper::GetExeDir(exe)) {
    LogFileSystem(kError, "获取进程目录失败;");
    throw "QorFileSystem Init Error: GetExeDir fail!";
  }
  const std::string folder = exe + "QorFile\\";
  // Has to precede open, after which the setter is ignored; leveldb refuses a database recorded
  // under another comparator's name.
  db_.setComparator(FileKeyComparator::Instance());
  if (!db_.open(folder)) {
    LogFileSystem(kError, "数据库\"%s\"打开失败;", folder.c_str());
    throw "QorFileSystem Init Error: Open QorFileSystem fail!";
  }
}

CQorFileSystem::~CQorFileSystem() {
  AutoLock hold(lock_);
  while (!handles_.empty()) {
    const int32_t id = handles_.begin()->first;
    // A handle whose record cannot be written is dropped all the same.
    if (Close(id)) continue;
    int32_t handle = id;
    // Unregister fails when the name has no registration; the entry is then erased directly, so
    // that the loop still ends.
    if (!Unregister(handle)) handles_.erase(id);
  }
  db_.close();
}

uint32_t CQorFileSystem::Now() {
  win::FILETIME now = 0;
  win::GetSystemTimeAsFileTime(&now);
  return static_cast<uint32_t>(qor_platform::UnixFromFileTime(now));
}

bool CQorFileSystem::GetRecord(int32_t kind, uint32_t index, const char* name, std::string* value) {
  if (!name) {
    LogFileSystem(kError, "结构体key转换为string型key失败;");
    return false;
  }
  if (!db_.get(MakeFileKey(kind, index, name), value)) {
    LogFileSystem(kError, "获取数据失败;");
    return false;
  }
  return true;
}

bool CQorFileSystem::GetInfo(const std::string& name, FileInfoRecord* info) {
  std::string value;
  if (!GetRecord(kFileInfoKind, 0, name.c_str(), &value)) return false;
  if (!DecodeFileInfo(value, info)) {
    LogFileSystem(kError, "获取数据失败;");
    return false;
  }
  return true;
}

bool CQorFileSystem::Commit(leveldb::WriteBatch* batch, const char* message, bool sync) {
  if (db_.write(batch, sync)) return true;
  LogFileSystem(kError, "%s", message);
  return false;
}

bool CQorFileSystem::Register(int32_t& handle, const char* name, uint32_t access) {
  if (!name) return false;
  AutoLock hold(lock_);
  auto entry = names_.find(name);
  // Readers share a file and a writer has it alone: read after read passes, while write after read
  // and read after write are refused.
  if (entry != names_.end() && (access != kRead || entry->second.access != kRead)) return false;
  int32_t id = 0;
  // Finds the lowest free id, which needs handles_ to run in ascending order: with 0, 1 and 3
  // taken, the loop stops at 3 and gives 2.
  for (const auto& h : handles_) {
    if (h.first != id) break;
    ++id;
  }
  handles_[id].name = name;  // id is free: a fresh record
  if (entry != names_.end()) {
    ++entry->second.readers;
  } else {
    FileRegistration& added = names_[name];
    added.readers = access == kRead ? 1 : 0;
    added.access = access;
  }
  handle = id;
  return true;
}

bool CQorFileSystem::Unregister(int32_t& handle) {
  AutoLock hold(lock_);
  auto open = handle == -1 ? handles_.end() : handles_.find(handle);
  if (open == handles_.end()) return false;
  auto entry = names_.find(open->second.name);
  if (entry == names_.end()) return false;
  // A writer's entry goes at once, a reader's only when the count falls to 0: of two readers, the
  // first to close leaves it at 1.
  if (entry->second.access != kRead || --entry->second.readers == 0) names_.erase(entry);
  handles_.erase(open);
  handle = -1;
  return true;
}

// Takes no lock itself: the caller holds lock_, and the pointers are good only until it is
// released or the handle is unregistered.
CQorFileSystem::FileRegistration* CQorFileSystem::Entry(int32_t handle, OpenHandle** open) {
  auto h = handle == -1 ? handles_.end() : handles_.find(handle);
  if (h == handles_.end()) return nullptr;
  auto entry = names_.find(h->second.name);
  if (entry == names_.end()) return nullptr;
  if (open) *open = &h->second;
  return &entry->second;
}

int32_t CQorFileSystem::Open(const char* name, uint32_t access, uint32_t disposition) {
  if (!name) {
    LogFileSystem(kError, "创建文件对象失败，原有：无效文件名;");
    return -1;
  }
  if (access > kReadWrite || disposition > kOpenExisting) {
    LogFileSystem(kError, "dwAccess类型无效;");
    return -1;
  }
  // Held from the look-up to the registration, so that two threads cannot both find the name
  // missing and create it.
  AutoLock hold(lock_);
  FileInfoRecord info;
  bool exists = GetInfo(name, &info);
  if (disposition == kOpenExisting && !exists) {
    LogFileSystem(kError, "获取文件\"%s\"信息失败;", name);
    return -1;
  }
  // An existing file is kept under kOpenAlways and kOpenExisting; under kCreateAlways its old
  // record goes to Create, which needs the block count.
  if (exists && disposition != kCreateAlways) return OpenExisting(name, access, info);
  return Create(name, access, exists ? &info : nullptr);
}

int32_t CQorFileSystem::OpenExisting(const std::string& name, uint32_t access, FileInfoRecord info) {
  int32_t handle = -1;
  // Registering is the access check, so it comes before the record is touched: a refused open
  // leaves last_open as it was.
  if (!Register(handle, name.c_str(), access)) {
    LogFileSystem(kError, "文件系统注册文件\"%s\"失败;", name.c_str());
    return -1;
  }
  info.last_open = Now();
  if (!db_.put(MakeFileKey(kFileInfoKind, 0, name), EncodeFileInfo(info), false)) {
    LogFileSystem(kError, "存储文件\"%s\"信息失败;", name.c_str());
    Unregister(handle);
    return -1;
  }
  names_[name].info = info;
  return handle;
}

int32_t CQorFileSystem::Create(const std::string& name, uint32_t access, const FileInfoRecord* old) {
  // Replacing a file that has handles would pull it away under them.
  if (old && names_.count(name)) {
    LogFileSystem(kError, "删除文件\"%s\"失败;", name.c_str());
    return -1;
  }
  int32_t handle = -1;
  if (!Register(handle, name.c_str(), access)) {
    LogFileSystem(kError, "文件系统注册文件\"%s\"失败;", name.c_str());
    return -1;
  }
  FileInfoRecord info;
  info.created = info.modified = info.last_open = Now();
  // Old blocks and the new record go in one batch, which leveldb applies whole or not at all, so a
  // failed write does not leave a record without its blocks. Blocks are numbered from 1: a count
  // of 3 deletes 1, 2 and 3.
  leveldb::WriteBatch batch;
  if (old)
    for (uint32_t n = 1; n <= old->block_count; ++n) DeleteRecord(&batch, kDataBlockKind, n, name);
  PutRecord(&batch, kFileInfoKind, 0, name, EncodeFileInfo(info));
  if (!Commit(&batch, "存储数据失败;")) {
    LogFileSystem(kError, "存储文件\"%s\"信息失败;", name.c_str());
    Unregister(handle);
    return -1;
  }
  names_[name].info = info;
  return handle;
}

bool CQorFileSystem::Close(int32_t handle) {
  if (handle == -1) return false;
  AutoLock hold(lock_);
  OpenHandle* open = nullptr;
  FileRegistration* entry = Entry(handle, &open);
  if (!entry) return false;
  if (entry->access == kWrite || entry->access == kReadWrite) {
    FileInfoRecord info;
    // Read again so that the created and last_open times survive; only the three fields below
    // change. A failure here returns before Unregister, so the handle stays open.
    if (!GetInfo(open->name, &info)) return false;
    info.modified = Now();
    info.length = entry->info.length;
    info.block_count = entry->info.block_count;
    if (!db_.put(MakeFileKey(kFileInfoKind, 0, open->name), EncodeFileInfo(info), false)) {
      LogFileSystem(kError, "存储数据失败;");
      return false;
    }
  }
  // Copied, because Unregister erases the entry that open points to.
  const std::string name = open->name;
  if (!Unregister(handle)) {
    LogFileSystem(kError, "文件系统取消注册文件\"%s\"失败;", name.c_str());
    return false;
  }
  return true;
}

bool CQorFileSystem::GetLength(int32_t handle, uint64_t& length) {
  AutoLock hold(lock_);
  FileRegistration* entry = Entry(handle, nullptr);
  if (!entry) return false;
  length = entry->info.length;
  return true;
}

bool CQorFileSystem::GetPosition(int32_t handle, uint64_t& position) {
  AutoLock hold(lock_);
  auto h = handle == -1 ? handles_.end() : handles_.find(handle);
  if (h == handles_.end()) return false;
  position = h->second.position;
  return true;
}

bool CQorFileSystem::SetPosition(int32_t handle, uint64_t position) {
  AutoLock hold(lock_);
  auto h = handle == -1 ? handles_.end() : handles_.find(handle);
  if (h == handles_.end()) return false;
  h->second.position = position;
  return true;
}

bool CQorFileSystem::GetStatus(const char* name, CQorFileStatus& status) {
  if (!name) return false;
  AutoLock hold(lock_);
  status = CQorFileStatus();
  FileInfoRecord info;
  // Taken from the stored record, not from the registration of an open file.
  if (!GetInfo(name, &info)) return false;
  status.created = info.created;
  status.modified = info.modified;
  status.last_open = info.last_open;
  status.size = info.length;
  return true;
}

}  // namespace qor_base
