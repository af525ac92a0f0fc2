/*
 * Packs disk files into ZIP archives, unpacks archives from disk or memory, and wraps zlib's
 * one-call compression. Packing runs through ZipList, which opens the archive, has AddFile stream
 * the files in one by one, stops at the first failure and closes the archive either way. Both
 * UnZipFile overloads give a minizip handle to Extract, which closes it; the memory one supplies
 * callbacks over a MemoryFile instead of a path. Extract walks the entries twice, first to check
 * the names and then to write, and pairs the two passes by position.
 */
#include "base/storage/zip_helper.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstring>
#include <ctime>
#include <memory>

#include "base/fs/file_helper.h"
#include "platform/file/file.h"
#include "platform/file/file_error.h"
#include "platform/file/file_ops.h"
#include "platform/file/native_path.h"
#include "platform/text/code_page.h"
#include "platform/text/dbcs.h"

namespace qor_base {

namespace {

constexpr size_t kChunk = 65535;
// Bit 11 of an entry's flags marks its name as UTF-8. AddFile sets no such flag, so the names it
// stores are read back as GBK.
constexpr unsigned long kUtf8NameFlag = 1u << 11;

// The entry name of a file: its path without drive or leading separators,
// with "/" between folders (a "\" trail byte of a GBK character stays).
std::string EntryName(const std::string& path, bool with_folders) {
  // With folders, "C:\data\a.txt" becomes "C:/data/a.txt", then "/data/a.txt", then "data/a.txt";
  // without them it is "a.txt".
  std::string name;
  for (size_t i = 0; i < path.size();) {
    size_t n = qor_platform::GbkCharSize(path, i);
    if (n == 1 && qor_platform::IsPathSeparator(path[i]))
      name += '/';
    else name.append(path, i, n);
    i += n;
  }
  // A path ending in a separator gives an empty name here, which AddFile refuses.
  if (!with_folders) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
  }
  // The drive goes before the leading separators, because removing "C:" is what exposes the "/"
  // after it.
  if (name.size() >= 2 && name[1] == ':' && static_cast<unsigned char>(name[0]) < 0x80) name.erase(0, 2);
  size_t start = name.find_first_not_of('/');
  return start == std::string::npos ? std::string() : name.substr(start);
}

// The last-write time and permission bits of the file (a system name) as
// the entry records them; nothing when the file cannot be examined.
void DosTime(const std::string& path, zip_fileinfo* info) {
  // Zeroing comes first so that an early return leaves a defined record; it also leaves dosDate 0,
  // which makes minizip use tmz_date.
  std::memset(info, 0, sizeof *info);
  win::FileInfo file;
  uint32_t permissions = 0;
  if (!win::GetFileAttributesEx(path, &file) || !qor_platform::GetFilePermissions(path, &permissions))
    return;
  time_t written = static_cast<time_t>(qor_platform::UnixFromFileTime(file.write));
  struct tm t;
  localtime_r(&written, &t);
  info->tmz_date.tm_sec = t.tm_sec;
  info->tmz_date.tm_min = t.tm_min;
  info->tmz_date.tm_hour = t.tm_hour;
  info->tmz_date.tm_mday = t.tm_mday;
  info->tmz_date.tm_mon = t.tm_mon;
  // struct tm counts years from 1900, so 124 is stored as 2024; the month is 0 to 11 on both sides
  // and needs no shift.
  info->tmz_date.tm_year = t.tm_year + 1900;
  // Unix permissions sit in the upper 16 bits of the external attributes: 0644 becomes 0x01A40000.
  info->external_fa = static_cast<uLong>(permissions & 0777) << 16;
}

// Streams one file into the open archive as a deflated entry. Once the entry is open, a failed
// read or write still reaches the code that closes it, so the archive can be finished.
bool AddFile(zipFile zip, const std::string& path, bool with_folders) {
  std::string name = EntryName(path, with_folders);
  if (name.empty()) return false;
  win::File in;
  if (!in.Open(path, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, win::OPEN_EXISTING))
    return false;
  uint64_t size = 0;
  // Zip64 has to be chosen before the entry's header is written. 0xffffffff is itself the Zip64
  // marker in a 32-bit size field, so a file of exactly that size already counts as large.
  bool large = in.GetSize(&size) && size >= 0xffffffffULL;
  zip_fileinfo info;
  DosTime(path, &info);
  if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION, large ? 1 : 0) != ZIP_OK) {
    return false;
  }
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  bool ok = true;
  for (;;) {
    win::DWORD n = 0;
    if (!in.Read(buffer.get(), kChunk, &n)) {
      ok = false;
      break;
    }
    // A successful read of no bytes is the end of the file; an empty file becomes an entry without
    // data.
    if (n == 0) break;
    if (zipWriteInFileInZip(zip, buffer.get(), static_cast<unsigned>(n)) != ZIP_OK) {
      ok = false;
      break;
    }
  }
  in.Close();
  if (zipCloseFileInZip(zip) != ZIP_OK) ok = false;
  return ok;
}

