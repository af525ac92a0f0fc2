// The feedhub log: the one stream through which all of feedhub writes its
// lines. A line is "MM.DD hh:mm:ss.mmm |", the level's marker, the text and
// "\r\n", handed whole to feedhub's logger (FeedHubLogger) with OutputBin,
// so the logger's configuration ("datamodule.xml") decides where it goes;
// before a configuration is attached a line goes nowhere.
//
// Any thread may write: one lock, held only while a line is built and handed
// on, makes each line one unit in the output. A level whose bit is not in the
// mask, or a logger with no configuration attached, writes nothing, builds
// no line and takes no lock.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>

#include "feedhub/util/grow_buffer_internal.h"

namespace qor_base {
class QorLog;
template <typename T>
class LazySingleton;
}  // namespace qor_base

namespace feedhub {

// The level bits of the mask.
enum LogLevel : uint32_t {
  kLogDebug = 1,    // " 调试 - ", written at qor_base level 0
  kLogError = 2,    // " 错误 - ", level 3
  kLogWarning = 4,  // " 警告 - ", level 2
  kLogInfo = 8,     // " 信息 - ", level 1
};

// Info, warning and error on, debug off.
constexpr uint32_t kDefaultLogMask = 14;

class FeedHubLog {
 public:
  // Made on first use under a lock of its own, with the module default mask;
  // lives until the module unloads. Inline: every log site asks, and once
  // made the answer is one load.
  static FeedHubLog* GetInstance() {
    FeedHubLog* made = current_.load(std::memory_order_acquire);
    return made ? made : Make();
  }
  ~FeedHubLog();

  bool Enabled(uint32_t level) const { return (mask_.load(std::memory_order_relaxed) & level) != 0; }
  // Enabled, and a configuration attached to the logger: a line would be
  // written somewhere.
  bool Writes(uint32_t level) const;
  uint32_t mask() const { return mask_.load(std::memory_order_relaxed); }
  void set_mask(uint32_t mask) { mask_.store(mask, std::memory_order_relaxed); }

  // Writes one line at one level (one of the LogLevel bits) when its bit is
  // in the mask. Never fails towards the caller.
  void Write(uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void WriteV(uint32_t level, const char* format, va_list args);

  // A fresh 1024-byte line buffer (feedhub's initialisation gives one).
  void ResetBuffer();

 private:
  friend class qor_base::LazySingleton<FeedHubLog>;
  FeedHubLog();
  static FeedHubLog* Make();

  static constexpr uint32_t kFirstSize = 1024;
  // The instance while it lives: set once it is made, cleared when the
  // module's teardown destroys it.
  static std::atomic<FeedHubLog*> current_;

  std::atomic<uint32_t> mask_;
  std::mutex lock_;  // one line at a time; guards the buffer
  std::unique_ptr<char[]> first_;
  std::unique_ptr<datamodule_util::GrowBuffer> line_;
};

// feedhub's own logger, empty until a configuration is attached. It lives
// as long as the module and is handed to the kernel and executors feedhub
// starts.
qor_base::QorLog& FeedHubLogger();

// The mask a new feedhub log starts with (kDefaultLogMask until changed).
uint32_t DefaultLogMask();
void SetDefaultLogMask(uint32_t mask);

// Tests turn levels on and off with this: it sets the mask of the feedhub
// log (making it when needed).
void SetLogMaskForTest(uint32_t mask);

}  // namespace feedhub

// Writes a line when the level is on; the arguments are evaluated only then.
#define QOR_FEEDHUB_LOG(level, ...)                                            \
  do {                                                                         \
    ::feedhub::FeedHubLog* qor_fh_log_ = ::feedhub::FeedHubLog::GetInstance(); \
    if (qor_fh_log_->Enabled(level)) qor_fh_log_->Write(level, __VA_ARGS__);   \
  } while (0)
