/*
 * Keeps a registry-like tree of keys and typed values in one text file and serves the Reg calls
 * from it. No tree stays in memory between calls: a read loads the whole file, looks one thing up
 * and drops the rest, while a change goes through Update, which locks, loads, edits, formats and
 * replaces the file. A handle stands only for a path and its access rights, so what it refers to
 * is looked up again at each use. Text is GBK in memory and UTF-8 in the file, and look-ups go by
 * folded names while the first spelling is what callers see.
 */
#include "platform/win/settings.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/bytes/little_endian.h"
#include "platform/file/atomic_write_internal.h"
#include "platform/file/file_error.h"
#include "platform/file/native_path.h"
#include "platform/file/read_whole_file.h"
#include "platform/text/code_page.h"
#include "platform/text/dbcs.h"
#include "platform/win/debug_output.h"

namespace win {
namespace {

// Load skips this only as the first line and does not insist on it, so a file without it is still
// read.
constexpr char kHeader[] = "QOR settings 1";

// Text kinds hold no terminating NUL here: RegSetValueEx cuts it off and RegQueryValueEx puts it
// back. An empty name means the key's default value.
struct Value {
  std::string name;  // GBK, as first spelt
  DWORD type = REG_NONE;
  std::string data;  // GBK text for the text kinds, else the bytes
};

// The map index is folded and cannot give the caller's spelling back, so the spelling is kept
// beside it. Map order is the order in which RegEnumValue counts.
struct Key {
  std::string path;                     // GBK, as first spelt: "HKEY_CURRENT_USER\a\b"
  std::map<std::string, Value> values;  // by folded name
};

using Store = std::map<std::string, Key>;  // by folded path

// Holds a path and not a pointer to a Key, because every Store dies with the call that loaded it.
struct OpenKey {
  std::string path;
  DWORD access;
};

std::mutex g_mutex;  // the handle table and this process's turns at the file
// The predefined roots are never entered here; Resolve answers for them without the table.
std::map<HKEY, OpenKey> g_handles;
HKEY g_next_handle = 0x1000;

// Every index into a Store or a value map must pass through this, or the same name in another case
// would become a second entry.
std::string Fold(std::string_view s) { return qor_platform::GbkToLower(s); }

// Null means an ordinary handle, to be looked up in g_handles.
const char* RootName(HKEY key) {
  switch (key) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    default: return nullptr;
  }
}

bool IsRootPath(std::string_view path) {
  // A path without a separator is a bare root. The search goes by GBK text because the second byte
  // of a GBK character can equal a backslash.
  return qor_platform::GbkFind(path, '\\') == std::string_view::npos;
}

// The path below `base` with its separators made single backslashes.
std::string Join(const std::string& base, const char* sub_key) {
  std::string out = base;
  // A null sub_key gives `base` itself, so callers can address the key of the handle.
  std::string_view rest = sub_key ? sub_key : "";
  while (!rest.empty()) {
    size_t cut = qor_platform::GbkFindFirstOf(rest, "\\/");
    std::string_view part = rest.substr(0, cut);
    // Empty parts are dropped: "HKEY_CURRENT_USER" with "a//b\" gives "HKEY_CURRENT_USER\a\b".
    if (!part.empty()) out += "\\" + std::string(part);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return out;
}

std::string NativeSettingsPath() { return qor_platform::NativePath(qor_platform::SettingsPath()); }

// Text in the file: quoted, with \\, \", \n, \r, \t and \xHH.
std::string Quote(std::string_view gbk) {
  // Converted before escaping: in UTF-8 a byte equal to a backslash or a quote is that character,
  // while in GBK it can be half of another one.
  std::string utf8 = qor_platform::GbkToUtf8(gbk), out = "\"";
  for (unsigned char c : utf8) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      // Line breaks have to be escaped, since Load splits the file into lines before it looks at
      // quotes.
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Gives -1 for a character that is not a hex digit, which the parsers use as their failure sign.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at *pos; false when it is not one.
bool Unquote(std::string_view s, size_t* pos, std::string* gbk) {
  // On failure *pos and *gbk stay as they were; on success *pos is just past the closing quote,
  // where the caller goes on.
  if (*pos >= s.size() || s[*pos] != '"') return false;
  std::string utf8;
  for (size_t i = *pos + 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      *pos = i + 1;
      *gbk = qor_platform::Utf8ToGbk(utf8);
      return true;
    }
    if (c != '\\') {
      utf8 += c;
      continue;
    }
    // A backslash as the last character has nothing to escape, so the text is refused.
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case 'n': utf8 += '\n'; break;
      case 'r': utf8 += '\r'; break;
      case 't': utf8 += '\t'; break;
      case 'x': {
        // Both digits must lie inside the text, and the second is read only when the first is
        // good. "\x1F" gives 1 << 4 | 15 = 31.
        int hi = i + 2 < s.size() ? HexDigit(s[i + 1]) : -1, lo = hi < 0 ? -1 : HexDigit(s[i + 2]);
        if (lo < 0) return false;
        utf8 += static_cast<char>(hi << 4 | lo);
        i += 2;
        break;
      }
      // Any other escaped character stands for itself, which covers the escaped backslash and
      // quote.
      default: utf8 += s[i]; break;
    }
  }
  return false;
}

std::string HexBytes(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char hex[4];
    snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
    if (i) out += ',';
    out += hex;
  }
  return out;
}

