// Files: create, open, copy, move, delete, size, compare, read, write, list.
// Paths are ANSI text with "\" or "/"; failures are a false or zero result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qor_base_export.h"

namespace qor_base {

// An open file of the system, -1 when there is none.
using FileHandle = int;
constexpr FileHandle kInvalidFile = -1;

class QOR_BASE_API FileHelper {
 public:
  static bool GetExeName(std::string& out);

  // Creates the folders on the way to the file and, with `create`, the file
  // itself (truncated); its handle goes to *handle or is closed.
  static bool CreateDirFile(const char* path, bool create, FileHandle* handle = nullptr);
  // Opens an existing file for reading and writing, positioned at its end.
  // Both open for reading and writing, sharing reading and writing only: until
  // the caller closes the handle, other processes see the file as held.
  static bool OpenFile(const char* path, uint64_t* size = nullptr, FileHandle* handle = nullptr);

  static bool IsFileExist(const char* path);
  static bool CopyAFile(const char* source, const char* target, bool fail_if_exists);
  // flag true: may copy across file systems, fails when the target exists;
  // flag false: replaces an existing target.
  static bool MoveAFile(const char* source, const char* target, bool flag);
  static bool DeleteAFile(const char* path);
  static int DeleteFiles(const char* folder, const char* filter, bool recurse);
  static bool GetAFileSize(const char* path, uint64_t& size);
  // 0 when both files hold the same bytes, otherwise 1.
  static int CompareFile(const char* a, const char* b);

  // Appends every byte of the file to `text`; returns the text's length.
  static size_t ReadTextFile(const char* path, std::string& text);
  // Zero-fills the buffer, then reads at most `length` bytes; returns the count read.
  static size_t ReadFileToBytes(const char* path, unsigned char* buffer, size_t length);
  // Writes all of `text` at the end (append) or the start; false when not every byte was written.
  static bool WriteFileUtil(FileHandle& handle, const std::string& text, bool append);
  static bool SaveNote(const char* path, const std::string& text);
  static bool WriteTextFile(const char* path, const std::string& text, int limit);
  static bool WriteToTag(const char* path, const std::string& text);

  // Finds a shared library by name beside the executable or in the system's
  // library folders (never in the current folder).
  static bool FindLibraryPath(const char* name, std::string& out);
  // The file version of a Windows executable's version resource.
  static uint32_t GetEXEVersion(const char* path, unsigned long version[4]);

  // With `recurse`, subfolders are searched where they are met; a link to a
  // folder is not entered (DeleteFiles too).
  static void GetDirFiles(const char* folder, const char* filter, bool recurse,
                          std::vector<std::string>& files);
  static void GetSelectedFiles(const char* folder, const char* file, bool recurse,
                               std::vector<std::string>& files);
  static bool GetNameExt(const char* path, bool with_ext, std::string& out);
  static bool GetExt(const char* path, std::string& out);

  // Last-write time in seconds since 1970 (32 bits); 0 when unknown.
  static int32_t GetFileTime(const char* path);
  static bool SetFileTime(const char* path, int32_t time);
};

}  // namespace qor_base
