// Listing store folders, and copying files and folders between the disk and
// the store.
#include <algorithm>
#include <memory>

#include "base/fs/dir_helper.h"
#include "base/fs/file_helper.h"
#include "base/storage/file_log_internal.h"
#include "base/storage/qor_file.h"
#include "base/storage/qor_file_system_internal.h"
#include "base/storage/store_name_internal.h"
#include "platform/file/file.h"
#include "platform/file/file_ops.h"
#include "platform/file/file_view.h"
#include "platform/file/safe_replace.h"
#include "platform/text/dbcs.h"

namespace qor_base {

namespace {

constexpr int kError = QorLog::kError;
// Both copy directions work in steps of 256 KiB. As a multiple of 64 KiB it also keeps each
// mapping offset in CopyIn on the boundary Windows requires for file views.
constexpr uint64_t kChunk = 0x40000;

// "*.*" stands alone; other filters are patterns joined by "/" (a leading
// one skipped, a trailing one adding none, two in a row an empty pattern).
std::vector<std::string> Patterns(const std::string& filter) {
  // An empty filter gives no patterns at all, so its callers then list or copy nothing; it does
  // not mean "everything".
  if (filter == "*.*") return {filter};
  std::vector<std::string> out;
  size_t start = filter.empty() || filter[0] != '/' ? 0 : 1;
  while (start < filter.size()) {
    // A plain byte search will do here: "/" is below the range of GBK trail bytes, unlike "\",
    // which can be the second half of a character.
    size_t slash = filter.find('/', start);
    if (slash == std::string::npos) slash = filter.size();
    out.push_back(filter.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

// The search is GBK-aware because the second byte of a character may equal "\". A path without a
// separator gives an empty folder, for which CopyOut creates nothing.
std::string FolderOf(const std::string& path) {
  size_t last = qor_platform::GbkFindLastOf(path, "\\/");
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

// One disk file into the store. The disk file is opened and its first view
// mapped before the store file is replaced, so an unreadable one changes nothing.
bool CopyIn(const std::string& disk_path, const std::string& store_name) {
  win::File disk;
  uint64_t size = 0;
  if (!disk.Open(disk_path, win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING) ||
      !disk.GetSize(&size))
    return false;
  qor_platform::FileView view;
  if (!view.Map(disk, 0, static_cast<size_t>(std::min(size, kChunk)))) return false;
  // The using declarations make these two members callable from this function, so that the result
  // of each write and of the close can be checked.
  struct Writer : CQorFile {
    using CQorFile::CloseFile;
    using CQorFile::WriteBytes;
  } file;
  if (!file.Open(store_name.c_str(), CQorFile::modeCreate | CQorFile::modeWrite)) return false;
  for (uint64_t offset = 0; offset < size; offset += kChunk) {
    // The first view is already mapped, so only later rounds map again. A file of 0x90000 bytes
    // goes in as 0x40000, 0x40000 and 0x10000; an empty one skips the loop and leaves an empty
    // store file.
    if (offset > 0 && !view.Map(disk, offset, static_cast<size_t>(std::min(size - offset, kChunk))))
      return false;
    if (file.WriteBytes(view.data(), view.size()) != view.size()) return false;
  }
  // The close counts as part of the copy: if it fails, the import is reported as failed even
  // though every byte was written.
  return file.CloseFile();
}

// The store file's bytes into a new disk file.
bool WriteOut(CQorFile& file, const std::string& disk_path) {
  win::File disk;
  if (!disk.Open(disk_path, win::GENERIC_WRITE, win::FILE_SHARE_READ, win::CREATE_ALWAYS)) return false;
  const uint64_t length = file.GetLength();
  std::unique_ptr<unsigned char[]> chunk(new unsigned char[kChunk]);
  // The length is read once, before the loop. A read of 0 bytes short of it is a failure, which
  // also keeps the loop from running for ever. The cast to DWORD loses nothing because n is at
  // most kChunk.
  for (uint64_t copied = 0; copied < length;) {
    const uint64_t n = file.Read(chunk.get(), kChunk);
    win::DWORD written = 0;
    if (n == 0 || !disk.Write(chunk.get(), static_cast<win::DWORD>(n), &written) || written != n)
      return false;
    copied += n;
  }
  return true;
}

// One store file onto the disk, making its folder when missing. The bytes go
// to a ".tmp" beside the disk file, which replaces it once complete: a copy
// that fails, or a crash, leaves the disk file as it was.
bool CopyOut(const char* store_name, const std::string& disk_path) {
  CQorFile file;
  if (!file.Open(store_name, CQorFile::modeRead)) return false;
  const std::string folder = FolderOf(disk_path);
  // The result of CreateDir is not looked at: a folder that could not be made shows up when
  // WriteOut fails to open the temporary file inside it.
  if (!folder.empty() && !DirHelper::IsDirValid(folder.c_str())) DirHelper::CreateDir(folder.c_str());
  const std::string temporary = disk_path + ".tmp";
  // WriteOut's disk file object is gone by the time it returns, so the temporary file is no longer
  // held by it when it is moved or deleted. The replacement is tried only after a complete write.
  const bool ok = WriteOut(file, temporary) && qor_platform::ReplaceFileSafely(disk_path, temporary, "");
  if (!ok) win::DeleteFile(temporary);
  file.Close();
  return ok;
}

}  // namespace

// Appends full paths to `out` without clearing it, pattern by pattern, so a name that matches two
// patterns appears twice.
void CQorFile::GetDirFiles(std::vector<std::string>& out, const char* folder, const char* filter,
                           bool recursive) {
  FileSystemLog();
  StoreName top;
  if (!MakeStoreFolder(folder, &top)) {
    LogFileSystem(kError, "非法文件目录;");
    return;
  }
  CQorFileSystem* store = CQorFileSystem::Instance();
  std::vector<std::string> names;
  // ListFolder is also false when no name has the prefix, so an empty folder is logged as a
  // failure too.
  if (!store || !store->ListFolder(top.name.c_str(), names)) {
    LogFileSystem(kError, "获取目录\"%s\"下所有文件失败;", folder);
    return;
  }
  if (!recursive)
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) {
                                 // The search starts just past the folder prefix, so a backslash
                                 // found there means a subfolder: below "a\", "a\b.txt" stays and
                                 // "a\c\d.txt" is dropped.
                                 return qor_platform::GbkFind(name, '\\', top.name.size()) !=
                                        std::string::npos;
                               }),
                names.end());
  const std::string exe = ExeFolderFullPath();
  for (const std::string& pattern : Patterns(filter ? filter : "")) {
    // The first character is dropped whatever it is, so "*.txt" gives ".txt", while "*" and an
    // empty pattern give an empty text that matches nothing. The empty case is tested first
    // because substr(1) would throw on it.
    const std::string ext = pattern.empty() ? std::string() : pattern.substr(1);
    for (const std::string& name : names) {
      bool every = pattern == "*.*";
      // Only the part from the last dot is compared, byte for byte: "a.tar.gz" matches "*.gz" but
      // neither "*.tar.gz" nor "*.GZ". A name without a dot matches "*.*" alone.
      size_t dot = qor_platform::GbkFindLast(name, '.');
      if (every ||
          (!ext.empty() && dot != std::string::npos && name.compare(dot, std::string::npos, ext) == 0))
        out.push_back(FullPathOf(exe, name));
    }
  }
}

bool CQorFile::ImportFile(const char* disk_file, const char* store_folder) {
  FileSystemLog();
  std::string disk;
  if (!MakeDiskPath(disk_file, false, &disk)) {
    LogFileSystem(kError, "文件名非法;");
    return false;
  }
  if (!store_folder) {
    LogFileSystem(kError, "目的文件目录非法;");
    return false;
  }
  const std::string folder = NormaliseFolder(store_folder).text;
  // An empty folder is allowed, unlike null: the file is then stored under its own disk path
  // instead of under folder plus file name.
  if (!CopyIn(disk, folder.empty() ? disk : folder + NamePart(disk))) {
    LogFileSystem(kError, "导入文件\"%s\"失败;", disk.c_str());
    return false;
  }
  return true;
}

bool CQorFile::ExportFile(const char* store_file, const char* disk_folder) {
  FileSystemLog();
  StoreName source;
  if (!MakeStoreName(store_file, &source)) {
    LogFileSystem(kError, "原文件名非法;");
    return false;
  }
  std::string folder;
  if (!MakeDiskPath(disk_folder, true, &folder)) {
    LogFileSystem(kError, "目的文件目录非法;");
    return false;
  }
  const std::string name = NamePart(source.name);
  // StaysInside is asked first, so for a name it refuses nothing on the disk is touched.
  if (!StaysInside(name) || !CopyOut(store_file, folder + name)) {
    LogFileSystem(kError, "导出文件\"%s\"失败;", source.name.c_str());
    return false;
  }
  return true;
}

// One file that fails does not stop the rest: it is logged and appended to `failed`. The early
// returns for bad folders add nothing to `failed`, so an empty list does not prove success.
void CQorFile::ImportDirFiles(std::vector<std::string>& failed, const char* disk_folder,
                              const char* store_folder, const char* filter, bool recursive) {
  FileSystemLog();
  std::string disk;
  if (!MakeDiskPath(disk_folder, true, &disk)) {
    LogFileSystem(kError, "原文件目录非法;");
    return;
  }
  if (!store_folder) {
    LogFileSystem(kError, "目的文件目录非法;");
    return;
  }
  const std::string folder = NormaliseFolder(store_folder).text;
  // Each file keeps the disk folder's own name and the path below it.
  const size_t cut = FolderCut(disk), below = cut == std::string::npos ? 0 : cut + 1;
  std::vector<std::string> files;
  for (const std::string& pattern : Patterns(filter ? filter : "")) {
    files.clear();
    FileHelper::GetDirFiles(disk.c_str(), pattern.c_str(), recursive, files);
    for (const std::string& file : files) {
      // With FolderCut at 7 for "C:\data\maps\", `below` is 8, and "C:\data\maps\a\b.txt" goes
      // into "store\" as "store\maps\a\b.txt".
      const std::string store_name = folder.empty() ? file : folder + file.substr(below);
      if (!CopyIn(file, store_name)) {
        LogFileSystem(kError, "导入文件\"%s\"失败;", file.c_str());
        failed.push_back(file);
      }
    }
  }
}

void CQorFile::ExportDirFiles(std::vector<std::string>& failed, const char* store_folder,
                              const char* disk_folder, const char* filter, bool recursive) {
  FileSystemLog();
  StoreName source;
  if (!MakeStoreFolder(store_folder, &source)) {
    LogFileSystem(kError, "原文件目录非法;");
    return;
  }
  std::string disk;
  if (!MakeDiskPath(disk_folder, true, &disk)) {
    LogFileSystem(kError, "目的文件目录非法;");
    return;
  }
  // GetDirFiles returns full paths built by FullPathOf, so the folder is put through it as well;
  // only then does an offset measured on the folder fit every listed file.
  const std::string folder_full = FullPathOf(ExeFolderFullPath(), source.name);
  const size_t cut = FolderCut(folder_full), from = cut == std::string::npos ? 0 : cut + 1;
  std::vector<std::string> files;
  for (const std::string& pattern : Patterns(filter ? filter : "")) {
    // GetDirFiles appends, so without this each pattern would export the files of the earlier ones
    // again.
    files.clear();
    GetDirFiles(files, store_folder, pattern.c_str(), recursive);
    for (const std::string& file : files) {
      const std::string below = file.substr(from);
      if (!StaysInside(below) || !CopyOut(file.c_str(), disk + below)) {
        LogFileSystem(kError, "导出文件\"%s\"失败;", file.c_str());
        failed.push_back(file);
      }
    }
  }
}

}  // namespace qor_base