// Takes pairs of digits split by commas: "01,ff" gives two bytes, "0102" is refused at the missing
// comma. Empty input is a valid empty value, and a comma at the very end is accepted.
bool ParseHexBytes(std::string_view s, std::string* out) {
  out->clear();
  size_t i = 0;
  while (i < s.size()) {
    int hi = HexDigit(s[i]), lo = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi << 4 | lo));
    i += 2;
    if (i < s.size() && s[i++] != ',') return false;
  }
  return true;
}

// A DWORD or QWORD value holds its number as one little-endian word.
uint64_t Number(const Value& v) {
  qor_platform::ByteCursor c(v.data);
  uint32_t dword = 0;
  uint64_t qword = 0;
  // Data that cannot be read at the needed width counts as 0.
  if (v.type == REG_DWORD) return c.U32(&dword) ? dword : 0;
  return c.U64(&qword) ? qword : 0;
}

// The inverse of Number: 4 bytes for a DWORD, else 8, lowest byte first.
std::string Word(uint64_t number, bool dword) {
  std::string out(dword ? 4 : 8, '\0');
  if (dword)
    qor_platform::StoreLE32(out.data(), static_cast<uint32_t>(number));
  else
    qor_platform::StoreLE64(out.data(), number);
  return out;
}

// Writes what ParseValue reads back, so a new form must be added to both.
std::string FormatValue(const Value& v) {
  // The longest number is "qword:" with 16 digits, 22 characters and the NUL.
  char num[24];
  switch (v.type) {
    case REG_SZ: return Quote(v.data);
    case REG_EXPAND_SZ: return "expand:" + Quote(v.data);
    case REG_DWORD:
      snprintf(num, sizeof num, "dword:%08llx", static_cast<unsigned long long>(Number(v)));
      return num;
    case REG_QWORD:
      snprintf(num, sizeof num, "qword:%016llx", static_cast<unsigned long long>(Number(v)));
      return num;
    case REG_BINARY: return "hex:" + HexBytes(v.data);
    // Other types keep their number in decimal, so they survive a load and save: type 7 with bytes
    // 61 00 becomes "hex(7):61,00".
    default: return "hex(" + std::to_string(v.type) + "):" + HexBytes(v.data);
  }
}

