// The finders of a watch-list source: each looks for one file of the source
// under a search base, a folder text such as "C:" or "E:\Soft" to which the
// finder's path ("fdir" followed by the configuration's "path") is appended.
//
// Without the wildcard flag the full path is looked up as it stands (its
// last element may hold "*" and "?", as a directory search takes them).
// With it, every folder level that holds a wildcard is resolved in turn in
// the listing of the level above, in the listing's order (by name), and the
// first folder under which the rest exists wins. Folders that are links are
// not entered and folders that cannot be listed give nothing, so a search
// never follows a loop. Texts stay in the form the search built; the disk is
// reached through the drive table. One thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "components/watchlistport/drive_table_internal.h"

namespace watchlistport {

class CFinder {
 public:
  virtual ~CFinder() = default;
  virtual bool Find(const std::string& base, const DriveTable& drives) = 0;
  // The file of the last successful Find; kept when a later Find fails.
  virtual std::string GetFoundPath() const = 0;
  virtual std::string GetPath() const = 0;
  // Kept from the configuration; the search does not use it.
  virtual int32_t GetDepth() const = 0;
  virtual void SetWildcard(int32_t wildcard) = 0;
};

class CDirFinder : public CFinder {
 public:
  CDirFinder(std::string path, int32_t depth) : depth_(depth), path_(std::move(path)) {}
  bool Find(const std::string&, const DriveTable&) override { return false; }
  std::string GetFoundPath() const override { return found_path_; }
  std::string GetPath() const override { return path_; }
  int32_t GetDepth() const override { return depth_; }
  void SetWildcard(int32_t wildcard) override { wildcard_ = wildcard; }

 protected:
  int32_t depth_;
  int32_t wildcard_ = 0;
  std::string path_;
  std::string found_path_;
};

class CFileFinder : public CDirFinder {
 public:
  using CDirFinder::CDirFinder;
  bool Find(const std::string& base, const DriveTable& drives) override;
  // Resolves `pattern_folder` (its last element a pattern) and the levels of
  // `rest` (a folder text from a separator on, "" when none is left), then
  // looks up `tail` (the file, from its separator on) under each folder found.
  virtual bool FindWild(const std::string& pattern_folder, const std::string& rest,
                        const std::string& tail, const DriveTable& drives);
};

// Whether a finder of this path searches with wildcards: its folder part
// (CutLastElement) holds "*" or "?" after its first character.
bool NeedsWildcard(const std::string& path);

// Whether a directory search finds an entry for `path` (its last element may
// be a pattern); the disk reached through the drive table.
bool FindFirstEntry(const std::string& path, const DriveTable& drives);

}  // namespace watchlistport
