/*
 * Implements file access on top of win::File and turns its failures into CFileException objects,
 * thrown by value. A failing call leaves its code in the thread's last error; LastError reads it,
 * maps it to a cause and adds the path kept in path_. Open reports through its error argument
 * instead, and the opening constructor throws what Open stored there. Nothing may overwrite the
 * last error between the failing call and LastError.
 */
#include "platform/mfc/file.h"

#include <cstring>

#include "platform/file/file_error.h"
#include "platform/file/file_ops.h"
#include "platform/text/dbcs.h"

namespace mfc {

// Several codes share one cause, so the mapping cannot be reversed; LastError keeps the raw code
// beside the cause.
int CFileException::CauseFromError(uint32_t error) {
  switch (error) {
    case win::ERROR_SUCCESS: return none;
    case win::ERROR_FILE_NOT_FOUND: case win::ERROR_PATH_NOT_FOUND: return fileNotFound;
    case win::ERROR_INVALID_NAME: case win::ERROR_FILENAME_EXCED_RANGE: return badPath;
    case win::ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case win::ERROR_ACCESS_DENIED: case win::ERROR_FILE_EXISTS: case win::ERROR_ALREADY_EXISTS:
    case win::ERROR_DIRECTORY:
      return accessDenied;
    case win::ERROR_INVALID_HANDLE: return invalidFile;
    case win::ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case win::ERROR_SHARING_VIOLATION: return sharingViolation;
    case win::ERROR_DISK_FULL: return diskFull;
    case win::ERROR_NEGATIVE_SEEK: return badSeek;
    case win::ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
  }
}

bool CFileException::GetErrorMessage(char* message, unsigned max) const {
  if (!message || max == 0) return false;
  const char* what = "访问文件时出错";
  switch (m_cause) {
    case fileNotFound: what = "找不到文件"; break;
    case badPath: what = "文件名无效"; break;
    case tooManyOpenFiles: what = "打开的文件过多"; break;
    case accessDenied: what = "拒绝访问文件"; break;
    case invalidFile: what = "文件句柄无效"; break;
    case removeCurrentDir: what = "无法删除文件夹"; break;
    case directoryFull: what = "文件夹已满"; break;
    case badSeek: what = "文件定位出错"; break;
    case hardIO: what = "读写文件时出现硬件错误"; break;
    case sharingViolation: what = "文件正由另一进程使用"; break;
    case lockViolation: what = "文件已被锁定"; break;
    case diskFull: what = "磁盘已满"; break;
    case endOfFile: what = "已到文件末尾"; break;
    default: break;
  }
  std::string text = std::string(what) + " " + m_strFileName;
  size_t n = text.size();
  if (n >= max) {
    // Counts whole characters from the start, leaving a byte for the zero. With max 4 and two-byte
    // characters, the first fits (0 + 2 < 4) and the second does not (2 + 2 < 4 fails), so 2 bytes
    // are kept.
    n = 0;
    while (n < text.size() && n + qor_platform::GbkCharSize(text, n) < max)
      n += qor_platform::GbkCharSize(text, n);
  }
  std::memcpy(message, text.data(), n);
  message[n] = 0;
  return true;
}

namespace {

CFileException LastError(const std::string& path) {
  uint32_t error = win::GetLastError();
  return CFileException(CFileException::CauseFromError(error), static_cast<int>(error), path);
}

}  // namespace

CFile::CFile(const char* name, unsigned flags) {
  // Inside a constructor the call reaches CFile::Open, even when a derived class overrides it.
  CFileException error;
  if (!Open(name, flags, &error)) throw error;
}

CFile::CFile(win::File file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}

CFile::~CFile() { Abort(); }

bool CFile::Open(const char* name, unsigned flags, CFileException* error) {
  // A file already held is closed first, even if the new open then fails. The new path stays in
  // path_ either way, because the error has to name it.
  Abort();
  path_ = name ? name : "";
  win::DWORD access = (flags & 3) == modeWrite       ? win::GENERIC_WRITE
                      : (flags & 3) == modeReadWrite ? win::GENERIC_READ | win::GENERIC_WRITE
                                                     : win::GENERIC_READ;
  // Compatibility mode is taken as exclusive, as on Windows.
  win::DWORD share = 0;
  // Only the sharing bits are compared; exclusive and unlisted values keep share at 0.
  switch (flags & 0x70) {
    case shareDenyWrite: share = win::FILE_SHARE_READ; break;
    case shareDenyRead: share = win::FILE_SHARE_WRITE; break;
    case shareDenyNone: share = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE; break;
    default: break;
  }
  // modeNoTruncate counts only together with modeCreate: the pair opens an existing file with its
  // contents or makes a new one, while modeCreate alone empties an existing file.
  win::DWORD disposition = !(flags & modeCreate) ? win::OPEN_EXISTING
                           : flags & modeNoTruncate ? win::OPEN_ALWAYS
                                                    : win::CREATE_ALWAYS;
  if (!file_.Open(path_, access, share, disposition)) {
    if (error) *error = LastError(path_);
    return false;
  }
  return true;
}

void CFile::Throw() const { throw LastError(path_); }

unsigned CFile::Read(void* buffer, unsigned count) {
  win::DWORD done = 0;
  if (!file_.Read(buffer, count, &done)) Throw();
  return done;
}

void CFile::Write(const void* buffer, unsigned count) {
  win::DWORD done = 0;
  if (!file_.Write(buffer, count, &done)) Throw();
}

uint64_t CFile::Seek(int64_t offset, unsigned from) {
  uint64_t pos = 0;
  // Any value other than current or end seeks from the beginning.
  win::DWORD method = from == current ? win::FILE_CURRENT : from == end ? win::FILE_END : win::FILE_BEGIN;
  if (!file_.Seek(offset, method, &pos)) Throw();
  return pos;
}

uint64_t CFile::GetLength() const {
  uint64_t size = 0;
  if (!file_.GetSize(&size)) Throw();
  return size;
}

uint64_t CFile::GetPosition() const {
  if (!file_.IsOpen()) {
    // Position() reports no failure, so the closed case is tested here and the error set by hand
    // for Throw to pick up.
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    Throw();
  }
  return file_.Position();
}

// The end is set at the current position, so the seek has to come first; if it fails, SetEnd is
// skipped and the file is not cut at the old position.
void CFile::SetLength(uint64_t length) {
  // The position moves to the new end, as SetLength leaves it.
  if (!file_.Seek(static_cast<int64_t>(length), win::FILE_BEGIN) || !file_.SetEnd()) Throw();
}

void CFile::Flush() {
  // Flushing a closed file does nothing.
  if (file_.IsOpen() && !file_.Flush()) Throw();
}

void CFile::Close() {
  file_.Close();
}

void CFile::Abort() { file_.Close(); }

void CFile::Remove(const char* name) {
  // A std::string cannot be made from a null pointer, so null becomes an empty name.
  std::string path = name ? name : "";
  if (!win::DeleteFile(path)) throw LastError(path);
}

void CFile::Rename(const char* from, const char* to) {
  // A failure names the source file, also when the target caused it.
  std::string a = from ? from : "";
  // MoveFile never replaces an existing file.
  if (!win::MoveFile(a, to ? to : "")) throw LastError(a);
}

}  // namespace mfc