bool ParseValue(std::string_view s, Value* v) {
  size_t pos = 0;
  if (s.substr(0, 7) == "expand:") {
    pos = 7;
    v->type = REG_EXPAND_SZ;
    // The text must end at the closing quote; anything after it makes the line invalid.
    return Unquote(s, &pos, &v->data) && pos == s.size();
  }
  if (!s.empty() && s[0] == '"') {
    v->type = REG_SZ;
    return Unquote(s, &pos, &v->data) && pos == s.size();
  }
  bool dword = s.substr(0, 6) == "dword:", qword = s.substr(0, 6) == "qword:";
  if (dword || qword) {
    std::string digits(s.substr(6));
    // The length limit keeps the number within its type, so strtoull cannot overflow.
    if (digits.empty() || digits.size() > (dword ? 8u : 16u)) return false;
    // Checked by hand because strtoull would also take a sign, leading blanks or "0x".
    for (char c : digits)
      if (HexDigit(c) < 0) return false;
    v->type = dword ? REG_DWORD : REG_QWORD;
    // "dword:00000280" becomes 640, stored as the bytes 80 02 00 00.
    v->data = Word(std::strtoull(digits.c_str(), nullptr, 16), dword);
    return true;
  }
  if (s.substr(0, 4) == "hex:") {
    v->type = REG_BINARY;
    return ParseHexBytes(s.substr(4), &v->data);
  }
  if (s.substr(0, 4) == "hex(") {
    size_t close = s.find("):");
    // A `close` of 4 means empty parentheses, with no type number between them.
    if (close == std::string_view::npos || close == 4) return false;
    std::string type(s.substr(4, close - 4));
    for (char c : type)
      if (c < '0' || c > '9') return false;
    v->type = static_cast<DWORD>(std::strtoul(type.c_str(), nullptr, 10));
    return ParseHexBytes(s.substr(close + 2), &v->data);
  }
  return false;
}

Key& AddKey(Store& store, const std::string& path) {
  Key& key = store[Fold(path)];
  // Only a new entry has an empty path, so an existing key keeps its first spelling.
  if (key.path.empty()) key.path = path;
  return key;
}

// Loads the file; a missing file is an empty store. A file that is there but
// cannot be read also reads as empty, and *error (when given) receives why, so
// that a change never replaces settings it could not read. Lines that do not
// parse are reported to the debug output and left out.
Store Load(DWORD* error = nullptr) {
  Store store;
  std::string bytes, native = NativeSettingsPath();
  if (error) *error = ERROR_SUCCESS;
  if (!qor_platform::ReadWholeNativeFile(native, &bytes, qor_platform::kAnyFileSize)) {
    DWORD why = GetLastError();
    // A file or folder that does not exist yet is the normal first run and not an error, so Update
    // may go on and create it.
    if (error && why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND) *error = why;
    return store;
  }
  // Points into the map; this stays valid while keys are added, because std::map does not move its
  // elements.
  Key* current = nullptr;
  size_t pos = 0, number = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    // The last line may lack its newline; it then runs to the end of the bytes.
    std::string_view line(bytes.data() + pos, (nl == std::string::npos ? bytes.size() : nl) - pos);
    pos = nl == std::string::npos ? bytes.size() : nl + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || (number == 1 && line == kHeader)) continue;
    bool ok = false;
    // One character cannot be both brackets, so the line has at least two and the subtraction
    // below cannot wrap.
    if (line.front() == '[' && line.back() == ']') {
      std::string path = qor_platform::Utf8ToGbk(line.substr(1, line.size() - 2));
      if (!path.empty()) {
        current = &AddKey(store, path);
        ok = true;
      }
    } else if (current) {
      Value v;
      size_t at = 0;
      // "@" names the default value, so v.name stays empty, as Format writes it.
      if (line.front() == '@') {
        at = 1;
      } else if (!Unquote(line, &at, &v.name)) {
        at = std::string_view::npos;
      }
      // `at` is just past the name here, and npos when no name could be read.
      if (at != std::string_view::npos && at < line.size() && line[at] == '=' &&
          ParseValue(line.substr(at + 1), &v)) {
        // When a name occurs twice under a key, the later line wins, spelling included.
        current->values[Fold(v.name)] = v;
        ok = true;
      }
    }
    if (!ok)
      OutputDebugString("settings: line " + std::to_string(number) + " of " +
                        qor_platform::SystemPath(native) + " is not understood and is ignored\n");
  }
  return store;
}

// Keys and values come out in folded order, so the same store gives the same text whatever order
// it was built in.
std::string Format(const Store& store) {
  std::string out = std::string(kHeader) + "\n";
  for (const auto& [folded, key] : store) {
    out += "\n[" + qor_platform::GbkToUtf8(key.path) + "]\n";
    for (const auto& [name, v] : key.values)
      out += (v.name.empty() ? std::string("@") : Quote(v.name)) + "=" + FormatValue(v) + "\n";
  }
  return out;
}

