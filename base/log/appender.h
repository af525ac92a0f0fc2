// The sinks of the logger: a callback, the console, the debugger output, a
// rolling file and a window. A category holds one count of each of its
// appenders; the last holder closes and deletes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "base/log/app_data_internal.h"
#include "platform/win/critical_section.h"
#include "platform/win/types.h"
#include "platform/win/window_types.h"
#include "qor_base_export.h"

namespace qor_base {

class Category;
class LogFile;

class QOR_BASE_API Appender {
 public:
  virtual ~Appender();
  virtual void Close() = 0;
  virtual void AppendW(const char16_t* text) = 0;
  virtual void AppendA(const char* text) = 0;
  virtual void AppendBin(const unsigned char* data, unsigned long len) = 0;
  // AppendA for a line whose length is known (text[length] is its zero), so
  // that an appender that writes its bytes need not measure it again.
  virtual void AppendLineA(const char* text, size_t length) {
    (void)length;
    AppendA(text);
  }

  void SetAppData(AppDataPtr data) { data_ = std::move(data); }
  const char* GetName() const { return name_; }
  int32_t GetLevel() const { return level_; }
  bool GetAboveLevel() const { return above_; }
  // Whether a line of that level passes this appender's filter.
  bool Accepts(int32_t level) const { return above_ ? level >= level_ : level == level_; }

 protected:
  friend class Category;
  Appender() = default;
  Appender(const Appender&) = delete;
  Appender& operator=(const Appender&) = delete;

  void SetName(const char* name);
  void SetLevel(int32_t level) { level_ = level; }
  void SetAboveLevel(bool above) { above_ = above; }
  void addref() { count_.fetch_add(1, std::memory_order_relaxed); }
  void relref() { count_.fetch_sub(1, std::memory_order_acq_rel); }
  int32_t count() const { return count_.load(std::memory_order_acquire); }
  // With one holder left: Close, then delete; otherwise one count less.
  void Release();

  // A factory that hands out an appender others may hold (the file
  // appender's registry) takes a count for its caller, so that the appender
  // outlives every other holder until the caller attaches it. TakeHandout
  // takes it only while the appender has a holder (false: its last holder is
  // closing it); TakeHandoutOfNew takes it on one just made. The caller's
  // attach takes its own count, then drops one handed-out count.
  bool TakeHandout();
  void TakeHandoutOfNew();
  void DropHandout();

  // "bintype" of the settings record, empty without one.
  std::string BinType() const;
  // Writes a byte block the way "bintype" says, through AppendA and AppendW;
  // false when the type names none of the three.
  bool AppendBinAsText(const unsigned char* data, unsigned long len);

  char* name_ = nullptr;
  // Changed under the lock of whichever category attaches or releases: an
  // appender shared by categories of several loggers sees several locks.
  std::atomic<int32_t> count_{0};
  std::atomic<int32_t> handouts_{0};  // counts taken for callers not attached yet
  int32_t level_ = 0;
  bool above_ = false;
  AppDataPtr data_;
};

// What a callback appender hands to its callback.
struct LogRespond {
  const void* text;
  int kind;  // 1 narrow, 2 wide
};

using LogCallback = void (*)(const LogRespond* respond, void* user);

class QOR_BASE_API CallAppender : public Appender {
 public:
  static Appender* CreateAppender(const char* name, LogCallback callback, void* user);

  void Close() override;
  void AppendW(const char16_t* text) override;
  void AppendA(const char* text) override;
  void AppendBin(const unsigned char* data, unsigned long len) override;
  virtual bool Init() { return true; }

 private:
  LogCallback callback_ = nullptr;
  void* user_ = nullptr;
};

class QOR_BASE_API ConsoleAppender : public Appender {
 public:
  static Appender* CreateAppender(const char* name, int level, bool above);

  void Close() override;
  void AppendW(const char16_t* text) override;
  void AppendA(const char* text) override;
  void AppendBin(const unsigned char* data, unsigned long len) override;
  virtual bool Init() { return true; }

