// A directory search over a folder and a name pattern, as CFileFind runs it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file/dir_list.h"
#include "qor_platform_export.h"

namespace mfc {

// Typical use:
//   CFileFind f;
//   bool more = f.FindFile("dir\\*.*");
//   while (more) { more = f.FindNextFile(); ... f.GetFilePath() ... }
class QOR_PLATFORM_API CFileFind {
 public:
  CFileFind() = default;
  virtual ~CFileFind() = default;

  // Starts a search for "folder\pattern" ("*.*" when null); false when the
  // folder cannot be read or nothing matches.
  bool FindFile(const char* name = nullptr);
  // Moves to the next entry; false when that entry is the last one (it is
  // still valid until the next call), as directory searches report it.
  bool FindNextFile();
  void Close();

  std::string GetFileName() const;
  std::string GetFilePath() const;  // the searched folder as given, then the name
  std::string GetRoot() const { return root_; }
  bool IsDirectory() const;
  bool IsDots() const;
  // Whether the entry has any of the attributes (win::FILE_ATTRIBUTE_*); a
  // link, also one to a folder, has FILE_ATTRIBUTE_REPARSE_POINT.
  bool MatchesMask(win::DWORD mask) const;
  uint64_t GetLength() const;

 private:
  const qor_platform::DirEntry* Current() const;
  std::string root_;
  std::vector<qor_platform::DirEntry> entries_;
  size_t next_ = 0;  // one past the current entry
};

}  // namespace mfc
