#include "components/watchlistport/finder_internal.h"

#include <algorithm>
#include <vector>

#include "components/watchlistport/path_text_internal.h"
#include "platform/file/dir_list.h"
#include "platform/file/file_ops.h"
#include "platform/text/dbcs.h"

namespace watchlistport {

namespace {

// Splits a folder text at the first separator after its first wildcard at
// or past `from`: the pattern folder before it, the rest from it on. A
// wildcard in the last level leaves no rest: that level is resolved too.
// Searching from past what a level already resolved keeps a folder whose
// name holds "*" from being taken as a pattern again.
bool SplitPattern(const std::string& folder, size_t from, std::string* pattern, std::string* rest) {
  size_t wild = folder.find_first_of("*?", from);
  if (wild == std::string::npos) return false;
  size_t sep = qor_platform::GbkFindFirstOf(folder, "\\/", wild);
  *pattern = folder.substr(0, sep);
  *rest = sep == std::string::npos ? std::string() : folder.substr(sep);
  return true;
}

// Most bases lack the folder a path names: one look-up tells so, where a
// failed listing would take a second for its reason.
bool Listed(const std::string& folder, std::string_view pattern,
            std::vector<qor_platform::DirEntry>* entries) {
  return qor_platform::PathExists(folder) && qor_platform::ListDirectory(folder, pattern, entries);
}

}  // namespace

bool NeedsWildcard(const std::string& path) { return HasWildcardAfterFirst(CutLastElement(path)); }

bool FindFirstEntry(const std::string& path, const DriveTable& drives) {
  std::string name;
  if (!drives.Map(path, &name)) return false;
  size_t sep = LastSeparator(name);
  std::string_view last =
      sep == std::string::npos ? std::string_view(name) : std::string_view(name).substr(sep + 1);
  if (!HasWildcard(last)) return qor_platform::PathExists(name);
  std::vector<qor_platform::DirEntry> entries;
  const std::string folder = sep == std::string::npos ? std::string(".") : name.substr(0, sep + 1);
  return Listed(folder, last, &entries) && !entries.empty();
}

bool CFileFinder::Find(const std::string& base, const DriveTable& drives) {
  const std::string full = base + path_;
  if (!wildcard_) {
    if (!FindFirstEntry(full, drives)) return false;
    found_path_ = full;
    return true;
  }
  size_t sep = LastSeparator(full);
  if (sep == std::string::npos) return false;
  const std::string folder = full.substr(0, sep);
  const std::string tail = full.substr(sep);
  std::string pattern, rest;
  if (!SplitPattern(folder, std::max<size_t>(base.size(), 1), &pattern, &rest)) return false;
  return FindWild(pattern, rest, tail, drives);
}

bool CFileFinder::FindWild(const std::string& pattern_folder, const std::string& rest,
                           const std::string& tail, const DriveTable& drives) {
  size_t sep = LastSeparator(pattern_folder);
  const std::string root = sep == std::string::npos ? std::string() : pattern_folder.substr(0, sep + 1);
  const std::string pattern = pattern_folder.substr(root.size());
  std::string listed;
  std::vector<qor_platform::DirEntry> entries;
  if (!drives.Map(root.empty() ? "." : root, &listed) || !Listed(listed, pattern, &entries)) return false;
  for (const qor_platform::DirEntry& e : entries) {
    if (!e.directory || e.name == "." || e.name == ".." ||
        (e.attributes & win::FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    const std::string d = root + e.name;
    if (HasWildcardAfterFirst(rest)) {
      std::string next_pattern, next_rest;
      if (SplitPattern(d + rest, d.size(), &next_pattern, &next_rest) &&
          FindWild(next_pattern, next_rest, tail, drives))
        return true;
      continue;
    }
    const std::string candidate = d + rest + tail;
    if (FindFirstEntry(candidate, drives)) {
      found_path_ = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace watchlistport
