/*
 * Turns a module name into something to load: a path on disk when a matching file exists,
 * otherwise text copied from a registered host source. Find drives it, taking its candidate path
 * from FilePathFor, which relies on the two static name checks. The mutex guards only the source
 * list and calls into it; the folder is const, so file lookups take no lock.
 */
#include <algorithm>
#include <mutex>

#include "base/fs/path.h"
#include "platform/file/file_ops.h"
#include "platform/text/dbcs.h"
#include "script/v2/sources_internal.h"

namespace qor_script_v2 {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && !IsSeparator(folder.back())) folder += '/';
  return folder;
}

// A path whose attributes can't be read counts as no file, and so does a directory, so Find goes
// on to the host sources.
bool IsFile(const std::string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path);
  return attributes != win::INVALID_FILE_ATTRIBUTES && !(attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Sources::Sources(std::string local_folder) : folder_(WithSeparator(std::move(local_folder))) {}

Sources& Sources::Shared() {
  // Never destroyed: a pool thread may still link while statics go.
  static Sources* const shared = new Sources(qor_base::GPath::GetModuleFolder().string() + "cfg/script/");
  return *shared;
}

// The pointer is borrowed and never deleted here, so the source must outlive its registration.
bool Sources::Add(IExtenalSource* source) {
  if (!source) return false;
  std::lock_guard<std::mutex> hold(mutex_);
  if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) return false;
  sources_.push_back(source);
  return true;
}

bool Sources::Remove(IExtenalSource* source) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = std::find(sources_.begin(), sources_.end(), source);
  if (it == sources_.end()) return false;
  sources_.erase(it);
  return true;
}

bool Sources::IsAbsoluteName(const std::string& name) {
  return !name.empty() && (IsSeparator(name[0]) || name.find(':') != std::string::npos);
}

bool Sources::StaysInside(const std::string& name) {
  if (name.empty() || IsAbsoluteName(name)) return false;
  // Components between separators, seen whole: a trail byte 0x5C is no "\".
  size_t start = 0;
  // With "a/../b" the second component equals ".." and the name is refused, while "a/..b" passes.
  // The last component sets start to size + 1, which ends the loop before compare could throw.
  while (start <= name.size()) {
    size_t next = qor_platform::GbkFindFirstOf(name, "\\/", start);
    if (next == std::string::npos) next = name.size();
    if (name.compare(start, next - start, "..") == 0) return false;
    start = next + 1;
  }
  return true;
}

std::string Sources::FilePathFor(const std::string& name) const {
  if (IsAbsoluteName(name)) return name;
  if (StaysInside(name)) return folder_ + name;
  return std::string();
}

bool Sources::Find(const std::string& name, FoundModule* found) const {
  if (name.empty()) return false;
  const std::string path = FilePathFor(name);
  if (!path.empty() && IsFile(path)) {
    found->is_file = true;
    found->path = path;
    // Drops text left from an earlier use of the same result.
    found->text.clear();
    return true;
  }
  // One call into the sources at a time: a source's text need only live
  // until it is called again.
  std::lock_guard<std::mutex> hold(mutex_);
  // A source must not call Add or Remove from these calls: the mutex is held and isn't recursive.
  for (IExtenalSource* source : sources_) {
    std::string resolved;
    if (!source->Resolve(resolved, name.c_str())) continue;
    const char* text = source->GetSource(resolved.c_str());
    if (!text) continue;
    found->is_file = false;
    found->path = std::move(resolved);
    found->text = text;
    return true;
  }
  return false;
}

}  // namespace qor_script_v2
