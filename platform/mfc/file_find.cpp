/*
 * Reads all matching entries of a folder into memory in FindFile, then steps through them with
 * FindNextFile. Until the first step no entry is current, and the accessors return an empty
 * string, false or 0.
 */
#include "platform/mfc/file_find.h"

#include "platform/text/dbcs.h"

namespace mfc {

bool CFileFind::FindFile(const char* name) {
  Close();
  std::string spec = name ? name : "*.*";
  // "dir\*.txt" splits into root "dir\" and pattern "*.txt"; the root keeps its separator so
  // GetFilePath can simply append a name. The search is GBK-aware because a character's second
  // byte can equal a backslash.
  size_t cut = qor_platform::GbkFindLastOf(spec, "\\/");
  std::string pattern;
  if (cut == std::string::npos) {
    pattern = spec;
  } else {
    root_ = spec.substr(0, cut + 1);
    pattern = spec.substr(cut + 1);
  }
  if (pattern.empty()) pattern = "*.*";
  if (!qor_platform::ListDirectory(root_.empty() ? "." : root_, pattern, &entries_)) entries_.clear();
  return !entries_.empty();
}

bool CFileFind::FindNextFile() {
  // With two entries the calls return true, then false with the second entry current; later calls
  // return false without moving.
  if (next_ >= entries_.size()) return false;
  ++next_;
  return next_ < entries_.size();
}

void CFileFind::Close() {
  root_.clear();
  entries_.clear();
  next_ = 0;
}

const qor_platform::DirEntry* CFileFind::Current() const {
  return next_ == 0 || next_ > entries_.size() ? nullptr : &entries_[next_ - 1];
}

std::string CFileFind::GetFileName() const {
  const qor_platform::DirEntry* e = Current();
  return e ? e->name : std::string();
}

std::string CFileFind::GetFilePath() const {
  const qor_platform::DirEntry* e = Current();
  return e ? root_ + e->name : std::string();
}

bool CFileFind::IsDirectory() const {
  const qor_platform::DirEntry* e = Current();
  return e && e->directory;
}

bool CFileFind::IsDots() const {
  const qor_platform::DirEntry* e = Current();
  return e && e->directory && (e->name == "." || e->name == "..");
}

bool CFileFind::MatchesMask(win::DWORD mask) const {
  const qor_platform::DirEntry* e = Current();
  return e && (e->attributes & mask) != 0;
}

uint64_t CFileFind::GetLength() const {
  const qor_platform::DirEntry* e = Current();
  return e ? e->size : 0;
}

}  // namespace mfc
