/*
 * Gives callers a file object that is only a store handle and a full path; length, position and
 * data stay in the process-wide store. Open turns the path into a store name and obtains the
 * handle, and reading, writing and seeking pass that handle on. A handle of -1 with an empty path
 * means closed. The store is fetched anew for each operation, and a null one counts as failure.
 * The static operations need no handle and work by store name alone.
 */
#include "base/storage/qor_file.h"

#include <utility>

#include "base/storage/file_log_internal.h"
#include "base/storage/qor_file_system_internal.h"
#include "base/storage/store_name_internal.h"
#include "platform/text/dbcs.h"

namespace qor_base {

namespace {

constexpr int kError = QorLog::kError;

bool SetLengthOf(int32_t handle, const std::string& path, uint64_t length) {
  CQorFileSystem* store = CQorFileSystem::Instance();
  if (store && store->SetLength(handle, length)) return true;
  LogFileSystem(kError, "设置文件\"%s\"的大小失败;", path.c_str());
  return false;
}

}  // namespace

CQorFile::CQorFile() { FileSystemLog(); }

CQorFile::~CQorFile() {
  if (handle_ != -1) Close();
}

CQorFile::CQorFile(CQorFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {
  // A moved-from string holds unspecified text; once cleared, the name getters answer as for a
  // closed file.
  other.path_.clear();
}

CQorFile& CQorFile::operator=(CQorFile&& other) noexcept {
  if (this != &other) {
    // Without this the old handle would stay registered, and its file in use, until the store
    // itself is destroyed.
    if (handle_ != -1) Close();
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

bool CQorFile::Open(const char* path, unsigned mode) {
  StoreName name;
  if (!MakeStoreName(path, &name)) {
    LogFileSystem(kError, "文件打开失败, 原因：非法文件名;");
    return false;
  }
  const uint32_t access = mode & 3;
  if ((mode & typeText) || access == 3) return false;
  // A mode of 0x3002 gives access 2 and kOpenAlways, and 0x1001 gives access 1 and kCreateAlways;
  // modeNoTruncate without modeCreate changes nothing.
  const uint32_t disposition = !(mode & modeCreate)      ? CQorFileSystem::kOpenExisting
                               : (mode & modeNoTruncate) ? CQorFileSystem::kOpenAlways
                                                         : CQorFileSystem::kCreateAlways;
  CQorFileSystem* store = CQorFileSystem::Instance();
  // Opened before the old file is closed, so that a failure leaves the object as it was. It also
  // means that an object cannot reopen its own file for writing: the store still counts the old
  // handle and refuses.
  int32_t handle = store ? store->Open(name.name.c_str(), access, disposition) : -1;
  if (handle == -1) {
    LogFileSystem(kError, "文件\"%s\"打开失败, 原因：无法打开文件;", path);
    return false;
  }
  if (handle_ != -1) Close();
  handle_ = handle;
  path_ = std::move(name.full_path);
  return true;
}

uint64_t CQorFile::Read(void* buffer, uint64_t count) {
  if (count == 0) return 0;
  CQorFileSystem* store = CQorFileSystem::Instance();
  uint64_t length = 0, position = 0, done = 0;
  if (!store || !store->GetLength(handle_, length) || !store->GetPosition(handle_, position)) {
    LogFileSystem(kError, "读文件\"%s\"数据失败;", path_.c_str());
    return 0;
  }
  // Also keeps the subtraction below from wrapping. With length 100 and position 90, a request for
  // 64 bytes is cut to 10.
  if (position >= length) return 0;
  if (count > length - position) count = length - position;
  if (!store->Read(handle_, buffer, count, done)) {
    LogFileSystem(kError, "读文件\"%s\"数据失败;", path_.c_str());
    return 0;
  }
  return done;
}

void CQorFile::Write(const void* buffer, uint64_t count) { WriteBytes(buffer, count); }

uint64_t CQorFile::WriteBytes(const void* buffer, uint64_t count) {
  if (count == 0) return 0;
  CQorFileSystem* store = CQorFileSystem::Instance();
  uint64_t done = 0;
  if (!store || !store->Write(handle_, buffer, count, done))
    LogFileSystem(kError, "数据写入文件\"%s\"失败;", path_.c_str());
  // Without a store done is still 0, so the error above is followed by this warning too.
  if (done != count)
    LogFileSystem(QorLog::kWarning, "数据写入文件\"%s\"警告, 原因：应写入 %llu 字节, 实写入 %llu 字节;",
                  path_.c_str(), static_cast<unsigned long long>(count),
                  static_cast<unsigned long long>(done));
  return done;
}

void CQorFile::Close() { CloseFile(); }

bool CQorFile::CloseFile() {
  bool ok = true;
  if (handle_ != -1) {
    CQorFileSystem* store = CQorFileSystem::Instance();
    ok = store && store->Close(handle_);
    if (!ok) LogFileSystem(kError, "关闭文件\"%s\"失败;", path_.c_str());
  }
  // The object is closed whatever the store answered, but only after the message has used path_.
  // An object that was already closed gives true.
  handle_ = -1;
  path_.clear();
  return ok;
}

uint64_t CQorFile::GetPosition() {
  CQorFileSystem* store = CQorFileSystem::Instance();
  uint64_t position = 0;
  if (!store || !store->GetPosition(handle_, position)) {
    LogFileSystem(kError, "获取文件\"%s\"指针位置失败;", path_.c_str());
    return 0;
  }
  return position;
}

uint64_t CQorFile::Seek(int64_t offset, int origin) {
  CQorFileSystem* store = CQorFileSystem::Instance();
  uint64_t length = 0;
  if (!store || !store->GetLength(handle_, length)) {
    LogFileSystem(kError, "获取文件\"%s\"的大小失败;", path_.c_str());
    length = 0;
  }
  uint64_t base = 0;
  if (origin == current)
    base = GetPosition();
  else if (origin == end)
    base = length;
  else if (origin != begin)
    return 0;
  // Worked out without wrapping: a magnitude past the start is refused, one
  // past every length by the store's SetLength.
  const uint64_t magnitude = offset < 0 ? uint64_t(-(offset + 1)) + 1 : uint64_t(offset);
  // An offset of -10 from the end of a 100-byte file gives 90, while -10 from position 4 is
  // refused. INT64_MIN has the magnitude 2^63, which the expression above reaches without
  // overflow.
  if (offset < 0 && magnitude > base) {
    if (origin == begin)
      LogFileSystem(kError, "Seek函数偏移量不合法，lOff必须为正数");
    else if (origin == current)
      LogFileSystem(kError,
                    "Seek函数偏移量不合法，lOff为负数时，绝对值需不大于文件读写指针到文件\t\t\t\t\t"
                    "开头之间的字节数");
    else
      LogFileSystem(kError, "Seek函数偏移量不合法，绝对值不大于文件大小;");
    return 0;
  }
  // A sum past 64 bits is held at UINT64_MAX, so that the growth below refuses it instead of
  // landing at a small wrapped position.
  const uint64_t position = offset < 0                      ? base - magnitude
                            : magnitude > UINT64_MAX - base ? UINT64_MAX
                                                            : base + magnitude;
  // A position the file cannot grow to (too far, or a handle that may not
  // write) is no position: the seek fails where it stands.
  if (position > length && !SetLengthOf(handle_, path_, position)) {
    LogFileSystem(kError, "移动文件指针失败;");
    return 0;
  }
  // Moved only once the file reaches that far. A successful seek to the start returns 0 as well,
  // so 0 alone does not tell failure.
  if (!store || !store->SetPosition(handle_, position)) {
    LogFileSystem(kError, "移动文件指针失败;");
    return 0;
  }
  return position;
}

void CQorFile::SeekToBegin() { Seek(0, begin); }

uint64_t CQorFile::SeekToEnd() { return Seek(0, end); }

uint64_t CQorFile::GetLength() {
  CQorFileSystem* store = CQorFileSystem::Instance();
  uint64_t length = 0;
  if (!store || !store->GetLength(handle_, length)) {
    LogFileSystem(kError, "获取文件\"%s\"的大小失败;", path_.c_str());
    return 0;
  }
  return length;
}

void CQorFile::SetLength(uint64_t length) { SetLengthOf(handle_, path_, length); }

std::string CQorFile::GetFileName() const {
  // GbkFindLast passes over a 0x5C that is the second byte of a GBK character; a plain rfind would
  // cut such a name in half.
  size_t last = qor_platform::GbkFindLast(path_, '\\');
  return last == std::string::npos ? std::string() : path_.substr(last + 1);
}

std::string CQorFile::GetFileTitle() const {
  size_t last = qor_platform::GbkFindLast(path_, '\\');
  if (last == std::string::npos) return {};
  size_t dot = qor_platform::GbkFindLast(path_, '.');
  // A dot before the last "\" belongs to a folder, so "D:\a.b\readme" gives "readme". For
  // "D:\cfg\a.xml" last is 6 and dot is 8, which keeps one character, "a"; a file named ".xml" has
  // an empty title.
  if (dot == std::string::npos || dot < last) return path_.substr(last + 1);
  return path_.substr(last + 1, dot - last - 1);
}

std::string CQorFile::GetFilePath() const {
  size_t last = qor_platform::GbkFindLast(path_, '\\');
  return last == std::string::npos ? std::string() : path_.substr(0, last + 1);
}

bool CQorFile::Rename(const char* old_path, const char* new_path) {
  FileSystemLog();
  StoreName from, to;
  if (!MakeStoreName(old_path, &from)) {
    LogFileSystem(kError, "重命名失败, 原因：非法原文件名;");
    return false;
  }
  if (!MakeStoreName(new_path, &to)) {
    LogFileSystem(kError, "重命名失败, 原因：非法新文件名;");
    return false;
  }
  CQorFileSystem* store = CQorFileSystem::Instance();
  if (!store || !store->Rename(from.name.c_str(), to.name.c_str())) {
    LogFileSystem(kError, "原文件名\"%s\"重命名为新文件名\"%s\"失败;", old_path, new_path);
    return false;
  }
  return true;
}

bool CQorFile::Remove(const char* path) {
  FileSystemLog();
  StoreName name;
  if (!MakeStoreName(path, &name)) {
    LogFileSystem(kError, "删除失败, 原因：非法文件名;");
    return false;
  }
  CQorFileSystem* store = CQorFileSystem::Instance();
  if (!store || !store->Remove(name.name.c_str())) {
    LogFileSystem(kError, "删除文件\"%s\"失败;", path);
    return false;
  }
  return true;
}

// status is left alone when the name is illegal or there is no store. Once asked, the store blanks
// it first, so a later failure leaves it at its defaults.
bool CQorFile::GetStatus(const char* path, CQorFileStatus& status) {
  FileSystemLog();
  StoreName name;
  if (!MakeStoreName(path, &name)) {
    LogFileSystem(kError, "获取文件状态失败, 原因：非法文件名;");
    return false;
  }
  CQorFileSystem* store = CQorFileSystem::Instance();
  if (!store || !store->GetStatus(name.name.c_str(), status)) {
    LogFileSystem(kError, "获取文件\"%s\"状态失败;", path);
    return false;
  }
  return true;
}

}  // namespace qor_base
