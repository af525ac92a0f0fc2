/*
 * Locates the folders of the executable and of modules, and creates, copies, moves and deletes
 * whole folder trees. The tree operations list a folder, recurse into its subfolders and pass
 * single files to the fs helpers. They stop at the first entry that fails and undo nothing, so a
 * false result can leave a tree partly processed. Links to folders are recognised by the reparse
 * attribute before the plain folder case, which keeps the recursion inside the tree.
 */
#include "base/fs/dir_helper.h"

#include <cctype>

#include "base/fs/file_helper.h"
#include "base/fs/fs_text_internal.h"
#include "base/fs/native_file_internal.h"
#include "platform/file/dir_list.h"
#include "platform/file/file_error.h"
#include "platform/text/code_page.h"
#include "platform/win/debug_output.h"
#include "platform/win/folder_dialog.h"
#include "platform/win/last_error.h"
#include "platform/win/module.h"

namespace qor_base {

namespace {

// The separator stays: "/opt/app/x.so" gives "/opt/app/", and a bare file name gives an empty
// string.
std::string FolderOf(const std::string& file) {
  size_t p = fs::LastSeparator(file);
  return p == std::string::npos ? std::string() : file.substr(0, p + 1);
}

// Subfolders and files of a folder, without "." and "..", in listing order.
bool Entries(const std::string& folder, std::vector<qor_platform::DirEntry>& out) {
  // The listing is complete in memory before a caller starts to move or delete the entries.
  std::vector<qor_platform::DirEntry> all;
  if (!qor_platform::ListDirectory(folder, "*.*", &all)) return false;
  for (auto& e : all)
    if (e.name != "." && e.name != "..") out.push_back(std::move(e));
  return true;
}

}  // namespace

DirHelper::~DirHelper() { win::OutputDebugString("~DirHelper"); }

bool DirHelper::GetExeDir(std::string& out) {
  std::string dir = qor_platform::GetExecutableDir();
  if (dir.empty()) return false;
  // Set before the check below, so out can change even when the result is false; only an empty
  // folder name leaves it alone.
  out = dir;
  return IsDirValid(out.c_str());
}

bool DirHelper::GetDLLDir(const char* module, std::string& out) {
  if (!module) return GetExeDir(out);
  // A module not loaded yet is loaded to learn its file name, and the
  // reference taken is given back at once.
  win::HMODULE handle = win::GetModuleHandle(module);
  bool loaded_here = false;
  if (!handle) {
    handle = win::LoadLibrary(module);
    loaded_here = handle != nullptr;
  }
  if (!handle) return false;
  std::string file(4096, '\0');
  win::DWORD n = win::GetModuleFileName(handle, file.data(), static_cast<win::DWORD>(file.size()));
  // The name has to be fetched first: giving back the reference may unload the module and make the
  // handle invalid.
  if (loaded_here) win::FreeLibrary(handle);
  // 0 is a failure, and a count equal to the buffer size means the name was cut off.
  if (n == 0 || n >= file.size()) return false;
  file.resize(n);
  out = FolderOf(file);
  return !out.empty();
}

size_t DirHelper::GetLogicalDrives(std::vector<std::string>& drives) {
  // One tree, one root.
  drives.push_back("/");
  return drives.size();
}

// Works from the leaf upwards: for "/a/b/c" with only "/a" present it recurses to "/a/b", then to
// "/a", which exists, and makes "b" and "c" on the way back. A null or empty path counts as done.
bool DirHelper::CreateDir(const char* path) {
  if (!path || !*path) return true;
  std::string p = fs::StripSeparator(path);
  if (p.empty()) return true;  // "/" or "\": the root
  bool drive = p.size() >= 2 && p.find(':') == 1;
  // Exactly one leading separator: "/a" passes, while "//server/a" is refused as a network path.
  bool rooted = !drive && qor_platform::IsPathSeparator(p[0]) &&
                !(p.size() > 1 && qor_platform::IsPathSeparator(p[1]));
  if (!drive && !rooted) return false;  // relative and network paths
  if (drive && p.find(':') != 1) return false;
  if (IsDirValid(p.c_str())) return true;
  if (drive && p.size() == 2) return true;
  // The path is known not to be a folder here, so anything found is a file or the like that blocks
  // the name.
  if (fs::PathKind(p) != fs::Kind::missing) {
    win::SetLastError(win::ERROR_FILE_EXISTS);
    return false;
  }
  size_t i = fs::LastSeparator(p);
  size_t root = drive ? 2 : 0;
  // Recursion ends at the root: in "/a" the last separator is at 0, in "C:\a" it is at 2, right
  // after the drive.
  if (i != std::string::npos && i > 0 && i != root) {
    if (!CreateDir(p.substr(0, i).c_str())) return false;
  }
  return fs::MakeFolder(p);
}

// Merges into an existing target: folders already there are kept, and fail_if_exists only affects
// files. With it set, the first file that already exists ends the copy.
bool DirHelper::CopyDir(const char* source, const char* target, bool fail_if_exists,
                        bool skip_empty) {
  if (!source || !target || !IsDirValid(source)) return false;
  if (std::string(source) == target) return true;
  std::string from = fs::StripSeparator(source), to = fs::StripSeparator(target);
  if (!CreateDir(to.c_str())) return false;
  std::vector<qor_platform::DirEntry> entries;
  if (!Entries(from, entries)) return true;
  for (const auto& e : entries) {
    std::string src = fs::Join(from, e.name), dst = fs::Join(to, e.name);
    if (e.directory && (e.attributes & win::FILE_ATTRIBUTE_REPARSE_POINT)) {
      // A link to a folder is not followed (one back up the tree would never
      // end); what it names is not part of this tree.
      continue;
    } else if (e.directory) {
      if (!IsDirValid(dst.c_str()) && !fs::MakeFolder(dst)) return false;
      if (!CopyDir(src.c_str(), dst.c_str(), fail_if_exists, skip_empty)) return false;
    } else if (skip_empty && e.size == 0) {
      // An empty source file is not copied, and a target file of the same name is deleted so that
      // older content does not stay behind.
      if (FileHelper::IsFileExist(dst.c_str())) FileHelper::DeleteAFile(dst.c_str());
    } else if (!fs::CopyFileBytes(src, dst, fail_if_exists)) {
      return false;
    }
  }
  return true;
}

bool DirHelper::MoveDir(const char* source, const char* target, bool no_replace) {
  if (!source || !target || !IsDirValid(source)) return false;
  std::string from = fs::StripSeparator(source), to = fs::StripSeparator(target);
  if (!CreateDir(to.c_str())) return false;
  std::vector<qor_platform::DirEntry> entries;
  if (Entries(from, entries)) {
    for (const auto& e : entries) {
      std::string src = fs::Join(from, e.name), dst = fs::Join(to, e.name);
      if (e.directory && (e.attributes & win::FILE_ATTRIBUTE_REPARSE_POINT)) {
        // A link to a folder elsewhere moves as the link; what it names stays.
        if (!fs::MoveFileBytes(src, dst, no_replace)) return false;
      } else if (e.directory) {
        if (!IsDirValid(dst.c_str()) && !fs::MakeFolder(dst)) return false;
        if (!MoveDir(src.c_str(), dst.c_str(), no_replace)) return false;
      } else {
        fs::SetNormalAttributes(src);
        if (!fs::MoveFileBytes(src, dst, no_replace)) return false;
      }
    }
  }
  // The folder goes last, once its entries have moved out. An entry that fails returns earlier,
  // leaving the source with whatever was not yet moved.
  return fs::RemoveFolder(from);
}

bool DirHelper::DeleteDir(const char* path) {
  if (!path || !IsDirValid(path)) return false;
  std::string dir = fs::StripSeparator(path);
  std::vector<qor_platform::DirEntry> entries;
  if (Entries(dir, entries)) {
    for (const auto& e : entries) {
      std::string entry = fs::Join(dir, e.name);
      // A link also reports itself as a directory, so this test must precede the next one, or the
      // recursion would delete the contents of the folder it names.
      if (e.directory && (e.attributes & win::FILE_ATTRIBUTE_REPARSE_POINT)) {
        // A link to a folder elsewhere: the link goes, never what it names.
        if (!fs::RemoveFolder(entry)) return false;
      } else if (e.directory) {
        if (!DeleteDir(entry.c_str())) return false;
      } else {
        fs::SetNormalAttributes(entry);
        // A file that has vanished since the listing counts as deleted; only one that is still
        // there fails the call.
        if (!fs::RemoveFile(entry) && fs::PathKind(entry) != fs::Kind::missing) return false;
      }
    }
  }
  return fs::RemoveFolder(dir);
}

bool DirHelper::IsDirValid(const char* path) {
  if (!path) return false;
  std::string p = fs::StripSeparator(path);
  // Stripping "/" leaves nothing, so the original text is tested instead; an empty path stays
  // empty.
  if (p.empty() && *path) p = path;  // the root itself
  return fs::PathKind(p) == fs::Kind::folder;
}

bool DirHelper::IsRootDir(const char* path) {
  if (!IsDirValid(path)) return false;
  std::string p(path);
  if (p.size() > 255) return false;
  // "/" becomes an empty text without a separator and is a root; "/tmp" keeps the one at 0 and is
  // not.
  p = fs::StripSeparator(p);
  // C:\ and C:/ are roots, and so is "/": nothing separates below them.
  return fs::LastSeparator(p) == std::string::npos;
}

// A root is its own parent and gives true, so a loop climbing upwards must stop when the path no
// longer changes.
bool DirHelper::GetParent(const char* path, std::string& out) {
  if (!path) return false;
  if (IsRootDir(path)) {
    out = path;
    return true;
  }
  std::string p = fs::StripSeparator(path);
  if (fs::PathKind(p) == fs::Kind::missing) return false;
  // In GBK the second byte of a character can equal a backslash; a plain byte search could cut
  // such a character in half.
  size_t cut = qor_platform::GbkFindLast(p, '\\');
  if (cut == std::string::npos) cut = qor_platform::GbkFindLast(p, '/');
  if (cut == std::string::npos) return false;
  // "/dir" has the root "/" as its parent, as "C:\dir" has "C:".
  out = cut == 0 ? p.substr(0, 1) : p.substr(0, cut);
  return true;
}

bool DirHelper::ChooseDir(const char* title, std::string& out, void*) {
  // File-system folders and their ancestors only.
  std::optional<qor_platform::BrowseFolderAnswer> answer = qor_platform::BrowseForFolder(
      title ? title : "请选择路径", win::BIF_RETURNONLYFSDIRS | win::BIF_RETURNFSANCESTORS);
  if (!answer) return false;
  // A choice without a path yields its display name, so out is not necessarily a usable path. A
  // cancelled dialog leaves out unchanged.
  out = answer->path.empty() ? answer->display_name : answer->path;
  return true;
}

}  // namespace qor_base
