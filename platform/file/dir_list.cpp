#include "platform/file/dir_list.h"

#include <dirent.h>
#include <errno.h>

#include <algorithm>
#include <utility>

#include "platform/file/file_error.h"
#include "platform/file/file_info_internal.h"
#include "platform/file/native_path.h"
#include "platform/file/wildcard.h"

namespace qor_platform {
namespace {

struct Found {
  std::string name;  // UTF-8, as on disk
  unsigned char type;  // d_type: DT_UNKNOWN where the file system does not tell
};

}  // namespace

bool ListDirectory(std::string_view folder, std::string_view pattern, std::vector<DirEntry>* out) {
  out->clear();
  std::string dir = NativePath(folder);
  if (dir.empty()) dir = ".";
  DIR* d = opendir(dir.c_str());
  if (!d) return win::FailFromErrno(dir.c_str());
  if (dir.back() != '/') dir += '/';
  std::vector<Found> found;
  while (dirent* e = readdir(d)) found.push_back({e->d_name, e->d_type});
  closedir(d);
  // On-disk order is no order: sort by the UTF-8 names, dots first.
  auto dots_first = [](const Found& a, const Found& b) {
    bool da = a.name == "." || a.name == "..", db = b.name == "." || b.name == "..";
    return da != db ? da : a.name < b.name;
  };
  std::sort(found.begin(), found.end(), dots_first);
  std::string system_dir = SystemPath(dir);
  for (const Found& f : found) {
    DirEntry entry;
    entry.name = SystemPath(f.name);
    if (!MatchWildcard(pattern, entry.name)) continue;
    // The entry is looked up by its system name, as a caller would; the
    // entry's own type tells whether it is a link only when that name leads
    // back to this entry (a UTF-8 name GBK cannot hold does not).
    const std::string native = NativePath(system_dir + entry.name);
    LinkKnown link = LinkKnown::kUnknown;
    if (f.type != DT_UNKNOWN && native.size() == dir.size() + f.name.size() &&
        native.compare(0, dir.size(), dir) == 0 && native.compare(dir.size(), f.name.size(), f.name) == 0)
      link = f.type == DT_LNK ? LinkKnown::kLink : LinkKnown::kNotLink;
    win::FileInfo info;
    if (FileInfoOf(native, link, &info)) {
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
