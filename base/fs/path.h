// A file-system path kept exactly as written, with the rules that take it
// apart, compare and join it. "\" and "/" both separate; "/" is inserted.
#pragma once

#include <string>

#include "qor_base_export.h"

namespace qor_base {

// Holds one string and works out each part anew on request, so no stored part can go stale. The
// declared copy operations and destructor leave the class without move operations: std::move on a
// path copies it.
class QOR_BASE_API GPath {
 public:
  GPath() = default;
  GPath(const GPath& other) = default;
  GPath(std::string text) : text_(std::move(text)) {}
  GPath(const char* text) : text_(text ? text : "") {}
  virtual ~GPath();

  GPath& operator=(const GPath& other) = default;
  GPath& operator=(const char* text);
  GPath& operator=(std::string text);

  // The pointer holds only until the path is changed or destroyed.
  const char* c_str() const { return text_.c_str(); }
  const std::string& string() const { return text_; }
  bool Empty() const { return text_.empty(); }
  void clear() { text_.clear(); }
  void swap(GPath& other) { text_.swap(other.text_); }

  GPath Root_Name() const;
  GPath Root_Directory() const;
  GPath Root_Path() const;
  GPath Parent_Path() const;
  GPath FileName() const;
  GPath Stem() const;
  GPath Extension() const;

  bool has_root_name() const { return !Root_Name().Empty(); }
  bool has_root_directory() const { return !Root_Directory().Empty(); }
  // A root name alone is enough: "C:a" has a root path, and FullPathString leaves it as it is.
  bool has_root_path() const { return has_root_directory() || has_root_name(); }
  bool has_parent_path() const { return !Parent_Path().Empty(); }
  // Non-empty text never has an empty FileName: "a/" gives "." and "/" gives "/".
  bool has_filename() const { return !text_.empty(); }
  bool has_stem() const { return !Stem().Empty(); }
  bool has_extension() const { return !Extension().Empty(); }

  int compare(const GPath& other) const;
  int compare(const std::string& other) const { return compare(GPath(other)); }
  // Null compares as the empty path.
  int compare(const char* other) const { return compare(GPath(other)); }

  GPath& operator/=(const GPath& other);
  GPath& operator/=(const char* other);
  void Append(const GPath& other) { *this /= other; }
  void Append(const char* other) { *this /= other; }

  // Adds plain text without a separator: "a" += "b" is "ab", where /= gives "a/b".
  GPath& operator+=(const GPath& other) { text_ += other.text_; return *this; }
  GPath& operator+=(const std::string& other) { text_ += other; return *this; }
  GPath& operator+=(const char* other) { if (other) text_ += other; return *this; }
  GPath& operator+=(char c) { text_ += c; return *this; }

  // The folder that holds libqor_base.so, ending with a separator; empty when unknown.
  static GPath GetModuleFolder();
  // The text, resolved against GetModuleFolder when it has no root.
  std::string FullPathString() const;
  bool Exist() const;
  // False when nothing exists at the resolved path; a folder goes to DirHelper::DeleteDir, which
  // takes its contents too.
  bool Delete() const;
  // The target is not resolved against the module folder. For a file, flag true refuses an
  // existing target.
  bool CopyTo(const char* target, bool flag) const;
  bool MoveTo(const char* target, bool flag) const;

 private:
  std::string text_;
};

inline void swap(GPath& a, GPath& b) { a.swap(b); }
inline GPath operator/(const GPath& a, const GPath& b) { GPath r(a); r /= b; return r; }

// Works by elements, so "a//b" equals "a/b", but "a" differs from "a/", which ends in an extra
// ".".
inline bool operator==(const GPath& a, const GPath& b) { return a.compare(b) == 0; }
inline bool operator==(const GPath& a, const std::string& b) { return a.compare(b) == 0; }
inline bool operator==(const std::string& a, const GPath& b) { return b.compare(a) == 0; }
// Without this overload a C string would convert equally well to GPath and to std::string, and the
// call would be ambiguous.
inline bool operator==(const GPath& a, const char* b) { return a.compare(b) == 0; }
inline bool operator==(const char* a, const GPath& b) { return b.compare(a) == 0; }
inline bool operator!=(const GPath& a, const GPath& b) { return !(a == b); }
inline bool operator!=(const GPath& a, const std::string& b) { return !(a == b); }
inline bool operator!=(const std::string& a, const GPath& b) { return !(a == b); }
inline bool operator!=(const GPath& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const GPath& b) { return !(a == b); }
// Rests on compare just as == does, so the two agree and paths can be keys of ordered containers.
inline bool operator<(const GPath& a, const GPath& b) { return a.compare(b) < 0; }
inline bool operator<=(const GPath& a, const GPath& b) { return a.compare(b) <= 0; }
inline bool operator>(const GPath& a, const GPath& b) { return a.compare(b) > 0; }
inline bool operator>=(const GPath& a, const GPath& b) { return a.compare(b) >= 0; }

}  // namespace qor_base
