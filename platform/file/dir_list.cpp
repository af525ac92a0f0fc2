#include "platform/file/dir_list.h"

#include <dirent.h>
#include <errno.h>

#include <algorithm>

#include "platform/file/file_error.h"
#include "platform/file/file_ops.h"
#include "platform/file/native_path.h"
#include "platform/file/wildcard.h"

namespace qor_platform {

bool ListDirectory(std::string_view folder, std::string_view pattern, std::vector<DirEntry>* out) {
  out->clear();
  std::string dir = NativePath(folder);
  if (dir.empty()) dir = ".";
  DIR* d = opendir(dir.c_str());
  if (!d) return win::FailFromErrno(dir.c_str());
  if (dir.back() != '/') dir += '/';
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  // On-disk order is no order: sort by the UTF-8 names, dots first.
  auto dots_first = [](const std::string& a, const std::string& b) {
    bool da = a == "." || a == "..", db = b == "." || b == "..";
    return da != db ? da : a < b;
  };
  std::sort(names.begin(), names.end(), dots_first);
  std::string system_dir = SystemPath(dir);
  for (const std::string& native_name : names) {
    DirEntry entry;
    entry.name = SystemPath(native_name);
    if (!MatchWildcard(pattern, entry.name)) continue;
    win::FileInfo info;
    if (win::GetFileAttributesEx(system_dir + entry.name, &info)) {
      entry.attributes = info.attributes;
      entry.directory = info.attributes & win::FILE_ATTRIBUTE_DIRECTORY;
      entry.size = info.size;
      entry.creation = info.creation;
      entry.access = info.access;
      entry.write = info.write;
      entry.modified = UnixFromFileTime(info.write);
    }
    out->push_back(std::move(entry));
  }
  win::SetLastError(out->empty() ? win::ERROR_FILE_NOT_FOUND : win::ERROR_SUCCESS);
  return true;
}

}  // namespace qor_platform
