#include "base/fs/file_helper.h"

#include <cstring>

#include "base/fs/dir_helper.h"
#include "base/fs/fs_text_internal.h"
#include "base/fs/native_file_internal.h"
#include "platform/file/descriptor.h"
#include "platform/file/dir_list.h"
#include "platform/file/file.h"
#include "platform/file/file_ops.h"
#include "platform/file/read_whole_file.h"
#include "platform/file/write_all.h"
#include "platform/text/code_page.h"
#include "platform/win/module.h"

namespace qor_base {

namespace {

// Opens with the access and sharing rules of the system: a file that another
// process holds without sharing is refused.
bool OpenShared(win::File& file, const char* path, win::DWORD access, win::DWORD share,
                win::DWORD disposition) {
  return path && file.Open(path, access, share, disposition);
}

// Creates or opens the file and writes all of the text at its start or end.
bool WriteWhole(const char* path, const std::string& text, win::DWORD access, win::DWORD share,
                win::DWORD disposition, bool append) {
  win::File file;
  if (!OpenShared(file, path, access, share, disposition)) return false;
  FileHandle fd = file.Descriptor();
  return FileHelper::WriteFileUtil(fd, text, append);
}

// The folder part of a path: up to and including its last separator.
std::string FolderPart(const std::string& path) {
  size_t p = fs::LastSeparator(path);
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

// Name and extension as the system's path splitter gives them.
void SplitName(const std::string& path, std::string& name, std::string& ext) {
  size_t sep = fs::LastSeparator(path);
  std::string last = sep == std::string::npos ? path : path.substr(sep + 1);
  size_t dot = last.rfind('.');
  name = dot == std::string::npos ? last : last.substr(0, dot);
  ext = dot == std::string::npos ? std::string() : last.substr(dot);
}

bool ExtensionMatches(const std::string& filter_ext, const std::string& name) {
  if (filter_ext == ".*") return true;
  size_t dot = name.rfind('.');
  return dot != std::string::npos && name.compare(dot, std::string::npos, filter_ext) == 0;
}

// Files of the folder that the test selects, subfolders searched where they
// are met. A link to a folder is not entered: the walk stays in the tree, and
// a link back up it ends.
template <typename Select>
void WalkFiles(const std::string& folder, bool recurse, const Select& select,
               std::vector<std::string>& files) {
  std::vector<qor_platform::DirEntry> entries;
  if (!qor_platform::ListDirectory(folder, "*.*", &entries)) return;
  for (const auto& e : entries) {
    if (e.name == "." || e.name == "..") continue;
    std::string full = fs::Join(folder, e.name);
    if (e.directory) {
      if (recurse && !(e.attributes & win::FILE_ATTRIBUTE_REPARSE_POINT)) {
        WalkFiles(full, recurse, select, files);
      }
    } else if (select(e.name)) {
      files.push_back(full);
    }
  }
}

bool EnsureFolderOf(const char* path) {
  std::string folder = FolderPart(path);
  return folder.empty() || DirHelper::CreateDir(folder.c_str());
}

}  // namespace

bool FileHelper::GetExeName(std::string& out) {
  std::string exe = qor_platform::GetExecutablePath();
  size_t slash = exe.rfind('/');
  std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
  if (name.empty()) return false;
  out = name;
  return true;
}

// The descriptors handed out keep the open's sharing until the caller closes
// them, so other opens, in this process or another, see the file as held.
bool FileHelper::CreateDirFile(const char* path, bool create, FileHandle* handle) {
  if (!path) return false;
  if (!EnsureFolderOf(path)) return false;
  if (!create) return true;
  win::File file;
  if (!OpenShared(file, path, win::GENERIC_READ | win::GENERIC_WRITE,
                  win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, win::CREATE_ALWAYS))
    return false;
  if (handle) *handle = file.Release();
  return true;
}

bool FileHelper::OpenFile(const char* path, uint64_t* size, FileHandle* handle) {
  if (!path || fs::PathKind(path) != fs::Kind::file) return false;
  win::File file;
  if (!OpenShared(file, path, win::GENERIC_READ | win::GENERIC_WRITE,
                  win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, win::OPEN_EXISTING))
    return false;
  uint64_t end = 0;
  if (!file.Seek(0, win::FILE_END, &end)) end = 0;
  if (size) *size = end;
  if (handle) *handle = file.Release();
  return true;
}

bool FileHelper::IsFileExist(const char* path) {
  return path && fs::PathKind(path) == fs::Kind::file;
}

bool FileHelper::CopyAFile(const char* source, const char* target, bool fail_if_exists) {
  if (!IsFileExist(source) || !target) return false;
  if (!EnsureFolderOf(target)) return false;
  return fs::CopyFileBytes(source, target, fail_if_exists);
}

bool FileHelper::MoveAFile(const char* source, const char* target, bool flag) {
  if (!IsFileExist(source) || !target) return false;
  if (!EnsureFolderOf(target)) return false;
  return fs::MoveFileBytes(source, target, flag);
}

bool FileHelper::DeleteAFile(const char* path) { return path && fs::RemoveFile(path); }

int FileHelper::DeleteFiles(const char* folder, const char* filter, bool recurse) {
  std::vector<std::string> files;
  GetDirFiles(folder, filter, recurse, files);
  int deleted = 0;
  for (const auto& f : files)
    if (IsFileExist(f.c_str()) && DeleteAFile(f.c_str())) ++deleted;
  return deleted;
}

bool FileHelper::GetAFileSize(const char* path, uint64_t& size) {
  win::FileInfo info;
  if (!path || !win::GetFileAttributesEx(path, &info) ||
      (info.attributes & win::FILE_ATTRIBUTE_DIRECTORY))
    return false;
  size = info.size;
  return true;
}

int FileHelper::CompareFile(const char* a, const char* b) {
  uint64_t sa = 0, sb = 0;
  GetAFileSize(a, sa);
  GetAFileSize(b, sb);
  if (sa != sb) return 1;
  win::File fa, fb;
  if (!OpenShared(fa, a, win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING)) return 1;
  if (!OpenShared(fb, b, win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING)) return 1;
  char ba[1024], bb[1024];
  for (;;) {
    win::DWORD na = 0, nb = 0;
    fa.Read(ba, sizeof ba, &na);
    fb.Read(bb, sizeof bb, &nb);
    if (na != nb || (na > 0 && memcmp(ba, bb, na) != 0)) return 1;
    if (na == 0) return 0;
  }
}

size_t FileHelper::ReadTextFile(const char* path, std::string& text) {
  // Every byte is kept: text files of other programs may hold zero bytes.
  // What a failed read gave before it fails is kept too.
  std::string bytes;
  if (path) qor_platform::ReadWholeFile(path, &bytes, qor_platform::kAnyFileSize, win::FILE_SHARE_READ);
  text += bytes;
  return text.size();
}

size_t FileHelper::ReadFileToBytes(const char* path, unsigned char* buffer, size_t length) {
  if (!buffer) return 0;
  memset(buffer, 0, length);
  size_t done = 0;
  win::File file;
  if (!OpenShared(file, path, win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING)) return 0;
  while (done < length) {
    size_t want = length - done < 0x40000000 ? length - done : 0x40000000;
    win::DWORD n = 0;
    if (!file.Read(buffer + done, static_cast<win::DWORD>(want), &n)) return 0;
    if (n == 0) break;
    done += n;
  }
  return done;
}

bool FileHelper::WriteFileUtil(FileHandle& handle, const std::string& text, bool append) {
  if (handle == kInvalidFile) return false;
  if (!qor_platform::SeekDescriptor(handle, 0, append ? win::FILE_END : win::FILE_BEGIN)) return false;
  // Pieces of 2048 bytes; a short write continues with the rest, and a write
  // that takes nothing fails the whole call.
  for (size_t done = 0; done < text.size();) {
    size_t piece = text.size() - done < 2048 ? text.size() - done : 2048;
    if (!qor_platform::WriteAll(handle, text.data() + done, piece)) return false;
    done += piece;
  }
  return true;
}

bool FileHelper::SaveNote(const char* path, const std::string& text) {
  if (!path) return false;
  if (text.empty()) return IsFileExist(path) && DeleteAFile(path);
  return WriteWhole(path, text, win::GENERIC_WRITE, win::FILE_SHARE_WRITE, win::CREATE_ALWAYS, false);
}

bool FileHelper::WriteTextFile(const char* path, const std::string& text, int limit) {
  if (!path) return false;
  uint64_t size = 0;
  if (limit > 0 && GetAFileSize(path, size) && size > static_cast<uint64_t>(limit)) {
    if (!DeleteAFile(path)) return false;
  }
  return WriteWhole(path, text, win::GENERIC_READ | win::GENERIC_WRITE,
                    win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, win::OPEN_ALWAYS, true);
}

bool FileHelper::WriteToTag(const char* path, const std::string& text) {
  if (!path || text.empty()) return false;
  std::string tag = std::string(path) + ".tag";
  return WriteWhole(tag.c_str(), text, win::GENERIC_WRITE, win::FILE_SHARE_READ, win::CREATE_ALWAYS,
                    false);
}

bool FileHelper::FindLibraryPath(const char* name, std::string& out) {
  if (!name || !*name) return false;
  std::string file = name;
  std::string ext;
  size_t dot = file.rfind('.');
  if (dot != std::string::npos) ext = file.substr(dot);
  if (ext != ".so") file += ".so";
  if (fs::LastSeparator(file) != std::string::npos) {
    if (!IsFileExist(file.c_str())) return false;
    out = file;
    return true;
  }
  // The executable's folder, then the system's library folders. The current
  // folder is never searched: a library planted there must not be loaded.
  std::vector<std::string> folders;
  std::string exe;
  if (DirHelper::GetExeDir(exe)) folders.push_back(fs::StripSeparator(exe));
  for (const char* system : {"/usr/local/lib", "/usr/lib/x86_64-linux-gnu", "/usr/lib",
                             "/lib/x86_64-linux-gnu", "/lib"})
    folders.push_back(system);
  for (const auto& folder : folders) {
    std::string candidate = folder + "/" + file;
    if (IsFileExist(candidate.c_str())) {
      out = candidate;
      return true;
    }
  }
  return false;
}

void FileHelper::GetDirFiles(const char* folder, const char* filter, bool recurse,
                             std::vector<std::string>& files) {
  if (!folder || !filter || !DirHelper::IsDirValid(folder)) return;
  std::string f = filter;
  size_t dot = f.rfind('.');
  if (dot == std::string::npos) return;  // a filter without an extension lists nothing
  std::string ext = f.substr(dot);
  WalkFiles(fs::StripSeparator(folder), recurse,
            [&](const std::string& name) { return ExtensionMatches(ext, name); }, files);
}

void FileHelper::GetSelectedFiles(const char* folder, const char* file, bool recurse,
                                  std::vector<std::string>& files) {
  if (!folder || !file || !DirHelper::IsDirValid(folder)) return;
  std::string name, ext;
  SplitName(file, name, ext);
  std::string wanted = name + ext;
  WalkFiles(fs::StripSeparator(folder), recurse,
            [&](const std::string& entry) { return entry == wanted; }, files);
}

bool FileHelper::GetNameExt(const char* path, bool with_ext, std::string& out) {
  if (!path) return false;
  std::string name, ext;
  SplitName(path, name, ext);
  if (name.size() > 255 || ext.size() > 255 || name.size() + ext.size() > 255) return false;
  out = with_ext ? name + ext : name;
  return true;
}

bool FileHelper::GetExt(const char* path, std::string& out) {
  std::string name, ext;
  SplitName(path ? path : "", name, ext);
  out = ext.size() > 255 ? ext.substr(0, 255) : ext;
  return true;
}

int32_t FileHelper::GetFileTime(const char* path) {
  win::FileInfo info;
  if (!path || !win::GetFileAttributesEx(path, &info) ||
      (info.attributes & win::FILE_ATTRIBUTE_DIRECTORY))
    return 0;
  // Whole seconds since 1970, rounded down also before it.
  int64_t ticks = static_cast<int64_t>(info.write) - static_cast<int64_t>(qor_platform::kFileTimeOf1970);
  int64_t seconds = ticks / 10000000 - (ticks % 10000000 < 0 ? 1 : 0);
  // Before 1900 the calendar value holds 0; past 2038 32 bits cannot.
  constexpr int64_t k1900 = -2208988800LL;
  if (seconds < k1900 || seconds > INT32_MAX) return 0;
  return static_cast<int32_t>(seconds);
}

bool FileHelper::SetFileTime(const char* path, int32_t time) {
  if (!IsFileExist(path)) return false;
  win::File file;
  if (!OpenShared(file, path, win::GENERIC_WRITE, 0, win::OPEN_EXISTING)) return false;
  // Creation time is not kept by Linux; access and last write are set.
  win::FILETIME t = qor_platform::FileTimeFromUnix(time);
  file.SetTimes(&t, &t, &t);
  return true;
}

}  // namespace qor_base