bool ZipList(const char* archive, const std::vector<std::string>& files, bool create, bool with_folders) {
  if (!archive || !*archive) return false;
  // Creating is the default even without `create`: appending needs an existing archive that is not
  // a folder.
  int mode = APPEND_STATUS_CREATE;
  win::DWORD attributes = win::GetFileAttributes(archive);
  if (!create && attributes != win::INVALID_FILE_ATTRIBUTES &&
      !(attributes & win::FILE_ATTRIBUTE_DIRECTORY))
    mode = APPEND_STATUS_ADDINZIP;
  // minizip opens the archive itself, by its Linux path.
  zipFile zip = zipOpen64(qor_platform::NativePath(archive).c_str(), mode);
  if (!zip) return false;
  bool ok = true;
  for (const std::string& file : files) {
    if (!AddFile(zip, file, with_folders)) {
      ok = false;
      break;
    }
  }
  // Closing writes the central directory, so it must happen after a failed file too. When
  // appending, new entries overwrite the old directory, and without this step the earlier entries
  // could not be found either.
  if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
  return ok;
}

// ---- reading an archive from memory ----

struct MemoryFile {
  const unsigned char* data;
  uint64_t size;
  // Never beyond size: MemRead clamps and MemSeek refuses, so size - pos cannot wrap.
  uint64_t pos;
};

// The opaque pointer is the MemoryFile itself and serves as the stream handle; the name and mode
// are ignored.
voidpf MemOpen(voidpf opaque, const void*, int) { return opaque; }

uLong MemRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* f = static_cast<MemoryFile*>(stream);
  uint64_t left = f->size - f->pos;
  // Near the end the count is cut short: with size 100 and pos 90, a request for 65535 bytes
  // yields 10.
  uLong n = left < size ? static_cast<uLong>(left) : size;
  std::memcpy(buf, f->data + f->pos, n);
  f->pos += n;
  return n;
}

uLong MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T MemTell(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->pos; }

long MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* f = static_cast<MemoryFile*>(stream);
  uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR ? f->pos : origin == ZLIB_FILEFUNC_SEEK_END ? f->size : 0;
  // The sum is unsigned, so a move to before the start wraps to a huge value and is refused below;
  // a target equal to size is allowed.
  uint64_t target = base + offset;
  if (target > f->size) return -1;
  f->pos = target;
  return 0;
}

// Nothing to release: the bytes are the caller's and the MemoryFile is a local of UnZipFile.
int MemClose(voidpf, voidpf) { return 0; }
int MemError(voidpf, voidpf) { return 0; }

// ---- extraction ----

// The entry's name as a relative system name with "/" between folders, or
// empty when it would leave the target folder, or when the system's code page
// cannot hold it (it would be written under another name, perhaps that of
// another entry).
std::string SafeRelativeName(const std::string& raw, bool utf8) {
  // Working in UTF-8 makes the byte scans below sound: a "\" byte can be the second half of a GBK
  // character, but never part of a longer UTF-8 one.
  std::string name = utf8 ? raw : qor_platform::GbkToUtf8(raw);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  if (name.empty() || name[0] == '/' || name.find(':') != std::string::npos) return std::string();
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    // Whole components are compared, so "a/../b" is refused while "a..b" passes.
    if (name.compare(start, end - start, "..") == 0) return std::string();
    start = end + 1;
  }
  std::string system = qor_platform::Utf8ToGbk(name);
  if (qor_platform::GbkToUtf8(system) != name) return std::string();
  return system;
}

