/*
 * Locates one program's watch-list files under a base folder and feeds them to the source's
 * parser. Match must run first: it makes the finders search, and their found paths are what
 * CheckFiles later maps through the drive table and parses. The program folder is worked out from
 * the found file and kept until a later match replaces it.
 */
#include "components/watchlistport/source_matcher_internal.h"

#include "components/watchlistport/path_text_internal.h"
#include "platform/text/dbcs.h"

namespace watchlistport {

namespace {

std::string CutElements(std::string text, size_t count) {
  for (size_t i = 0; i < count; ++i) text = std::string(CutLastElement(text));
  return text;
}

bool EndsWithSeparator(const std::string& text) {
  return !text.empty() && LastSeparator(text) == text.size() - 1;
}

}  // namespace

// Finders after the first success are not run, so they keep whatever they held before. When none
// succeeds, the program folder keeps its old value too.
bool CSelfSelStocksMatcher::Match(const std::string& base, const DriveTable& drives, std::string* found) {
  for (const std::unique_ptr<CFinder>& finder : finders_) {
    if (!finder->Find(base, drives)) continue;
    *found = finder->GetFoundPath();
    program_folder_ = ProgramFolderOf(*found, *finder);
    return true;
  }
  return false;
}

std::string CSelfSelStocksMatcher::ProgramFolderOf(const std::string& found,
                                                   const CFinder& finder) const {
  const std::string path = finder.GetPath();
  if (fdir_.empty()) {
    // With path "lists\a.txt", "D:\ProgA\lists\a.txt" gives "D:\ProgA\". A path with a pattern
    // usually does not occur literally, hence the fallback of cutting elements.
    size_t at = qor_platform::GbkFind(found, std::string_view(path));
    return at != std::string::npos ? found.substr(0, at) : CutElements(found, CountSeparators(path));
  }
  if (!HasWildcard(fdir_)) {
    size_t at = qor_platform::GbkFind(found, std::string_view(fdir_));
    return at != std::string::npos ? found.substr(0, at + fdir_.size()) : program_folder_;
  }
  // Every level of the path is one level of the found file: cut the levels
  // that the configuration's "path" added after "fdir".
  // "fdir"'s own final separator is one of them, and is put back.
  const bool closed = EndsWithSeparator(fdir_);
  // With "fdir" "\Prog*\" and the rest "lists\a.txt", two elements go from "D:\ProgA\lists\a.txt",
  // leaving "D:\ProgA", and the separator is added again.
  std::string folder = CutElements(found, CountSeparators(path.substr(fdir_.size())) + (closed ? 1 : 0));
  if (closed) folder += fdir_.back();
  return folder;
}

void CSelfSelStocksMatcher::CheckFiles(GroupSet& set, const DriveTable& drives) {
  if (!parser_) return;
  for (const std::unique_ptr<CFinder>& finder : finders_) {
    const std::string found = finder->GetFoundPath();
    std::string name;
    // The parser's result is not used: a file that fails does not keep the others from being read.
    if (!found.empty() && drives.Map(found, &name)) parser_->ParseAll(set, name);
  }
}

bool CSelfSelStocksMatcher::HasFoundFile() const {
  for (const std::unique_ptr<CFinder>& finder : finders_)
    if (!finder->GetFoundPath().empty()) return true;
  return false;
}

}  // namespace watchlistport
