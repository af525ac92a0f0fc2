/*
 * Takes path text apart, compares it and joins it without asking the system, and hands real file
 * work to the helpers. A query builds a PathText, which marks the separators once, and then works
 * with offsets. The position rules slice out the root directory, parent and file name, while the
 * element walk serves compare, and its first step Root_Name. Exist, Delete, CopyTo and MoveTo
 * start from FullPathString, so they act on the resolved path.
 */
#include "base/fs/path.h"

#include <cctype>
#include <vector>

#include "base/fs/dir_helper.h"
#include "base/fs/file_helper.h"
#include "base/fs/module_folder.h"
#include "platform/file/native_path.h"
#include "platform/text/dbcs.h"

namespace qor_base {

namespace {

constexpr size_t npos = std::string::npos;

// The path text with its separators found once: a "\" that is the trail
// byte of a double-byte character does not separate.
class PathText {
 public:
  // Keeps a reference, so the string must outlive this object and stay unchanged, or the marks in
  // sep_ no longer fit it.
  explicit PathText(const std::string& t) : t_(t), sep_(t.size(), false) {
    for (size_t i = 0; i < t.size();) {
      size_t n = qor_platform::GbkCharSize(t, i);
      if (n == 1) sep_[i] = qor_platform::IsPathSeparator(t[i]);
      i += n;
    }
  }

  size_t size() const { return t_.size(); }
  char at(size_t i) const { return t_[i]; }
  // An index past the end reads as no separator; at() has no such check, so its callers test the
  // size first.
  bool sep(size_t i) const { return i < sep_.size() && sep_[i]; }
  const std::string& text() const { return t_; }

  size_t FindSep(size_t from) const {
    for (size_t i = from; i < t_.size(); ++i)
      if (sep_[i]) return i;
    return npos;
  }

  // Rule: where the root directory stands within the first n characters.
  size_t RootDirectoryPos(size_t n) const {
    // n can be less than the whole text, as ParentEnd asks only about the part before the file
    // name. With all of the text, "C:\a" gives 2, "\\srv\a" gives 5, "\a" gives 0 and "C:a" gives
    // npos.
    if (n > 2 && at(1) == ':' && sep(2)) return 2;
    if (n == 2 && sep(0) && sep(1)) return npos;
    if (n > 4 && sep(0) && sep(1) && at(2) == '?' && sep(3)) {
      size_t p = FindSep(4);
      return p < n ? p : npos;
    }
    if (n > 3 && sep(0) && sep(1) && !sep(2)) {
      size_t p = FindSep(2);
      return p < n ? p : npos;
    }
    if (n > 0 && sep(0)) return 0;
    return npos;
  }

  // Where the file name begins, for the text ending at e.
  size_t FileNamePos(size_t e) const {
    if (e == 2 && sep(0) && sep(1)) return 0;
    // A trailing separator is itself the place of the name: "a/b/" gives 3, which FileName turns
    // into ".".
    if (e > 0 && sep(e - 1)) return e - 1;
    size_t p = npos;
    for (size_t i = e; i-- > 0;)
      if (sep(i)) { p = i; break; }
    if (p == npos && e >= 2) {
      // The search skips the last character, so "C:" stays one name while in "C:a" the name begins
      // at 2.
      for (size_t i = e - 1; i-- > 0;)
        if (at(i) == ':') { p = i; break; }
    }
    if (p == npos) return 0;
    // In "\\srv" the last separator belongs to the network name, so the whole text is the name.
    if (p == 1 && sep(0)) return 0;
    return p + 1;
  }

  bool IsRootSeparator(size_t p) const {
    while (p > 0 && sep(p - 1)) --p;
    if (p == 0) return true;
    if (p == 2 && std::isalpha(static_cast<unsigned char>(at(0))) && at(1) == ':') return true;
    if (p < 3 || !sep(0) || !sep(1)) return false;
    return FindSep(2) == p;
  }

