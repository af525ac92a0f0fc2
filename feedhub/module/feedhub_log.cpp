/*
 * Turns log calls into whole lines and hands them to one process-wide logger. A write checks the
 * mask and the logger's configuration, formats its time prefix, then assembles prefix, marker,
 * text and line end in a shared buffer under the lock. The instance comes from a lazy singleton
 * and is published through an atomic pointer, so that later lookups need only a load. The default
 * mask is read when the instance is constructed; changing it afterwards does not touch a living
 * log.
 */
#include "feedhub/module/feedhub_log_internal.h"

#include <cstring>

#include "base/log/qor_log.h"
#include "base/runtime/lazy_singleton.h"

namespace feedhub {

namespace {

std::atomic<uint32_t> g_default_mask{kDefaultLogMask};
qor_base::LazySingleton<FeedHubLog> g_log;

struct LevelForm {
  const char* marker;
  int32_t level;  // qor_base::LogFormat
};

// By the lowest bit of the level: debug, error, warning, info.
LevelForm FormOf(uint32_t level) {
  // Bits are tested from the lowest up, so a combined level of 6 (2 + 4) is written as an error;
  // 8, with none of the three lower bits, falls through to info.
  if (level & kLogDebug) return {" 调试 - ", qor_base::QorLog::kDebug};
  if (level & kLogError) return {" 错误 - ", qor_base::QorLog::kError};
  if (level & kLogWarning) return {" 警告 - ", qor_base::QorLog::kWarning};
  return {" 信息 - ", qor_base::QorLog::kMessage};
}

}  // namespace

qor_base::QorLog& FeedHubLogger() {
  // Made with the module's other statics, before anything logs.
  static qor_base::QorLog logger;
  return logger;
}

uint32_t DefaultLogMask() { return g_default_mask.load(std::memory_order_relaxed); }
void SetDefaultLogMask(uint32_t mask) { g_default_mask.store(mask, std::memory_order_relaxed); }

std::atomic<FeedHubLog*> FeedHubLog::current_{nullptr};

FeedHubLog* FeedHubLog::Make() {
  FeedHubLog* made = g_log.Get();
  // The release pairs with the acquire load in GetInstance: a thread that sees the pointer also
  // sees the constructed object.
  current_.store(made, std::memory_order_release);
  return made;
}

FeedHubLog::~FeedHubLog() {
  FeedHubLog* self = this;
  current_.compare_exchange_strong(self, nullptr);
}

void SetLogMaskForTest(uint32_t mask) { FeedHubLog::GetInstance()->set_mask(mask); }

FeedHubLog::FeedHubLog() : mask_(DefaultLogMask()) {
  // The logger is made first, so that it outlives the log.
  FeedHubLogger();
  ResetBuffer();
}

void FeedHubLog::ResetBuffer() {
  std::lock_guard<std::mutex> hold(lock_);
  // The old GrowBuffer was built on first_, so it must go before that storage is replaced.
  line_.reset();
  first_.reset(new char[kFirstSize]);
  line_.reset(new datamodule_util::GrowBuffer(first_.get(), kFirstSize));
}

void FeedHubLog::Write(uint32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteV(level, format, args);
  va_end(args);
}

bool FeedHubLog::Writes(uint32_t level) const {
  return Enabled(level) && FeedHubLogger().HasCategories();
}

void FeedHubLog::WriteV(uint32_t level, const char* format, va_list args) {
  if (!Writes(level) || !format) return;
  LevelForm form = FormOf(level);
  char prefix[qor_base::kTimePrefixSize];
  // Formatted before the lock is taken, so lines of two threads may come out in a slightly
  // different order from their times.
  const size_t prefix_size = qor_base::FormatTimePrefix(prefix);
  std::lock_guard<std::mutex> hold(lock_);
  datamodule_util::GrowBuffer& line = *line_;
  try {
    line.set_length(0);
    line.Append(static_cast<uint32_t>(prefix_size), prefix);
    line.Append(static_cast<uint32_t>(std::strlen(form.marker)), form.marker);
    line.VPrintf(false, format, args);
    line.Append(2, "\r\n");
    FeedHubLogger().OutputBin(qor_base::LogFormat(form.level),
                              reinterpret_cast<const unsigned char*>(line.data()), line.length());
  } catch (const std::bad_alloc&) {
    // A line that cannot be built is dropped; logging never fails its caller.
  }
  // Also reached after a failed allocation, so no half-built line stays in the buffer.
  line.set_length(0);
}

}  // namespace feedhub
