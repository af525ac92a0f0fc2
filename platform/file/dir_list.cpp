#include "platform/file/dir_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/file/native_path.h"
#include "platform/file/wildcard.h"

namespace win {

bool ListDirectory(std::string_view folder, std::string_view pattern, std::vector<DirEntry>* out) {
  out->clear();
  std::string dir = NativePath(folder);
  if (dir.empty()) dir = ".";
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  if (dir.back() != '/') dir += '/';
  std::vector<DirEntry> dots, rest;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (!MatchWildcard(pattern, name)) continue;
    DirEntry entry;
    entry.name = name;
    struct stat st;
    if (stat((dir + name).c_str(), &st) == 0) {
      entry.directory = S_ISDIR(st.st_mode);
      entry.size = entry.directory ? 0 : static_cast<uint64_t>(st.st_size);
      entry.modified = st.st_mtime;
    } else {
      entry.directory = e->d_type == DT_DIR;
    }
    (name == "." || name == ".." ? dots : rest).push_back(std::move(entry));
  }
  closedir(d);
  auto by_name = [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; };
  std::sort(dots.begin(), dots.end(), by_name);
  std::sort(rest.begin(), rest.end(), by_name);
  *out = std::move(dots);
  out->insert(out->end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
  return true;
}

}  // namespace win