 private:
  bool EnsureConsole();
  bool console_ = false;  // the console is open and greeted
};

class QOR_BASE_API COutputDebugAppender : public Appender {
 public:
  static Appender* CreateAppender(const char* name, int level, bool above);

  void Close() override {}
  void AppendW(const char16_t* text) override;
  void AppendA(const char* text) override;
  void AppendBin(const unsigned char* data, unsigned long len) override;
  virtual bool Init() { return true; }
};

class QOR_BASE_API FileAppender : public Appender {
 public:
  enum CodeType { kAnsi = 1, kUtf16Le = 2, kUtf16Be = 3, kUtf8 = 4 };
  static constexpr uint64_t file_mini_size_k = 1024;

  // One appender per full file path: a path already written by an appender
  // gives that appender. A file that another process holds gives the next
  // free "<base>_001<ext>" .. "<base>_019<ext>". The appender comes with a
  // count held for the caller, which the caller's first AttachAppender takes
  // over: another holder's last Release meanwhile cannot delete it. One that
  // is never attached stays open.
  static Appender* CreateAppender(const char* name, int level, bool above, const char* path,
                                  uint64_t limit);

  ~FileAppender() override;
  void Close() override;
  void AppendW(const char16_t* text) override;
  void AppendA(const char* text) override;
  void AppendLineA(const char* text, size_t length) override;
  void AppendBin(const unsigned char* data, unsigned long len) override;
  virtual bool Init(const char* path);
  virtual void Write(const unsigned char* data, unsigned long len);

  int GetCodeType() const { return code_type_; }

 protected:
  bool OpenFile(const char* path);
  void CloseFile();
  bool ReOpen(const char* path);
  bool MoveFileWithTag(const char* tag);
  bool CheckFile();
  uint64_t GetFileSize();
  static int GetFileCodeType(const char* path);
  void SetFileName(const char* path);
  const char* GetFileName() const { return path_; }
  void SetLimitedSize(uint64_t limit) { limit_ = limit < file_mini_size_k ? file_mini_size_k : limit; }
  uint64_t GetLimitedSize() const { return limit_; }

 private:
  bool initialised_ = false;
  int code_type_ = kAnsi;
  char path_[260] = {};
  uint64_t limit_ = 0;
  LogFile* file_ = nullptr;
  win::CriticalSection* cs_ = nullptr;
};

// One pending line of a window appender.
struct MsgInfo {
  void* text;  // a heap copy of the line, narrow or wide; free with FreeMsgInfo
  int kind;    // 1 narrow, 2 wide, -1 once freed
};

// Frees a record that GetMsgInfo handed out, with its text.
QOR_BASE_API void FreeMsgInfo(MsgInfo* info);

// Posts each line to a window: the message's lParam is the appender's id in
// the platform handle table, and the window takes the line with GetMsgInfo.
class QOR_BASE_API WndAppender : public Appender {
 public:
  static Appender* CreateAppender(const char* name, win::HWND window, unsigned int message);
  // The oldest pending line of the appender whose id the message carried in
  // lParam, or null (an unknown id, or nothing pending). The caller frees it.
  static MsgInfo* GetMsgInfo(unsigned int message, win::LPARAM lparam);

  WndAppender();
  ~WndAppender() override;
  void Close() override;
  void AppendW(const char16_t* text) override;
  void AppendA(const char* text) override;
  void AppendBin(const unsigned char* data, unsigned long len) override;
  virtual bool Init() { return true; }

 private:
  void Post(MsgInfo* info);
  MsgInfo* TakeOldest();

  win::HWND window_ = nullptr;
  unsigned int message_ = 0;
  std::list<MsgInfo*> pending_;
  win::CriticalSection cs_{4000};
  uint32_t id_ = 0;  // this appender in the platform handle table
};

}  // namespace qor_base
