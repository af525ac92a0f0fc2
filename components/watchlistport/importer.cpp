/*
 * Searches folders for other programs' watch lists and merges the chosen ones into one file. Walk
 * offers each base folder to the sources, and Found decides whether a match counts. ScanSources
 * records the hits in three parallel lists, which ScanResult reports and MergeSources looks up, so
 * a scan must come before a merge. ScanSources does not load the configuration itself:
 * LoadConfigIfEmpty must have run, or there are no sources to try.
 */
#include "components/watchlistport/importer_internal.h"

#include <jsoncpp/json/json.h>

#include "components/watchlistport/json_text_internal.h"
#include "components/watchlistport/merge_file_internal.h"
#include "components/watchlistport/path_text_internal.h"
#include "platform/file/dir_list.h"
#include "platform/text/dbcs.h"

namespace watchlistport {

std::string ParentOf(const std::string& root) { return std::string(CutLastElement(root)); }

void Importer::LoadConfigIfEmpty() {
  // matched_sources_ points into this list, so a filled list is never replaced. An empty one is
  // loaded again at the next call.
  if (!sources_.empty()) return;
  const std::string folder = ConfigFolder();
  sources_ = LoadImporterConfig(folder);
  drives_.Load(folder);
}

bool Importer::MapPath(const std::string& text, std::string* name) {
  // Loads the drive table alone, so a path can be mapped before any source is configured.
  if (!drives_.loaded()) drives_.Load(ConfigFolder());
  return drives_.Map(text, name);
}

std::vector<std::string> Importer::Roots() const {
  if (scan_root_.empty()) return {"C:", "D:"};
  return {scan_root_};
}

std::vector<std::string> Importer::Subfolders(const std::string& folder) const {
  std::vector<std::string> out;
  const size_t last = LastSeparator(folder);
  // "E:\Soft" becomes "E:\Soft\" and its children "E:\Soft\ProgA"; a folder that already ends in a
  // separator gets no second one.
  const std::string root =
      last != std::string::npos && last + 1 == folder.size() ? folder : folder + "\\";
  std::string name;
  std::vector<qor_platform::DirEntry> entries;
  if (!drives_.Map(root, &name) || !qor_platform::ListDirectory(name, "*.*", &entries)) return out;
  for (const qor_platform::DirEntry& e : entries) {
    // A link may lead back up the tree: the walk would never end.
    if (!e.directory || e.name == "." || e.name == ".." ||
        (e.attributes & win::FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    out.push_back(root + e.name);
  }
  return out;
}

// Goes through the bases in three passes: the given ones, the subfolders of the roots, then the
// subfolders of those, so shallow folders come before deeper ones. A true answer from `at` ends
// the walk at once.
template <class At>
bool Importer::Walk(const std::vector<std::string>& first, const std::vector<std::string>& roots, At at) {
  auto every_source = [&](const std::string& base) {
    for (const std::unique_ptr<CSelfSelStocksMatcher>& source : sources_)
      if (at(*source, base)) return true;
    return false;
  };
  for (const std::string& base : first)
    if (every_source(base)) return true;
  std::vector<std::string> second;
  for (const std::string& root : roots) {
    std::vector<std::string> subfolders = Subfolders(root);
    second.insert(second.end(), subfolders.begin(), subfolders.end());
  }
  for (const std::string& base : second)
    if (every_source(base)) return true;
  for (const std::string& folder : second)
    for (const std::string& base : Subfolders(folder))
      if (every_source(base)) return true;
  return false;
}

bool Importer::Found(CSelfSelStocksMatcher& source, const std::string& base, std::string* file) {
  if (!source.Match(base, drives_, file)) return false;
  GroupSet set;
  source.CheckFiles(set, drives_);
  // A file that exists but yields no code is not a match.
  return !set.Empty();
}

// The lists share one index, so they must be emptied together.
void Importer::ClearMatches() {
  matched_sources_.clear();
  matched_folders_.clear();
  matched_files_.clear();
}

std::string Importer::ScanSources() {
  const std::vector<std::string> roots = Roots();
  std::vector<std::string> first = roots;
  if (!scan_root_.empty()) first.push_back(ParentOf(scan_root_));
  ClearMatches();
  Walk(first, roots, [&](CSelfSelStocksMatcher& source, const std::string& base) {
    std::string file;
    if (Found(source, base, &file)) {
      matched_sources_.push_back(&source);
      matched_folders_.push_back(source.program_folder());
      matched_files_.push_back(file);
    }
    // False keeps the walk going, so every hit is recorded and not just the first.
    return false;
  });
  return ScanResult();
}

bool Importer::HasAnySource() {
  LoadConfigIfEmpty();
  const std::vector<std::string> roots = Roots();
  const std::vector<std::string> first = scan_root_.empty() ? roots : std::vector{ParentOf(scan_root_)};
  // The first hit ends the walk. The lists of an earlier scan are left alone, so a merge can still
  // use them.
  return Walk(first, roots, [&](CSelfSelStocksMatcher& source, const std::string& base) {
    std::string file;
    return Found(source, base, &file);
  });
}

std::string Importer::ScanResult() const {
  Json::Value result;
  // Two sources matched in one folder share a key, so the later name replaces the earlier one in
  // the text while both stay in the lists. Without a match the value stays null.
  for (size_t i = 0; i < matched_sources_.size(); ++i)
    result[matched_folders_[i]] = matched_sources_[i]->name();
  return CompactJson(result);
}

bool Importer::MergeSources(const std::string& selection) {
  Json::Value root;
  if (!ParseJson(selection, &root) || !root.isObject()) return false;
  const std::vector<std::string> names = root.getMemberNames();  // ascending byte order
  // More names than recorded matches cannot all come from the last scan, so the selection is
  // refused before any file is read.
  if (names.size() > matched_sources_.size()) return false;
  // One set takes the codes of all chosen sources, in the order of the names: a code that two of
  // them share in a group keeps its first place.
  GroupSet set;
  for (const std::string& name : names) {
    for (size_t i = 0; i < matched_sources_.size(); ++i) {
      if (!qor_platform::GbkEqualNoCase(matched_folders_[i], name)) continue;
      // Every finder with a file would read the same recorded file again:
      // once gives the same set.
      CSelfSelStocksMatcher& source = *matched_sources_[i];
      std::string file;
      // The parser's answer is not used: codes inserted before a failure still count, and only a
      // set without codes stops the merge.
      if (source.parser() && source.HasFoundFile() && drives_.Map(matched_files_[i], &file))
        source.parser()->ParseAll(set, file);
      break;
    }
  }
  if (set.Empty()) return false;
  return WriteMergeFile(set, &merge_path_);
}

}  // namespace watchlistport