  size_t ParentEnd() const {
    size_t n = size();
    size_t e = FileNamePos(n);
    bool w = n > 0 && sep(e);
    // The loop below drops separators before the file name but stops at this root: "/a" keeps "/",
    // and "/a//b" gives "/a".
    size_t r = RootDirectoryPos(e);
    while (e > 0 && e - 1 != r && sep(e - 1)) --e;
    // Separators alone, such as "////", come down to their root here and have no parent.
    if (e == 1 && r == 0 && w) return npos;
    return e;
  }

 private:
  const std::string& t_;
  std::vector<bool> sep_;
};

// One element of the walk that compare and Root_Name make.
struct Element {
  size_t pos = npos;  // npos: no element
  size_t len = 0;
  bool dot = false;  // the "." that a trailing separator stands for
};

std::string ElementText(const PathText& p, const Element& e) {
  if (e.dot) return ".";
  return p.text().substr(e.pos, e.len);
}

size_t NameScan(const PathText& p, size_t pos) {
  size_t len = 0;
  while (pos + len < p.size() && p.at(pos + len) != ':' && !p.sep(pos + len)) ++len;
  // The colon belongs to the name, so "C:a" yields "C:" and then "a".
  if (pos + len < p.size() && p.at(pos + len) == ':') ++len;
  return len;
}

Element FirstElement(const PathText& p) {
  Element e;
  size_t n = p.size();
  if (n == 0) return e;
  if (n >= 2 && p.sep(0) && p.sep(1) && (n == 2 || !p.sep(2))) {
    e.pos = 0;
    e.len = 2 + NameScan(p, 2);
  } else if (p.sep(0)) {
    // The last separator of a leading run stands for the root, so the next element starts right at
    // the first name.
    size_t i = 0;
    while (i + 1 < n && p.sep(i + 1)) ++i;
    e.pos = i;
    e.len = 1;
  } else {
    e.pos = 0;
    e.len = NameScan(p, 0);
  }
  return e;
}

Element NextElement(const PathText& p, const Element& cur) {
  Element e;
  size_t n = p.size();
  size_t pos = cur.pos + (cur.dot ? 1 : cur.len);
  if (pos >= n) return e;
  if (p.sep(pos)) {
    // Directly after a network name or a name ending in ":", the separator is an element of its
    // own, the root; elsewhere a run only divides names.
    bool network = !cur.dot && cur.len > 2 && p.sep(cur.pos) && p.sep(cur.pos + 1) &&
                   !p.sep(cur.pos + 2);
    bool drive = !cur.dot && cur.len > 0 && p.at(cur.pos + cur.len - 1) == ':';
    if (network || drive) {
      e.pos = pos;
      e.len = 1;
      return e;
    }
    while (pos < n && p.sep(pos)) ++pos;
    if (pos == n) {
      if (!p.IsRootSeparator(pos - 1)) {
        e.pos = pos - 1;
        e.len = 1;
        e.dot = true;
      }
      return e;
    }
  }
  size_t end = p.FindSep(pos);
  e.pos = pos;
  e.len = (end == npos ? n : end) - pos;
  return e;
}

int CompareBytes(const std::string& a, const std::string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, so bytes from 0x80 up sort after ASCII whether or not char is signed.
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Needs the walk from the start, because the last byte alone does not tell a separator from a
// trail byte.
bool EndsWithSeparator(const std::string& t) {
  if (t.empty()) return false;
  PathText p(t);
  return p.sep(t.size() - 1);
}

bool StartsWithSeparator(const std::string& t) {
  return !t.empty() && qor_platform::IsPathSeparator(t[0]);
}

}  // namespace

GPath::~GPath() = default;

GPath& GPath::operator=(const char* text) {
  text_ = text ? text : "";
  return *this;
}

GPath& GPath::operator=(std::string text) {
  text_ = std::move(text);
  return *this;
}

GPath GPath::Root_Name() const {
  PathText p(text_);
  Element e = FirstElement(p);
  if (e.pos == npos) return GPath();
  if (e.len == 1 && p.sep(e.pos)) return GPath();  // reads "/", never a root name
  std::string first = ElementText(p, e);
  bool network = first.size() >= 2 && p.sep(e.pos) && p.sep(e.pos + 1);
  if (network || first.back() == ':') return GPath(first);
  return GPath();
}

GPath GPath::Root_Directory() const {
  PathText p(text_);
  size_t r = p.RootDirectoryPos(text_.size());
  if (r == npos) return GPath();
  return GPath(text_.substr(r, 1));
}

GPath GPath::Root_Path() const {
  GPath r = Root_Name();
  r += Root_Directory();
  return r;
}

GPath GPath::Parent_Path() const {
  PathText p(text_);
  size_t e = p.ParentEnd();
  if (e == npos) return GPath();
  return GPath(text_.substr(0, e));
}

GPath GPath::FileName() const {
  PathText p(text_);
  size_t n = text_.size();
  size_t pos = p.FileNamePos(n);
  if (n > 0 && pos > 0 && p.sep(pos) && !p.IsRootSeparator(pos)) return GPath(".");
  return GPath(text_.substr(pos));
}

GPath GPath::Stem() const {
  std::string name = FileName().string();
  if (name == "." || name == "..") return GPath(name);
  // A byte search is enough, as GBK trail bytes start at 0x40, above ".". "a.tar.gz" has the stem
  // "a.tar", and ".rc" an empty one.
  size_t dot = name.rfind('.');
  return GPath(dot == npos ? name : name.substr(0, dot));
}

GPath GPath::Extension() const {
  std::string name = FileName().string();
  if (name == "." || name == "..") return GPath();
  size_t dot = name.rfind('.');
  return GPath(dot == npos ? std::string() : name.substr(dot));
}

int GPath::compare(const GPath& other) const {
  PathText a(text_), b(other.text_);
  // Both walks advance in step and the first differing element decides. If one path runs out first
  // it is the smaller: "a" sorts before "a/b".
  Element x = FirstElement(a), y = FirstElement(b);
  while (x.pos != npos && y.pos != npos) {
    int c = CompareBytes(ElementText(a, x), ElementText(b, y));
    if (c != 0) return c;
    x = NextElement(a, x);
    y = NextElement(b, y);
  }
  if (x.pos == npos && y.pos == npos) return 0;
  return x.pos == npos ? -1 : 1;
}

GPath& GPath::operator/=(const GPath& other) {
  if (other.text_.empty()) return *this;
  std::string right = other.text_;  // a copy: other may be this path
  // A right side with a root is appended, not put in place of the left: "a" and "/b" give "a/b".
  if (!StartsWithSeparator(right) && !text_.empty() && !EndsWithSeparator(text_)) text_ += '/';
  text_ += right;
  return *this;
}

GPath& GPath::operator/=(const char* other) {
  if (!other) return *this;
  return *this /= GPath(std::string(other));
}

GPath GPath::GetModuleFolder() { return GPath(ModuleFolder()); }

std::string GPath::FullPathString() const {
  // "C:a" counts as rooted and is returned as it is. Empty text resolves to the module folder
  // itself, and when that folder is unknown, relative text stays relative.
  if (has_root_path()) return text_;
  GPath full = GetModuleFolder();
  full /= *this;
  return full.string();
}

bool GPath::Exist() const { return PathExists(FullPathString()); }

bool GPath::Delete() const {
  std::string full = FullPathString();
  if (!PathExists(full)) return false;
  if (DirHelper::IsDirValid(full.c_str())) return DirHelper::DeleteDir(full.c_str());
  return FileHelper::DeleteAFile(full.c_str());
}

bool GPath::CopyTo(const char* target, bool flag) const {
  std::string full = FullPathString();
  if (!PathExists(full)) return false;
  // Only the source was resolved; a relative target reaches the helper as given.
  if (DirHelper::IsDirValid(full.c_str())) return DirHelper::CopyDir(full.c_str(), target, flag, false);
  return FileHelper::CopyAFile(full.c_str(), target, flag);
}

bool GPath::MoveTo(const char* target, bool flag) const {
  std::string full = FullPathString();
  if (!PathExists(full)) return false;
  if (DirHelper::IsDirValid(full.c_str())) return DirHelper::MoveDir(full.c_str(), target, flag);
  return FileHelper::MoveAFile(full.c_str(), target, flag);
}

}  // namespace qor_base
