/*
 * Appends log text to files, with one registered appender per full path, so loggers naming the
 * same file share it. CreateAppender looks the path up under the registry mutex and either hands
 * out the appender found or opens a new one. The Append calls turn GBK or UTF-16 text into the
 * encoding found from the file's first bytes, then meet in Write, which holds the appender's own
 * lock while it rolls the file over and appends. Close undoes this in a fixed order: file,
 * registry entry, lock.
 */
#include "base/log/appender.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "base/fs/file_helper.h"
#include "base/fs/native_file_internal.h"
#include "base/fs/path.h"
#include "base/log/delivery_lock_internal.h"
#include "base/log/log_file_internal.h"
#include "platform/text/code_page.h"
#include "platform/text/dbcs.h"

namespace qor_base {

namespace {

// Every file appender by the full path it writes: one file, one appender.
class Registry {
 public:
  static Registry& Get() {
    // Never destroyed: appenders held by static loggers still leave it at exit.
    static Registry* registry = new Registry;
    return *registry;
  }
  std::mutex& Lock() { return mutex_; }
  // Find, Add and Remove do not take the mutex themselves; the caller holds Lock() across them, so
  // that a lookup and the Add after it are one step.
  FileAppender* Find(const std::string& path) {
    auto it = map_.find(path);
    return it == map_.end() ? nullptr : it->second;
  }
  void Add(const std::string& path, FileAppender* a) { map_[path] = a; }
  void Remove(const std::string& path, FileAppender* a) {
    auto it = map_.find(path);
    // The entry goes only while it still maps to this appender, so a late call cannot drop another
    // one registered under the same path.
    if (it != map_.end() && it->second == a) map_.erase(it);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, FileAppender*> map_;
};

// Two bytes per unit and no byte order mark: 0x4E2D becomes 2D 4E in little endian and 4E 2D in
// big endian.
std::string Utf16Bytes(const std::u16string& text, bool big_endian) {
  std::string out(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char lo = text[i] & 0xFF, hi = text[i] >> 8;
    out[2 * i] = static_cast<char>(big_endian ? hi : lo);
    out[2 * i + 1] = static_cast<char>(big_endian ? lo : hi);
  }
  return out;
}

// Folder, base name and extension of a full path.
void SplitPath(const std::string& full, std::string& folder, std::string& base, std::string& ext) {
  // The second byte of a GBK character can equal a backslash, so the search has to know character
  // bounds. A dot is never such a byte, and a plain rfind does for it below.
  size_t sep = qor_platform::GbkFindLastOf(full, "\\/");
  folder = sep == std::string::npos ? std::string() : full.substr(0, sep + 1);
  std::string name = sep == std::string::npos ? full : full.substr(sep + 1);
  size_t dot = name.rfind('.');
  base = dot == std::string::npos ? name : name.substr(0, dot);
  ext = dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

// Returns an appender with one count held for the caller, which Category::AttachAppender drops, or
// nullptr. An appender already open on the path keeps its own name, level and limit; those passed
// here are then not applied.
Appender* FileAppender::CreateAppender(const char* name, int level, bool above, const char* path,
                                       uint64_t limit) {
  if (!path || !*path) return nullptr;
  std::string full = path;
  if (!GPath(full).has_root_path()) {
    std::string folder = GPath::GetModuleFolder().string();
    if (folder.empty()) return nullptr;
    // Joined without a separator, so the module folder has to end in one.
    full = folder + full;
  }
  std::string folder, base, ext;
  SplitPath(full, folder, base, ext);
  Registry& registry = Registry::Get();
  std::unique_lock<std::mutex> lock(registry.Lock());
  // Only a failed Init moves on to the next name: app.log, then app_001.log up to app_019.log.
  // Waiting for a closing appender tries the same name again.
  for (int attempt = 0; attempt < 20;) {
    std::string candidate = folder + base;
    if (attempt > 0) {
      char suffix[8];
      snprintf(suffix, sizeof suffix, "_%03d", attempt);
      candidate += suffix;
    }
    candidate += ext;
    if (FileAppender* existing = registry.Find(candidate)) {
      if (existing->TakeHandout()) return existing;
      // Its last holder is closing it; once it has left the registry its file
      // is closed, and the same path is free for a new appender.
      lock.unlock();
      // The closing appender needs this mutex to remove itself, so waiting with it held would
      // never end.
      std::this_thread::yield();
      lock.lock();
      continue;
    }
    FileAppender* a = new FileAppender;
    if (a->Init(candidate.c_str())) {
      a->SetLimitedSize(limit);
      a->SetName(name);
      a->SetLevel(level);
      a->SetAboveLevel(above);
      a->TakeHandoutOfNew();
      registry.Add(candidate, a);
      return a;
    }
    delete a;
    ++attempt;
  }
  return nullptr;
}

FileAppender::~FileAppender() {
  CloseFile();
  delete cs_;
}

bool FileAppender::Init(const char* path) {
  if (initialised_) return true;
  // A path that does not fit with its zero is refused, not cut: rollover reopens path_, and Close
  // looks up the registry entry by it.
  if (!path || strlen(path) >= sizeof path_) return false;
  if (!cs_) cs_ = new (std::nothrow) win::CriticalSection(4000);
  if (!cs_) return false;
  code_type_ = GetFileCodeType(path);
  if (!OpenFile(path)) return false;
  SetFileName(path);
  initialised_ = true;
  return true;
}

// Tells the encoding by the byte order mark. A file without a whole mark, an empty one included,
// counts as ANSI, which here means GBK.
int FileAppender::GetFileCodeType(const char* path) {
  unsigned char head[3] = {};
  size_t n = FileHelper::ReadFileToBytes(path, head, sizeof head);
  if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) return kUtf8;
  if (n > 0 && head[0] == 0xEF) return kAnsi;
  if (n < 2) return kAnsi;
  if (head[0] == 0xFF && head[1] == 0xFE) return kUtf16Le;
  if (head[0] == 0xFE && head[1] == 0xFF) return kUtf16Be;
  return kAnsi;
}

bool FileAppender::OpenFile(const char* path) {
  if (!FileHelper::CreateDirFile(path, false)) return false;
  auto* file = new LogFile;
  if (!file->Open(path)) {
    delete file;
    return false;
  }
  // Set only after a successful open, so a file_ that is not null has been opened.
  file_ = file;
  return true;
}

void FileAppender::CloseFile() {
  delete file_;
  file_ = nullptr;
}

// With the tag "_last", "logs.d\app.log" becomes "logs.d\app_last.log" and "logs.d\app" becomes
// "logs.d\app_last".
bool FileAppender::MoveFileWithTag(const char* tag) {
  std::string from = path_;
  std::string to = from;
  size_t dot = to.rfind('.');
  size_t sep = qor_platform::GbkFindLastOf(to, "\\/");
  // The tag goes before the extension of the file name, not of a folder.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
    to += tag;
  else
    to.insert(dot, tag);
  return fs::MoveFileBytes(from, to, false);
}

// Called with the appender's lock held. The result of the move is not looked at: if it fails, the
// old file is opened again and lines go on at its end.
bool FileAppender::ReOpen(const char* path) {
  CloseFile();
  MoveFileWithTag("_last");
  return OpenFile(path);
}

uint64_t FileAppender::GetFileSize() {
  return file_ ? file_->Size() : 0;
}

// A limit of 0 means the file never rolls over.
bool FileAppender::CheckFile() { return limit_ != 0 && GetFileSize() >= limit_; }

void FileAppender::SetFileName(const char* path) {
  snprintf(path_, sizeof path_, "%s", path ? path : "");
}

// The size is checked before writing, so the last line may pass the limit: with a limit of 1000
// and a size of 990, 50 bytes still go in, and the next call rolls over at 1040.
void FileAppender::Write(const unsigned char* data, unsigned long len) {
  if (!cs_) return;
  DeliveryLock lock(*cs_);
  // CheckFile and GetFileSize, without their calls.
  if (limit_ != 0 && file_ && file_->Size() >= limit_) ReOpen(path_);
  if (!file_) return;
  file_->WriteAt(data, len, file_->Size());
}

void FileAppender::Close() {
  // The file first: a factory that finds this appender closing waits until it
  // has left the registry, and then opens the same path again.
  if (cs_) {
    win::CriticalSectionLock lock(*cs_);
    CloseFile();
  }
  {
    Registry& registry = Registry::Get();
    std::lock_guard<std::mutex> lock(registry.Lock());
    registry.Remove(path_, this);
  }
  // Both guards above have left their scopes, so the section is not deleted while this thread
  // holds it.
  delete cs_;
  cs_ = nullptr;
  initialised_ = false;
}

void FileAppender::AppendA(const char* text) {
  if (!text) return;
  switch (code_type_) {
    case kUtf16Le:
    case kUtf16Be: {
      std::string bytes = Utf16Bytes(qor_platform::GbkToUtf16(text), code_type_ == kUtf16Be);
      Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
      break;
    }
    case kUtf8: {
      std::string bytes = qor_platform::GbkToUtf8(text);
      Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
      break;
    }
    default:
      Write(reinterpret_cast<const unsigned char*>(text), strlen(text));
  }
}

// The length spares ANSI files a strlen. For the other encodings AppendA converts up to the
// terminating zero, so the text needs one even though a length is given.
void FileAppender::AppendLineA(const char* text, size_t length) {
  if (!text) return;
  if (code_type_ == kUtf16Le || code_type_ == kUtf16Be || code_type_ == kUtf8) {
    AppendA(text);
    return;
  }
  Write(reinterpret_cast<const unsigned char*>(text), length);
}

void FileAppender::AppendW(const char16_t* text) {
  if (!text) return;
  std::u16string wide(text);
  std::string bytes;
  switch (code_type_) {
    case kUtf16Le: bytes = Utf16Bytes(wide, false); break;
    case kUtf16Be: bytes = Utf16Bytes(wide, true); break;
    case kUtf8: bytes = qor_platform::Utf16ToUtf8(wide); break;
    default: bytes = qor_platform::Utf16ToGbk(wide); break;
  }
  Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

void FileAppender::AppendBin(const unsigned char* data, unsigned long len) {
  if (!AppendBinAsText(data, len)) Write(data, len);
}

}  // namespace qor_base
