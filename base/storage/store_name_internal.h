// Names of the file layer. A caller's path is normalised: "/" becomes "\",
// the letters before a ":" (the drive) are upper-cased, and otherwise a
// leading ".\" or "\" is dropped. A store name is a normalised path less the
// executable's folder (normalised the same way, compared byte for byte), so
// that "./cfg/a.xml", "\cfg\a.xml" and "<exe folder>/cfg/a.xml" all name the
// store file "cfg\a.xml".
//
// The full path of a store name is the executable's folder ("\" separators,
// a leading "\") followed by the name, or the name itself when it holds a
// drive. A path that began with a separator outside the executable's folder
// keeps its own full path ("\" and the name): it was absolute.
//
// The disk side of the transfers keeps a leading separator and resolves a
// relative path against the executable's folder, never the current folder.
#pragma once

#include <string>
#include <string_view>

namespace qor_base {

// Normalised text, and whether a leading "\" was dropped.
struct NormalisedName {
  std::string text;
  bool rooted = false;
};
NormalisedName NormaliseName(std::string_view path);
// The same, ending with "\" unless the path or the result is empty (the top).
NormalisedName NormaliseFolder(std::string_view path);

struct StoreName {
  std::string name;       // the key under which the store keeps the file
  std::string full_path;  // what the file object reports
};
// False for a null path or when the executable's folder cannot be had; a
// file name (not a folder) must not be empty either.
bool MakeStoreName(const char* path, StoreName* out);
bool MakeStoreFolder(const char* path, StoreName* out);

// The executable's folder as full paths begin: "\" separators, a leading "\"
// and a trailing one; empty when it cannot be had.
std::string ExeFolderFullPath();
// The full path of a store name as a listing gives it.
std::string FullPathOf(const std::string& exe_full_path, const std::string& name);

// A disk path (file or folder form) with "\" separators: a drive or a
// leading "\" stands, a relative path is put under the executable's folder.
// False for a null or empty path, or a relative one without that folder.
bool MakeDiskPath(const char* path, bool folder, std::string* out);

// The text after the last "\" (lead-byte aware); all of it when there is none.
std::string NamePart(const std::string& path);
// The position of the last "\" of a folder's text without its trailing "\";
// npos when there is none.
size_t FolderCut(const std::string& folder);
// True when a relative name, put under a disk folder, stays inside it: no
// ":" (a drive), no leading separator, no ".." part, not empty.
bool StaysInside(std::string_view relative);

}  // namespace qor_base