bool MakeFolders(const std::string& native_file) {
  // Starts at 1 so that a leading slash does not yield an empty folder name. The part after the
  // last slash is the file and is not created.
  for (size_t slash = native_file.find('/', 1); slash != std::string::npos;
       slash = native_file.find('/', slash + 1)) {
    std::string folder = native_file.substr(0, slash);
    // A folder that already exists is fine. On other failures errno is left for Update to
    // translate.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Left-over new files of writers that were killed before their rename. Only
// the holder of the lock writes them, so none of them is being written now.
void RemoveStaleTemporaries(const std::string& native) {
  size_t slash = native.rfind('/');
  std::string folder = slash == std::string::npos ? "." : native.substr(0, slash);
  // For "settings.reg" this matches names starting with "settings.reg.~", which leaves
  // "settings.reg.lock" alone.
  std::string prefix = native.substr(slash == std::string::npos ? 0 : slash + 1) + ".~";
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d))
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
      ::unlink((folder + "/" + e->d_name).c_str());
  closedir(d);
}

// A change: the file is locked against other processes, loaded, changed by
// `change` (which returns the result, ERROR_SUCCESS to save) and replaced.
template <typename Change>
LONG Update(Change change) {
  std::string native = NativeSettingsPath();
  if (!MakeFolders(native)) return static_cast<LONG>(ErrorFromErrno(errno, native.c_str()));
  // The lock is a file of its own because the settings file gets replaced: a lock on the old file
  // would not hold off a process that opens the new one.
  std::string lock_name = native + ".lock";
  // Each call opens the file afresh, and flock belongs to the open file, so threads of this
  // process exclude each other as well.
  int lock = ::open(lock_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return static_cast<LONG>(ErrorFromErrno(errno, lock_name.c_str()));
  int locked;
  // A signal can interrupt the wait; that is no failure, so it is tried again.
  while ((locked = flock(lock, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    // Translated before close, which may overwrite errno.
    LONG why = static_cast<LONG>(ErrorFromErrno(errno, lock_name.c_str()));
    ::close(lock);
    return why;
  }
  RemoveStaleTemporaries(native);
  DWORD unreadable = ERROR_SUCCESS;
  // Loaded after the lock is held, so changes saved by others while waiting are kept.
  Store store = Load(&unreadable);
  // `change` does not run at all when the file could not be read.
  LONG result = unreadable != ERROR_SUCCESS ? static_cast<LONG>(unreadable) : change(store);
  // Any other result from `change` leaves the file as it was, so edits made to `store` before a
  // failure are lost with it.
  if (result == static_cast<LONG>(ERROR_SUCCESS) &&
      !qor_platform::ReplaceFileAtomically(native, Format(store), 0600))
    result = static_cast<LONG>(GetLastError());
  ::close(lock);  // releases the lock
  return result;
}

// The open key of a handle (roots included); false for an unknown handle.
bool Resolve(HKEY key, OpenKey* out) {
  if (const char* root = RootName(key)) {
    *out = {root, KEY_ALL_ACCESS};
    return true;
  }
  // The entry is copied out under the lock, so another thread may close the handle while the
  // caller works with its copy.
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_handles.find(key);
  if (it == g_handles.end()) return false;
  *out = it->second;
  return true;
}

HKEY NewHandle(const std::string& path, DWORD access) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Numbers count upwards and are not handed out again on close, so a stale handle does not name a
  // newer key.
  HKEY h = g_next_handle++;
  g_handles[h] = {path, access};
  return h;
}

// Looks the handle's key up for an operation needing `access`.
LONG Use(HKEY key, DWORD access, OpenKey* open) {
  if (!Resolve(key, open)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  // Every requested bit must have been granted. With `access` 0 only the handle itself is checked.
  if ((open->access & access) != access) return static_cast<LONG>(ERROR_ACCESS_DENIED);
  return static_cast<LONG>(ERROR_SUCCESS);
}

const Key* Find(const Store& store, const std::string& path) {
  auto it = store.find(Fold(path));
  return it == store.end() ? nullptr : &it->second;
}

bool HasChildren(const Store& store, const std::string& path) {
  // The trailing backslash keeps "...\ab" from counting as a child of "...\a".
  std::string prefix = Fold(path) + "\\";
  // Children do not always follow their parent directly, as "...\a-b" sorts between "...\a" and
  // "...\a\b". Starting at the prefix skips those, and any child is then the first hit.
  auto it = store.lower_bound(prefix);
  return it != store.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

LONG RegOpenKeyEx(HKEY key, const char* sub_key, DWORD, DWORD access, HKEY* result) {
  if (!result) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  *result = 0;
  OpenKey parent;
  // Only the handle must be known; no particular right on the parent is asked for.
  if (!Resolve(key, &parent)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  std::string path = Join(parent.path, sub_key);
  // A root can be opened even when the file has no entry for it.
  if (!IsRootPath(path)) {
    Store store = Load();
    const Key* found = Find(store, path);
    if (!found) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    // The handle takes the stored spelling, not the one the caller used.
    path = found->path;
  }
  *result = NewHandle(path, access);
  return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegCreateKeyEx(HKEY key, const char* sub_key, DWORD access, HKEY* result, DWORD* disposition) {
  if (!result) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  *result = 0;
  OpenKey parent;
  if (LONG r = Use(key, 0, &parent)) return r;
  std::string path = Join(parent.path, sub_key);
  bool created = false;
  LONG r = static_cast<LONG>(ERROR_SUCCESS);
  if (!IsRootPath(path)) {
    // Checked before looking, so the right is needed even when the key already exists.
    if (!(parent.access & KEY_CREATE_SUB_KEY)) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    // A first look without the lock: opening a key that exists then rewrites nothing.
    Store current = Load();
    if (const Key* found = Find(current, path)) {
      path = found->path;
    } else {
      r = Update([&](Store& store) {
        // Every key on the way exists, as the registry has it.
        for (size_t cut = qor_platform::GbkFind(path, '\\'); cut != std::string::npos;
             cut = qor_platform::GbkFind(path, '\\', cut + 1))
          if (!Find(store, path.substr(0, cut)) && !IsRootPath(path.substr(0, cut)))
            AddKey(store, path.substr(0, cut));
        // Asked again under the lock and before AddKey, since another process may have created the
        // key after the first look.
        created = !Find(store, path);
        path = AddKey(store, path).path;
        return static_cast<LONG>(ERROR_SUCCESS);
      });
    }
  }
  if (r != static_cast<LONG>(ERROR_SUCCESS)) return r;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(path, access);
  return r;
}

LONG RegCloseKey(HKEY key) {
  // Roots have no table entry, so closing one succeeds and changes nothing.
  if (RootName(key)) return static_cast<LONG>(ERROR_SUCCESS);
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_handles.erase(key) ? static_cast<LONG>(ERROR_SUCCESS) : static_cast<LONG>(ERROR_INVALID_HANDLE);
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD* type, void* data, DWORD* size) {
  OpenKey open;
  if (LONG r = Use(key, KEY_QUERY_VALUE, &open)) return r;
  if (data && !size) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  Store store = Load();
  const Key* k = Find(store, open.path);
  // The key may have been deleted while the handle was open. A root merely has no entry until a
  // value is written to it.
  if (!k) return static_cast<LONG>(IsRootPath(open.path) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED);
  auto it = k->values.find(Fold(name ? name : ""));
  if (it == k->values.end()) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  const Value& v = it->second;
  std::string bytes = v.data;
  // The reported size counts this NUL: "abc" needs 4 bytes.
  if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) bytes.push_back('\0');
  if (type) *type = v.type;
  DWORD needed = static_cast<DWORD>(bytes.size());
  if (!size) return static_cast<LONG>(ERROR_SUCCESS);
  // *size carries the room in and the needed size out, so it is read before it is overwritten.
  // With room 3 for "abc" the caller gets ERROR_MORE_DATA and 4, and nothing is copied.
  DWORD room = *size;
  *size = needed;
  // Without a buffer this is a query for the size alone.
  if (!data) return static_cast<LONG>(ERROR_SUCCESS);
  if (room < needed) return ERROR_MORE_DATA;
  std::memcpy(data, bytes.data(), bytes.size());
  return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
  OpenKey open;
  if (LONG r = Use(key, KEY_SET_VALUE, &open)) return r;
  if (!data && size) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  std::string bytes(static_cast<const char*>(data), data ? size : 0);
  // Text ends at its first NUL, or at `size` when there is none: "abc" passed with size 4 is
  // stored as 3 bytes.
  if (type == REG_SZ || type == REG_EXPAND_SZ) bytes = bytes.substr(0, bytes.find('\0'));
  // Number() relies on these widths. The check comes before Update, so a bad call never touches
  // the file.
  if ((type == REG_DWORD && size != 4) || (type == REG_QWORD && size != 8))
    return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  return Update([&](Store& store) {
    auto it = store.find(Fold(open.path));
    if (it == store.end()) {
      // A deleted key is not brought back by writing through an old handle; only roots get their
      // entry on demand.
      if (!IsRootPath(open.path)) return static_cast<LONG>(ERROR_KEY_DELETED);
      it = store.find(Fold(AddKey(store, open.path).path));
    }
    Value& v = it->second.values[Fold(name ? name : "")];
    // An existing value keeps its first spelling, while its type and data are replaced.
    if (v.name.empty() && name) v.name = name;
    v.type = type;
    v.data = bytes;
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

LONG RegDeleteValue(HKEY key, const char* name) {
  OpenKey open;
  if (LONG r = Use(key, KEY_SET_VALUE, &open)) return r;
  return Update([&](Store& store) {
    auto it = store.find(Fold(open.path));
    if (it == store.end()) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    // A missing value returns an error, which also saves Update from rewriting an unchanged file.
    return it->second.values.erase(Fold(name ? name : "")) ? static_cast<LONG>(ERROR_SUCCESS)
                                                           : static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  });
}

LONG RegDeleteKey(HKEY key, const char* sub_key) {
  OpenKey open;
  if (LONG r = Use(key, 0, &open)) return r;
  // With a null or empty sub_key the handle's own key is the one deleted.
  std::string path = Join(open.path, sub_key);
  if (IsRootPath(path)) return static_cast<LONG>(ERROR_ACCESS_DENIED);
  return Update([&](Store& store) {
    if (!Find(store, path)) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    // Only a key without sub-keys can go, so no child is left without its parent; callers must
    // delete from the bottom up.
    if (HasChildren(store, path)) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    store.erase(Fold(path));
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

// The index counts direct sub-keys in folded order in a freshly loaded store, so adding or
// deleting keys between calls shifts it.
LONG RegEnumKey(HKEY key, DWORD index, std::string* name) {
  OpenKey open;
  if (LONG r = Use(key, KEY_ENUMERATE_SUB_KEYS, &open)) return r;
  Store store = Load();
  std::string prefix = Fold(open.path) + "\\";
  DWORD seen = 0;
  for (auto it = store.lower_bound(prefix); it != store.end(); ++it) {
    // All paths with the prefix lie together, so the first one without it ends the search.
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    std::string rest = it->second.path.substr(prefix.size());
    if (qor_platform::GbkFind(rest, '\\') != std::string::npos) continue;  // deeper down
    // Only direct children advance the count: with "a", "a\x" and "b" below the key, index 1 gives
    // "b".
    if (seen++ == index) {
      *name = rest;
      return static_cast<LONG>(ERROR_SUCCESS);
    }
  }
  return ERROR_NO_MORE_ITEMS;
}

LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type) {
  OpenKey open;
  if (LONG r = Use(key, KEY_QUERY_VALUE, &open)) return r;
  Store store = Load();
  const Key* k = Find(store, open.path);
  // The bound must hold before the advance below, which does not check it. A key that is gone
  // reads like one without values.
  if (!k || index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
  auto it = k->values.begin();
  std::advance(it, index);
  *name = it->second.name;
  if (type) *type = it->second.type;
  return static_cast<LONG>(ERROR_SUCCESS);
}

}  // namespace win

namespace qor_platform {

std::string SettingsPath() {
  // An empty variable counts as unset, here and below. The environment is read on each call, so a
  // change to it moves the next load or save to the other file.
  if (const char* file = getenv("QOR_SETTINGS_FILE"); file && *file) return Utf8ToGbk(file);
  std::string base;
  if (const char* xdg = getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = getenv("HOME");
    // Without a usable HOME the settings land in /tmp/.config/qor/settings.reg.
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return Utf8ToGbk(base + "/qor/settings.reg");
}

}  // namespace qor_platform
