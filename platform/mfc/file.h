// A file opened by its system name, with the open flags and failures of CFile.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file/file.h"
#include "qor_platform_export.h"

namespace mfc {

class QOR_PLATFORM_API CFileException {
 public:
  enum Cause { none = 0, genericException, fileNotFound, badPath, tooManyOpenFiles,
               accessDenied, invalidFile, removeCurrentDir, directoryFull, badSeek,
               hardIO, sharingViolation, lockViolation, diskFull, endOfFile };
  CFileException(int cause = none, int os_error = 0, std::string file = {})
      : m_cause(cause), m_lOsError(os_error), m_strFileName(std::move(file)) {}
  // The cause for a last-error code of the file layer.
  static int CauseFromError(uint32_t error);
  // A sentence naming the cause and the file (GBK), cut to `max` bytes with
  // its final zero on a whole character; false (and an empty text) when
  // `message` is null or `max` is 0.
  bool GetErrorMessage(char* message, unsigned max) const;

  int m_cause;
  int m_lOsError;
  std::string m_strFileName;
};

class QOR_PLATFORM_API CFile {
 public:
  enum OpenFlags : unsigned {
    modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002,
    shareCompat = 0x0000, shareExclusive = 0x0010, shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030, shareDenyNone = 0x0040,
    modeNoInherit = 0x0080, modeCreate = 0x1000, modeNoTruncate = 0x2000,
    typeText = 0x4000, typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  CFile(const char* name, unsigned flags);  // throws CFileException
  // Takes over a file already open, as CFile(HANDLE) does: for opens that
  // need the file layer's own flags (win::FILE_FLAG_OPEN_REPARSE_POINT).
  CFile(win::File file, std::string path);
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // False on failure, with the cause in *error when given.
  virtual bool Open(const char* name, unsigned flags, CFileException* error = nullptr);
  // Bytes read, 0 at the end; throws CFileException on a read error.
  virtual unsigned Read(void* buffer, unsigned count);
  // Writes every byte or throws CFileException.
  virtual void Write(const void* buffer, unsigned count);
  virtual uint64_t Seek(int64_t offset, unsigned from);
  void SeekToBegin() { Seek(0, begin); }
  uint64_t SeekToEnd() { return Seek(0, end); }
  virtual uint64_t GetLength() const;
  virtual uint64_t GetPosition() const;
  virtual void SetLength(uint64_t length);
  virtual void Flush();
  virtual void Close();
  void Abort();  // closes without throwing

  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& GetFilePath() const { return path_; }
  // Names the file without opening it (a null name names none).
  virtual void SetFilePath(const char* name) { path_ = name ? name : ""; }

  static void Remove(const char* name);                   // throws CFileException
  static void Rename(const char* from, const char* to);   // throws CFileException

 private:
  // Throws the cause of the last error.
  [[noreturn]] void Throw() const;
  win::File file_;
  std::string path_;
};

}  // namespace mfc