// Makes the folders on the way to a file (a system name).
bool MakeParents(const std::string& file) {
  // The search starts after the first character, so the root of "/tmp/out/a.txt" is not taken for
  // a folder to make; "/tmp" and then "/tmp/out" are, outermost first.
  size_t after_first = file.empty() ? 0 : qor_platform::GbkCharSize(file, 0);
  for (size_t p = qor_platform::GbkFindFirstOf(file, "\\/", after_first); p != std::string::npos;
       p = qor_platform::GbkFindFirstOf(file, "\\/", p + 1)) {
    if (!win::CreateDirectory(file.substr(0, p)) && win::GetLastError() != win::ERROR_ALREADY_EXISTS)
      return false;
  }
  return true;
}

// Any one write bit (owner, group or other) is enough. A file with mode 0444 does not count, so
// Extract does not skip its entry.
bool ExistingWritableFile(const std::string& path) {
  win::DWORD attributes = win::GetFileAttributes(path);
  uint32_t permissions = 0;
  return attributes != win::INVALID_FILE_ATTRIBUTES && !(attributes & win::FILE_ATTRIBUTE_DIRECTORY) &&
         qor_platform::GetFilePermissions(path, &permissions) && (permissions & 0222) != 0;
}

bool ExtractCurrent(unzFile unz, const std::string& path) {
  if (!MakeParents(path)) return false;
  if (unzOpenCurrentFile(unz) != UNZ_OK) return false;
  win::File out;
  bool ok = out.Open(path, win::GENERIC_WRITE, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                     win::CREATE_ALWAYS);
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  int n = 0;
  // A positive n is data, 0 the end of the entry and a negative n an error, which is checked after
  // the loop. If the file did not open, the loop is not entered and n stays 0.
  while (ok && (n = unzReadCurrentFile(unz, buffer.get(), kChunk)) > 0) {
    win::DWORD written = 0;
    if (!out.Write(buffer.get(), static_cast<win::DWORD>(n), &written)) ok = false;
  }
  if (n < 0) ok = false;
  out.Close();
  if (unzCloseCurrentFile(unz) != UNZ_OK) ok = false;  // also a CRC mismatch
  return ok;
}

// One record per directory entry, including unreadable ones, so that an index here matches the
// archive's order. `folder` also marks the entries to pass over.
struct Entry {
  std::string relative;
  bool folder;
};

// Takes over the handle and closes it on every path; a null one means the archive did not open.
bool Extract(unzFile unz, const char* test, const char* target, bool overwrite) {
  if (!unz) return false;
  unz_global_info64 global;
  if (unzGetGlobalInfo64(unz, &global) != UNZ_OK) {
    unzClose(unz);
    return false;
  }
  // Every name is checked before anything is written.
  std::vector<Entry> entries;
  std::string name(size_t{0xffff} + 1, '\0');
  bool ok = true;
  for (uint64_t i = 0; i < global.number_entry && ok; ++i) {
    if (i > 0 && unzGoToNextFile(unz) != UNZ_OK) {
      ok = false;
      break;
    }
    unz_file_info64 info;
    // Room for the longest name a header can hold and its NUL: a name cut to
    // the buffer would come back unterminated.
    if (unzGetCurrentFileInfo64(unz, &info, &name[0], name.size(), nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename >= name.size()) {
      entries.push_back({std::string(), true});  // unreadable header: skipped
      continue;
    }
    std::string raw(name.c_str());
    bool folder = !raw.empty() && (raw.back() == '/' || raw.back() == '\\');
    std::string relative = SafeRelativeName(raw, (info.flag & kUtf8NameFlag) != 0);
    // A single refused name stops the whole extraction, since the writing pass runs only while ok
    // holds.
    if (relative.empty()) ok = false;
    entries.push_back({relative, folder});
  }
  std::string test_folder = test ? test : "";
  std::string target_folder = target ? target : "";
  // With an empty target, the "/" joined in below would make paths from the root.
  if (target_folder.empty()) ok = false;
  if (ok && unzGoToFirstFile(unz) != UNZ_OK) ok = false;
  for (size_t i = 0; ok && i < entries.size(); ++i) {
    // The cursor moves before any skip below, which keeps it on the entry that entries[i]
    // describes.
    if (i > 0 && unzGoToNextFile(unz) != UNZ_OK) {
      ok = false;
      break;
    }
    const Entry& e = entries[i];
    // Folder entries create nothing themselves; folders appear as parents of extracted files.
    if (e.folder) continue;
    // The check looks under `test` but the write goes under `target`, so a file present in the
    // first is skipped even if the second lacks it.
    if (!overwrite && ExistingWritableFile(test_folder + "/" + e.relative)) continue;
    ok = ExtractCurrent(unz, target_folder + "/" + e.relative);
  }
  unzClose(unz);
  return ok;
}

}  // namespace

