/*
 * Turns callers' paths into store keys with full paths, or into disk paths. Both routes start with
 * normalisation, which unifies the separators and notes a dropped leading backslash; Make then
 * strips the executable's folder, while MakeDiskPath puts that folder before relative names.
 * Backslashes are searched for with the GBK helpers, because the same byte can be the second half
 * of a character.
 */
#include "base/storage/store_name_internal.h"

#include "base/fs/dir_helper.h"
#include "platform/file/native_path.h"
#include "platform/text/dbcs.h"

namespace qor_base {

namespace {

// Testing the last byte alone would also accept a GBK character whose trail byte equals a
// backslash.
bool EndsWithBackslash(const std::string& s) {
  size_t last = qor_platform::GbkFindLast(s, '\\');
  return last != std::string::npos && last + 1 == s.size();
}

// The executable's folder normalised as a name ("work\x\"; empty for "/").
bool ExePrefix(std::string* prefix) {
  std::string exe;
  if (!DirHelper::GetExeDir(exe)) return false;
  *prefix = NormaliseFolder(exe).text;
  return true;
}

// With the prefix "work\x\", "/work/x/cfg/a.xml" gets the name "cfg\a.xml" and the full path
// "\work\x\cfg\a.xml". "/tmp/b" lies outside, so it keeps the name "tmp\b" and the full path
// "\tmp\b".
bool Make(const char* path, bool folder, StoreName* out) {
  if (!path) return false;
  std::string prefix;
  if (!ExePrefix(&prefix)) return false;
  NormalisedName n = folder ? NormaliseFolder(path) : NormaliseName(path);
  // An empty prefix matches every path, so names then stay whole.
  bool inside = n.text.compare(0, prefix.size(), prefix) == 0;
  std::string name = inside ? n.text.substr(prefix.size()) : n.text;
  if (!folder && name.empty()) return false;
  const std::string exe_full = "\\" + prefix;
  out->full_path = n.rooted && !inside ? "\\" + name : FullPathOf(exe_full, name);
  out->name = std::move(name);
  return true;
}

}  // namespace

NormalisedName NormaliseName(std::string_view path) {
  NormalisedName out;
  std::string& s = out.text;
  s.assign(path);
  // "/" is never a trail byte: a plain replacement is safe.
  for (char& c : s)
    if (c == '/') c = '\\';
  // The cases exclude each other: a path with a drive is never rooted, and just one leading ".\"
  // or "\" is dropped.
  size_t colon = qor_platform::GbkFind(s, ':');
  if (colon != std::string::npos) {
    std::string drive = s.substr(0, colon);
    qor_platform::GbkMakeUpper(drive);
    s.replace(0, colon, drive);
  } else if (s.size() >= 2 && s[0] == '.' && s[1] == '\\') {
    s.erase(0, 2);
  } else if (!s.empty() && s[0] == '\\') {
    s.erase(0, 1);
    out.rooted = true;
  }
  return out;
}

NormalisedName NormaliseFolder(std::string_view path) {
  NormalisedName out = NormaliseName(path);
  if (!path.empty() && !out.text.empty() && !EndsWithBackslash(out.text)) out.text += '\\';
  return out;
}

bool MakeStoreName(const char* path, StoreName* out) { return Make(path, false, out); }

bool MakeStoreFolder(const char* path, StoreName* out) { return Make(path, true, out); }

std::string ExeFolderFullPath() {
  std::string prefix;
  // An executable in "/" gives "\", so an empty result means failure only; MakeDiskPath relies on
  // this.
  return ExePrefix(&prefix) ? "\\" + prefix : std::string();
}

std::string FullPathOf(const std::string& exe_full_path, const std::string& name) {
  return qor_platform::GbkFind(name, ':') != std::string::npos ? name : exe_full_path + name;
}

bool MakeDiskPath(const char* path, bool folder, std::string* out) {
  if (!path || !*path) return false;
  NormalisedName n = folder ? NormaliseFolder(path) : NormaliseName(path);
  if (n.rooted) {
    *out = "\\" + n.text;
  } else if (qor_platform::GbkFind(n.text, ':') != std::string::npos) {
    *out = n.text;
  } else {
    const std::string exe = ExeFolderFullPath();
    // "./" normalises to nothing and is refused here, while "/" is rooted and was handled above.
    if (exe.empty() || n.text.empty()) return false;
    *out = exe + n.text;
  }
  return true;
}

std::string NamePart(const std::string& path) {
  size_t last = qor_platform::GbkFindLast(path, '\\');
  return last == std::string::npos ? path : path.substr(last + 1);
}

// "cfg\sub\" gives 3, the backslash before "sub"; "cfg\" gives npos.
size_t FolderCut(const std::string& folder) {
  std::string own = folder;
  if (EndsWithBackslash(own)) own.pop_back();
  return qor_platform::GbkFindLast(own, '\\');
}

// Compares whole parts between separators, so "a..b" passes, while "a/../b" is refused even though
// it would resolve inside the folder. Both separators are looked for, as the text need not be
// normalised.
bool StaysInside(std::string_view relative) {
  if (relative.empty() || qor_platform::GbkFind(relative, ':') != std::string_view::npos) return false;
  if (qor_platform::IsPathSeparator(relative[0])) return false;
  for (size_t start = 0;;) {
    size_t sep = qor_platform::GbkFindFirstOf(relative, "\\/", start);
    std::string_view part = relative.substr(start, sep == std::string_view::npos ? sep : sep - start);
    if (part == "..") return false;
    if (sep == std::string_view::npos) return true;
    start = sep + 1;
  }
}

}  // namespace qor_base
