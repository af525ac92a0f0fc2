// Folders of the program and its modules, and whole folder trees.
// Paths are ANSI text with "\" or "/"; failures are a false result.
#pragma once

#include <string>
#include <vector>

#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API DirHelper {
 public:
  ~DirHelper();

  // The executable's folder, with its trailing separator; true when it exists.
  static bool GetExeDir(std::string& out);
  // The folder of a library (null: the executable), loaded for the look-up if needed.
  static bool GetDLLDir(const char* module, std::string& out);
  // Appends the root of every mounted drive; returns the vector's size.
  static size_t GetLogicalDrives(std::vector<std::string>& drives);

  // Creates the folder and its missing parents; only absolute paths
  // (a drive letter, or one leading separator) are taken.
  static bool CreateDir(const char* path);
  // Tree operations never follow a link to a folder: CopyDir leaves it out,
  // MoveDir moves the link, DeleteDir deletes the link.
  static bool CopyDir(const char* source, const char* target, bool fail_if_exists, bool skip_empty);
  static bool MoveDir(const char* source, const char* target, bool no_replace);
  static bool DeleteDir(const char* path);

  static bool IsDirValid(const char* path);
  static bool IsRootDir(const char* path);
  static bool GetParent(const char* path, std::string& out);

  // Asks the user for a folder in the folder-browse dialog, titled with the
  // title or "请选择路径"; true when one was chosen. The last argument is not used.
  static bool ChooseDir(const char* title, std::string& out, void* unused = nullptr);
};

}  // namespace qor_base