bool ZipHelper::ZipFile(const char* archive, const char* file) {
  if (!file) return false;
  return ZipList(archive, {file}, true, false);
}

// An empty list still opens and closes the archive, and succeeds if both steps do.
bool ZipHelper::ZipFiles(const char* archive, std::vector<std::string>& files, bool create) {
  return ZipList(archive, files, create, true);
}

bool ZipHelper::UnZipFile(const char* archive, const char* test, const char* target, bool overwrite) {
  if (!archive) return false;
  return Extract(unzOpen64(qor_platform::NativePath(archive).c_str()), test, target, overwrite);
}

bool ZipHelper::UnZipFile(unsigned char* data, int size, const char* test, const char* target,
                          bool overwrite) {
  // Refusing sizes below 1 also keeps a negative int from turning into a huge unsigned length.
  if (!data || size <= 0) return false;
  MemoryFile file{data, static_cast<uint64_t>(size), 0};
  zlib_filefunc64_def funcs;
  funcs.zopen64_file = [](voidpf opaque, const void* name, int mode) { return MemOpen(opaque, name, mode); };
  funcs.zread_file = MemRead;
  funcs.zwrite_file = MemWrite;
  funcs.ztell64_file = MemTell;
  funcs.zseek64_file = MemSeek;
  funcs.zclose_file = MemClose;
  funcs.zerror_file = MemError;
  funcs.opaque = &file;
  return Extract(unzOpen2_64("memory", &funcs), test, target, overwrite);
}

int ZipHelper::ZlibCompress(unsigned char* dest, unsigned long* dest_len, const unsigned char* source,
                            unsigned long source_len) {
  return compress(dest, dest_len, source, source_len);
}

// The stream does not carry its original length, so the caller must know it to size dest; the file
// overload below reports it as source_len.
int ZipHelper::ZlibUncompress(unsigned char* dest, unsigned long* dest_len, const unsigned char* source,
                              unsigned long source_len) {
  return uncompress(dest, dest_len, source, source_len);
}

unsigned char* ZipHelper::ZlibCompress(const char* file, int& compressed_len, int& source_len) {
  uint64_t size = 0;
  if (!file || !FileHelper::GetAFileSize(file, size) || size == 0) return nullptr;
  uint32_t size32 = static_cast<uint32_t>(size);
  std::unique_ptr<unsigned char[]> data(new unsigned char[size32]);
  size_t read = FileHelper::ReadFileToBytes(file, data.get(), size32);
  unsigned long out_len = size32 + 16;
  std::unique_ptr<unsigned char[]> out(new unsigned char[out_len]);
  if (compress(out.get(), &out_len, data.get(), read) != Z_OK) return nullptr;
  // The lengths are set only on success. The caller owns the returned buffer and frees it with
  // delete[].
  compressed_len = static_cast<int>(out_len);
  source_len = static_cast<int>(read);
  return out.release();
}

}  // namespace qor_base
