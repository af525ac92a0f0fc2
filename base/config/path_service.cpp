/*
 * Joins configuration paths from a root, a category folder and a relative text, and works
 * backwards from a path to its category. The setters bring root and folders to one form,
 * backslashes with one at the end, so the lookups can simply concatenate and compare prefixes.
 */
#include "base/config/path_service.h"

#include "base/config/config_text_internal.h"
#include "base/fs/path.h"

namespace {

bool IsAbsolute(const std::string& path) {
  return path.find(':') != std::string::npos || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

}  // namespace

void CPathService::SetRootPath(const std::string& folder) {
  if (folder.empty()) return;
  root_ = qor_base::Backslashed(folder);
  // The ending separator also keeps prefix tests on whole folder names: "C:\app\" does not begin
  // "C:\apple\x".
  if (!qor_base::EndsWithBackslash(root_)) root_ += '\\';
}

void CPathService::SetUnifiedPath(int category, const std::string& folder) {
  if (folder.empty()) return;
  std::string text = qor_base::Backslashed(folder);
  if (!qor_base::EndsWithBackslash(text)) text += '\\';
  if (text[0] == '\\') text.erase(0, 1);
  folders_[category] = text;
}

bool CPathService::GetUnifiedPath(std::string& out, int category) const {
  auto it = folders_.find(category);
  if (it == folders_.end()) return false;
  out = it->second;
  return true;
}

bool CPathService::GetUnifiedRootPath(std::string& out, int category) const {
  auto it = folders_.find(category);
  if (it == folders_.end()) return false;
  out = root_ + it->second;
  return true;
}

std::string CPathService::MakeFullPath(std::string path, int category) const {
  if (IsAbsolute(path)) return path;
  auto it = folders_.find(category);
  // The empty result is what GetUnifiedFullPath reads as failure.
  if (it == folders_.end()) return {};
  return root_ + it->second + path;
}

bool CPathService::GetUnifiedFullPath(std::string& out, const sPathNode& node, int category) const {
  if (category == node.category) {
    out = MakeFullPath(node.path, category);
    return !out.empty();
  }
  auto from = folders_.find(node.category), to = folders_.find(category);
  if (from == folders_.end() || to == folders_.end()) return false;
  std::string text = qor_base::Backslashed(node.path);
  if (qor_base::GPath(text).has_root_path()) {
    if (!qor_base::StartsWithNoCase(text, root_)) return false;
    text.erase(0, root_.size());
    if (!qor_base::StartsWithNoCase(text, from->second)) return false;
    text.replace(0, from->second.size(), to->second);
    out = root_ + text;
    return true;
  }
  out = root_ + to->second + text;
  return true;
}

int CPathService::GetPathCat(std::string path) const {
  std::string text = qor_base::Backslashed(std::move(path));
  if (qor_base::GPath(text).has_root_path() && qor_base::StartsWithNoCase(text, root_))
    text.erase(0, root_.size());
  // The map runs in ascending order, so with nested folders the lower category wins, even when a
  // higher one matches more of the path.
  for (const auto& [category, folder] : folders_)
    if (qor_base::StartsWithNoCase(text, folder)) return category;
  return -1;
}
