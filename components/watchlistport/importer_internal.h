// The importer behind the watch-list component: its sources, the walk over
// the disks that finds them, the finds of the last scan and the merge of
// the user's selection among them, in GBK text. The component converts at
// its interface; this class is its state and its work.
//
// The walk: a first list of bases (the scan root and its parent, or "C:"
// and "D:" without a root), then the second list, the immediate subfolders
// of the root (or of "C:" then "D:"), then the subfolders of each of those;
// at every base every source in configuration order. Links to folders are
// not entered and folders that cannot be listed add nothing. Every base is
// a folder text as the walk built it ("D:\ProgA"); the disk is reached
// through the drive table.
//
// One thread at a time (the component's caller); every call blocks until
// its work is done.
#pragma once

#include <string>
#include <vector>

#include "components/watchlistport/drive_table_internal.h"
#include "components/watchlistport/importer_config_internal.h"

namespace watchlistport {

class Importer {
 public:
  // `own_folder`: where "imptstk.xml" is when no folder is set (GBK, no
  // trailing separator).
  explicit Importer(std::string own_folder) : own_folder_(std::move(own_folder)) {}

  // The folder of "imptstk.xml" and "imptstk.ini" from the next load on;
  // empty selects the own folder again.
  void SetConfigFolder(std::string folder) { config_folder_ = std::move(folder); }
  // Loads the configuration (sources and drive table) when there are no
  // sources yet; a load that gives none is tried again at the next call.
  void LoadConfigIfEmpty();
  // Kept for every later scan; never cleared.
  void SetScanRoot(std::string root) { scan_root_ = std::move(root); }

  // Walks every base and records each find whose check reads a code; the
  // scan result (ScanResult) of the finds.
  std::string ScanSources();
  // Walks as the scan does (with a root, its first list is the root's
  // parent alone) and answers at the first find whose check reads a code.
  // Records nothing.
  bool HasAnySource();
  // The selection (a JSON object whose member names are program folders of
  // the last scan) merged into one group set and written as the merge file.
  // False for text that does not parse or is not an object, for more names
  // than finds, and when the merge reads no code.
  bool MergeSources(const std::string& selection);

  // The compact JSON object of the finds: program folder to the source's
  // "Name", the last find of a folder standing; "null" without finds.
  std::string ScanResult() const;

  // A block-file path (or folder) of the page as a system name; false for a
  // drive without a folder. Loads the drive table if nothing did yet.
  bool MapPath(const std::string& text, std::string* name);

  const std::string& merge_path() const { return merge_path_; }
  const SourceList& sources() const { return sources_; }
  // The finds of the last scan, in order: their program folders and files.
  const std::vector<std::string>& matched_folders() const { return matched_folders_; }
  const std::vector<std::string>& matched_files() const { return matched_files_; }

 private:
  std::string ConfigFolder() const { return config_folder_.empty() ? own_folder_ : config_folder_; }
  // Runs `at` at every base of the walk until it answers true; whether it did.
  template <class At>
  bool Walk(const std::vector<std::string>& first, const std::vector<std::string>& roots, At at);
  // Match and check of one source at one base: whether it reads a code.
  bool Found(CSelfSelStocksMatcher& source, const std::string& base, std::string* file);
  std::vector<std::string> Roots() const;
  std::vector<std::string> Subfolders(const std::string& folder) const;
  void ClearMatches();

  const std::string own_folder_;
  std::string config_folder_;
  std::string scan_root_;
  DriveTable drives_;
  SourceList sources_;
  std::vector<CSelfSelStocksMatcher*> matched_sources_;  // of sources_
  std::vector<std::string> matched_folders_;
  std::vector<std::string> matched_files_;
  std::string merge_path_;
};

// The parent of a root: the text up to its last separator (CutLastElement).
std::string ParentOf(const std::string& root);

}  // namespace watchlistport
