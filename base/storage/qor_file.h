// The file object of the local file store: a named, seekable byte file kept
// as records of the store's database in "QorFile\" beside the executable,
// never as a file on the disk; and static operations on store files by name:
// rename, remove, status, listing, and transfers between the disk and the store.
//
// Names are GBK with either separator. "./cfg/a.xml", "\cfg\a.xml" and a
// path inside the executable's folder name the store file "cfg\a.xml";
// names are case-sensitive. A file may have many readers or one writer at a
// time, across every object of the process.
//
// Nothing throws. Every failure is reported by the result (false, 0 or
// nothing written) and a message at the error level in the file layer's log
// (category "QorFileSystem" of "qorfilesystemlog.xml"); a store that cannot
// be made fails every operation. One object is used by one thread at a time;
// different objects may be used on different threads. Moving an object moves
// its open file; objects are not copied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/storage/file_status.h"
#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API CQorFile {
 public:
  // Open modes: access in the low two bits, then the flags.
  enum OpenFlags : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    modeCreate = 0x1000,      // create, replacing an existing file ...
    modeNoTruncate = 0x2000,  // ... or, with modeCreate, keeping it
    typeText = 0x4000,        // CStdioQorFile only
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CQorFile();
  // Closes an open file.
  virtual ~CQorFile();
  CQorFile(CQorFile&& other) noexcept;
  CQorFile& operator=(CQorFile&& other) noexcept;
  CQorFile(const CQorFile&) = delete;
  CQorFile& operator=(const CQorFile&) = delete;

  // Opens `path` (false for typeText or access 3). Without modeCreate the
  // file must exist. An object already open keeps its file when this fails
  // and closes it when this succeeds.
  virtual bool Open(const char* path, unsigned mode);
  // Bytes read from the position, at most what remains before the end.
  virtual uint64_t Read(void* buffer, uint64_t count);
  // Writes at the position; a short write is logged as a warning.
  virtual void Write(const void* buffer, uint64_t count);
  void Close();

  uint64_t GetPosition();
  // The new position; a target past the end first grows the file (new bytes
  // read as zero); a target before the start, one the file cannot grow to
  // (past the store's largest file, or on a handle without write access), or
  // an unknown origin, gives 0 and leaves the position.
  uint64_t Seek(int64_t offset, int origin);
  void SeekToBegin();
  uint64_t SeekToEnd();
  uint64_t GetLength();
  // Needs write access.
  void SetLength(uint64_t length);

  // The full path's parts (empty when it holds no "\", so when closed): the
  // text after the last "\", that without its extension, and the text up to
  // and including the last "\".
  std::string GetFileName() const;
  std::string GetFileTitle() const;
  std::string GetFilePath() const;

  // Fails when the new name exists or either file is open.
  static bool Rename(const char* old_path, const char* new_path);
  // Fails when the file is open.
  static bool Remove(const char* path);
  static bool GetStatus(const char* path, CQorFileStatus& status);

  // Appends the full paths of the store files below `folder` ("" is the top)
  // that match `filter`: "*.*", or patterns such as "*.xml/*.txt", the output
  // grouped by pattern in that order. Files of subfolders with `recursive`.
  static void GetDirFiles(std::vector<std::string>& out, const char* folder, const char* filter,
                          bool recursive);
  // Copies a disk file into the store folder (an empty one: under the disk
  // file's own name). A disk file that cannot be read leaves the store as it was.
  static bool ImportFile(const char* disk_file, const char* store_folder);
  // Copies a store file into the disk folder, which is made when missing,
  // through a ".tmp" beside the disk file that replaces it once complete and
  // on the disk: a copy that fails leaves an existing disk file as it was.
  // A relative disk folder lies under the executable's folder.
  static bool ExportFile(const char* store_file, const char* disk_folder);
  // Copies the matching files of a disk folder into the store, each keeping
  // the folder's own name and its path below it; appends each file that
  // failed to `failed` and goes on.
  static void ImportDirFiles(std::vector<std::string>& failed, const char* disk_folder,
                             const char* store_folder, const char* filter, bool recursive);
  // The reverse; a store name that would leave the disk folder ("..", a
  // drive) is not written and counts as failed.
  static void ExportDirFiles(std::vector<std::string>& failed, const char* store_folder,
                             const char* disk_folder, const char* filter, bool recursive);

 protected:
  // Write, with the number of bytes written.
  uint64_t WriteBytes(const void* buffer, uint64_t count);
  // Close, with whether the store closed the handle.
  bool CloseFile();

 private:
  int32_t handle_ = -1;
  std::string path_;
};

}  // namespace qor_base
