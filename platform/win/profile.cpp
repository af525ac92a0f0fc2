/*
 * Reads and writes ini files as lists of lines. Each call loads the file afresh, and Classify
 * decides for the search functions whether a line is a section, a key or neither. Reads copy the
 * value found into the caller's buffer. A write edits the list, joins it and replaces the file, so
 * comments, blank lines and mixed line ends elsewhere are kept.
 */
#include "platform/win/profile.h"

#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/file/atomic_write_internal.h"
#include "platform/file/file_error.h"
#include "platform/file/native_path.h"
#include "platform/file/read_whole_file.h"
#include "platform/text/dbcs.h"
#include "platform/win/settings.h"

namespace win {
namespace {

// Writers of this process take turns, so that no update is lost between them.
std::mutex g_write_mutex;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result points into the argument's storage, and so do the names and values from Classify; the
// text has to outlive them.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

struct Line {
  std::string text;  // without its line end
  std::string end;   // "\r\n", "\n" or "" for a last line without one
};

enum class Kind { other, section, key };

// What a line is, with the section's or the key's name and the key's value.
Kind Classify(const std::string& text, std::string_view* name, std::string_view* value) {
  std::string_view t = Trim(text);
  if (t.empty() || t[0] == ';') return Kind::other;
  if (t[0] == '[') {
    // The second byte of a GBK character can equal ']', so a plain byte search could end the name
    // too early. Without a bracket the rest of the line is the name: "[main" gives main.
    size_t close = qor_platform::GbkFind(t, ']', 1);
    *name = Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return Kind::section;
  }
  // A line without '=' counts as a key with an empty value.
  size_t eq = qor_platform::GbkFind(t, '=');
  *name = Trim(t.substr(0, eq));
  *value = eq == std::string_view::npos ? std::string_view() : Trim(t.substr(eq + 1));
  return Kind::key;
}

std::vector<Line> Load(const std::string& native) {
  std::vector<Line> lines;
  std::string bytes;
  // A file that cannot be read gives no lines, which lets a write start a new file.
  if (!qor_platform::ReadWholeNativeFile(native, &bytes, qor_platform::kAnyFileSize)) return lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    Line line;
    if (nl == std::string::npos) {
      line.text = bytes.substr(pos);
      pos = bytes.size();
    } else {
      // For "a=1\r\n" nl is 4 and end is 3, so the text is "a=1" and the line end "\r\n". The test
      // nl > pos keeps the look back within this line.
      size_t end = nl > pos && bytes[nl - 1] == '\r' ? nl - 1 : nl;
      line.text = bytes.substr(pos, end - pos);
      line.end = bytes.substr(end, nl + 1 - end);
      pos = nl + 1;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The first line of the section, or npos.
size_t FindSection(const std::vector<Line>& lines, std::string_view section) {
  // The first match wins, so a later section of the same name is not reached.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view name, value;
    if (Classify(lines[i].text, &name, &value) == Kind::section &&
        qor_platform::GbkEqualNoCase(name, section))
      return i;
  }
  return std::string::npos;
}

// The end of the section that starts at `start`: the next section's line or the end.
size_t SectionEnd(const std::vector<Line>& lines, size_t start) {
  for (size_t i = start + 1; i < lines.size(); ++i) {
    std::string_view name, value;
    if (Classify(lines[i].text, &name, &value) == Kind::section) return i;
  }
  return lines.size();
}

// `start` is the section's own line, so the search begins one below it. `value` is overwritten by
// each key passed on the way and means something only when an index is returned.
size_t FindKey(const std::vector<Line>& lines, size_t start, size_t end, std::string_view key,
               std::string_view* value) {
  for (size_t i = start + 1; i < end; ++i) {
    std::string_view name;
    if (Classify(lines[i].text, &name, value) == Kind::key && qor_platform::GbkEqualNoCase(name, key))
      return i;
  }
  return std::string::npos;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// "abcdef" with size 4 is stored as "abc" and returns 3, just as "abc" itself does; the result
// alone does not tell a cut from an exact fit.
DWORD CopyText(std::string_view text, char* buffer, DWORD size) {
  if (size == 0 || !buffer) return 0;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  if (n) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n < text.size() ? size - 1 : static_cast<DWORD>(n);
}

// The names a and b make the five bytes a, 0, b, 0, 0 and return 4. With size 4 the buffer gets a,
// 0, 0, 0 and the result is 2.
DWORD CopyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
  if (size == 0 || !buffer) return 0;
  std::string list;
  for (const std::string& name : names) list += name + '\0';
  list += '\0';
  if (list.size() <= size) {
    std::memcpy(buffer, list.data(), list.size());
    return static_cast<DWORD>(list.size() - 1);
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  // Cut: what fits, then the two zeros that end a list.
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                              char* buffer, DWORD size, const char* file) {
  std::vector<Line> lines = Load(qor_platform::NativePath(qor_platform::ProfilePath(file)));
  std::vector<std::string> names;
  if (!section) {
    for (const Line& line : lines) {
      std::string_view name, value;
      if (Classify(line.text, &name, &value) == Kind::section) names.emplace_back(name);
    }
    return CopyList(names, buffer, size);
  }
  size_t start = FindSection(lines, section);
  if (!key) {
    if (start != std::string::npos) {
      size_t end = SectionEnd(lines, start);
      for (size_t i = start + 1; i < end; ++i) {
        std::string_view name, value;
        if (Classify(lines[i].text, &name, &value) == Kind::key) names.emplace_back(name);
      }
    }
    return CopyList(names, buffer, size);
  }
  // Points into `lines`, which therefore has to live until CopyText is done.
  std::string_view value;
  // A key that is present but empty gives "", not the default.
  if (start != std::string::npos &&
      FindKey(lines, start, SectionEnd(lines, start), key, &value) != std::string::npos)
    return CopyText(Unquote(value), buffer, size);
  std::string_view fallback = default_value ? default_value : "";
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.remove_suffix(1);
  return CopyText(fallback, buffer, size);
}

std::string GetPrivateProfileString(const char* section, const char* key,
                                    const char* default_value, const char* file) {
  std::vector<char> buf(4096);
  for (;;) {
    DWORD n = GetPrivateProfileString(section, key, default_value, buf.data(),
                                      static_cast<DWORD>(buf.size()), file);
    // A result at or above this limit may have been cut, so the buffer grows fourfold (4096, then
    // 16384) and the file is read again. At 1 << 30 bytes the loop ends with what it has.
    DWORD cut = section && key ? static_cast<DWORD>(buf.size()) - 1 : static_cast<DWORD>(buf.size()) - 2;
    if (n < cut || buf.size() >= (1u << 30)) return std::string(buf.data(), n);
    buf.resize(buf.size() * 4);
  }
}

UINT GetPrivateProfileInt(const char* section, const char* key, int32_t default_value,
                          const char* file) {
  // With "" as the default, a missing key and an empty value look alike and both give
  // default_value.
  std::string text = GetPrivateProfileString(section, key, "", file);
  std::string_view s = Trim(text);
  if (s.empty()) return static_cast<UINT>(default_value);
  size_t i = 0;
  bool negative = false;
  if (s[i] == '-' || s[i] == '+') negative = s[i++] == '-';
  unsigned base = 10;
  // A prefix needs a character after the zero: "0x1F" is 31, while "010" has no prefix letter and
  // stays decimal 10.
  if (i + 1 < s.size() && s[i] == '0') {
    char p = s[i + 1];
    base = p == 'x' || p == 'X' ? 16 : p == 'o' || p == 'O' ? 8 : p == 'b' || p == 'B' ? 2 : 10;
    if (base != 10) i += 2;
  }
  UINT value = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    // 99 is above every base, so any other character ends the number: "12abc" gives 12.
    unsigned digit = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                     : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                     : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                            : 99;
    if (digit >= base) break;
    value = value * base + digit;
  }
  // Unsigned negation wraps: "-1" gives 4294967295.
  return negative ? 0u - value : value;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
  if (!section || !file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string native = qor_platform::NativePath(qor_platform::ProfilePath(file));
  // Taken before Load and held until the file is replaced; otherwise two writers could start from
  // the same old text and the second would drop the first one's change.
  std::lock_guard<std::mutex> lock(g_write_mutex);
  std::vector<Line> lines = Load(native);
  size_t start = FindSection(lines, section);
  if (start == std::string::npos) {
    if (!key || !value) return true;  // nothing to delete
    // Without a line end on the last line, the new header would be glued to it, as in "a=1[new]".
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = "\r\n";
    lines.push_back({"[" + std::string(section) + "]", "\r\n"});
    lines.push_back({std::string(key) + "=" + value, "\r\n"});
  } else {
    size_t end = SectionEnd(lines, start);
    if (!key) {
      // Takes the header and all lines up to the next one, comments included.
      lines.erase(lines.begin() + static_cast<ptrdiff_t>(start), lines.begin() + static_cast<ptrdiff_t>(end));
    } else {
      std::string_view old;
      size_t at = FindKey(lines, start, end, key, &old);
      if (!value) {
        if (at == std::string::npos) return true;
        lines.erase(lines.begin() + static_cast<ptrdiff_t>(at));
      } else if (at != std::string::npos) {
        std::string_view name;
        // FindKey returns only the index, so the line is classified again for its name. That name
        // points into the text being replaced; the new string is complete before the assignment.
        Classify(lines[at].text, &name, &old);
        lines[at].text = std::string(name) + "=" + value;  // the key keeps its spelling
      } else {
        // After the section's last non-blank line.
        size_t after = end;
        while (after > start + 1 && Trim(lines[after - 1].text).empty()) --after;
        // The loop stops at start + 1, so in an empty section this is the header line. With a key
        // at 1 and blanks at 2 and 3, the new key goes in at 2, ahead of the blanks.
        if (lines[after - 1].end.empty()) lines[after - 1].end = "\r\n";
        lines.insert(lines.begin() + static_cast<ptrdiff_t>(after), {std::string(key) + "=" + value, "\r\n"});
      }
    }
  }
  std::string bytes;
  for (const Line& line : lines) bytes += line.text + line.end;
  struct stat st;
  // An existing file's permission bits are passed on to its replacement; a new file gets 0644.
  mode_t mode = ::stat(native.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  return qor_platform::ReplaceFileAtomically(native, bytes, mode);
}

}  // namespace win

namespace qor_platform {

// With the settings at "cfg/s.ini", "x.ini" becomes "cfg/x.ini". If the settings path has no
// separator, the name stays bare; an empty or null name gives "".
std::string ProfilePath(const char* file) {
  std::string name = file ? file : "";
  if (name.empty() || GbkFindFirstOf(name, "\\/") != std::string::npos) return name;
  std::string settings = SettingsPath();
  size_t cut = GbkFindLastOf(settings, "\\/");
  return (cut == std::string::npos ? std::string() : settings.substr(0, cut + 1)) + name;
}

}  // namespace qor_platform
