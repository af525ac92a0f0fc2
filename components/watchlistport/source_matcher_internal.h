// One watch-list source of the importer's configuration: another program,
// where it keeps its watch-list files ("fdir" and the finders' paths) and
// the parser that reads them ("ftype"). Plain object of one thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "components/watchlistport/drive_table_internal.h"
#include "components/watchlistport/file_parsers_internal.h"
#include "components/watchlistport/finder_internal.h"
#include "components/watchlistport/group_set_internal.h"

namespace watchlistport {

class CSelfSelStocksMatcher {
 public:
  CSelfSelStocksMatcher(std::string name, std::string fdir, std::unique_ptr<CFileParser> parser)
      : name_(std::move(name)), fdir_(std::move(fdir)), parser_(std::move(parser)) {}
  virtual ~CSelfSelStocksMatcher() = default;

  void AddFinder(std::unique_ptr<CFinder> finder) { finders_.push_back(std::move(finder)); }

  // Tries the finders in order under `base`; the first that finds its file
  // gives `found` and the program folder (below). False when none does.
  //   "fdir" empty: the found file up to where the finder's path begins in
  //     it, else the found file less as many trailing elements as the
  //     finder's path has separators;
  //   "fdir" plain: the found file up to the end of "fdir" in it, else the
  //     program folder stays;
  //   "fdir" with "*" or "?": the found file less the elements that the
  //     configuration's "path" gave, with "fdir"'s final separator kept, so
  //     the folder that the pattern's last element matched ends it.
  bool Match(const std::string& base, const DriveTable& drives, std::string* found);
  // Reads the file of every finder that has found one (also at an earlier
  // base) into `set`; nothing without a parser.
  void CheckFiles(GroupSet& set, const DriveTable& drives);
  // Whether any finder holds a found file.
  bool HasFoundFile() const;

  const std::string& name() const { return name_; }
  const std::string& fdir() const { return fdir_; }
  const std::string& program_folder() const { return program_folder_; }
  CFileParser* parser() const { return parser_.get(); }
  const std::vector<std::unique_ptr<CFinder>>& finders() const { return finders_; }

 private:
  std::string ProgramFolderOf(const std::string& found, const CFinder& finder) const;

  std::string name_;
  std::string fdir_;
  std::string program_folder_;
  std::vector<std::unique_ptr<CFinder>> finders_;
  std::unique_ptr<CFileParser> parser_;
};

}  // namespace watchlistport
