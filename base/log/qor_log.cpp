#include "base/log/qor_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

#include "base/log/delivery_lock_internal.h"
#include "base/log/wide_format.h"
#include "base/runtime/lazy_singleton.h"
#include "platform/text/dbcs.h"
#include "platform/win/clock.h"

namespace qor_base {

struct QorLog::Impl {
  std::vector<Category*> categories;
  // The number of categories, read without the lock by the output calls.
  std::atomic<size_t> count{0};
  win::CriticalSection cs{4000};
};

namespace {

// The largest line buffer is the last doubling below this.
constexpr size_t kCapacityLimit = 0xFFFFFF;
constexpr size_t kFirstCapacity = 2048;

const std::string_view kNarrowMarkers[] = {" 调试 - ", " 信息 - ", " 警告 - ", " 错误 - "};
const std::u16string_view kWideMarkers[] = {u"    调试-", u"      ", u"  警告-", u"错误-"};

// The time prefix "%02d.%02d %02d:%02d:%02d.%03d |" (month, day, hour,
// minute, second, millisecond) of the last millisecond this thread logged in:
// a line in the same millisecond takes it as it is, one in the same second
// only writes the milliseconds anew.
constexpr size_t kPrefixSize = kTimePrefixSize;
struct PrefixCache {
  int64_t ms = -1;  // since 1601, on the wall clock
  char text[kPrefixSize];
};
thread_local PrefixCache t_prefix;

void PutTwo(char* p, unsigned v) {
  p[0] = static_cast<char>('0' + v / 10 % 10);
  p[1] = static_cast<char>('0' + v % 10);
}

}  // namespace

// Writes the prefix into `prefix` (kPrefixSize bytes, no zero); returns its length.
size_t FormatTimePrefix(char* prefix) {
  win::FILETIME now;
  win::GetSystemTimeAsFileTime(&now);
  const int64_t ms = static_cast<int64_t>(now / 10000);
  PrefixCache& cache = t_prefix;
  if (ms != cache.ms) {
    char* p = cache.text;
    if (cache.ms < 0 || ms / 1000 != cache.ms / 1000) {
      // Seconds from 1601-01-01 to 1970-01-01.
      constexpr int64_t kFileTimeEpochSeconds = 11644473600LL;
      const time_t secs = static_cast<time_t>(ms / 1000 - kFileTimeEpochSeconds);
      tm local;
      localtime_r(&secs, &local);
      PutTwo(p, static_cast<unsigned>(local.tm_mon + 1));
      p[2] = '.';
      PutTwo(p + 3, static_cast<unsigned>(local.tm_mday));
      p[5] = ' ';
      PutTwo(p + 6, static_cast<unsigned>(local.tm_hour));
      p[8] = ':';
      PutTwo(p + 9, static_cast<unsigned>(local.tm_min));
      p[11] = ':';
      PutTwo(p + 12, static_cast<unsigned>(local.tm_sec));
      p[14] = '.';
      p[18] = ' ';
      p[19] = '|';
    }
    const unsigned millis = static_cast<unsigned>(ms % 1000);
    p[15] = static_cast<char>('0' + millis / 100);
    PutTwo(p + 16, millis % 100);
    cache.ms = ms;
  }
  std::memcpy(prefix, cache.text, kPrefixSize);
  return kPrefixSize;
}

namespace {

// A line under construction: on the stack while it fits kFirstCapacity
// units, else a heap buffer; not cleared first.
template <typename Char>
struct LineBuffer {
  Char first[kFirstCapacity];
  std::unique_ptr<Char[]> larger;
  Char* data = first;
  size_t size = 0;
};

// Builds the line (head, text, "\r\n") in the capacity: true when it fits.
// A head already in place is not copied.
template <typename Char, typename Format>
bool TryLine(Char* p, size_t cap, const Char* head, size_t head_size, const Format& format,
             size_t* size) {
  if (p != head) std::copy(head, head + head_size, p);
  size_t room = cap - head_size;
  size_t need = format(p + head_size, room);
  if (need < room && head_size + need + 3 < cap) {
    *size = head_size + need;
    p[(*size)++] = Char('\r');
    p[(*size)++] = Char('\n');
    p[*size] = Char();
    return true;
  }
  return false;
}

// Builds the line, doubling the capacity until the text fits; the last
// attempt is delivered cut.
template <typename Char, typename Format>
void BuildLine(LineBuffer<Char>& line, const Char* head, size_t head_size, const Format& format) {
  if (TryLine(line.first, kFirstCapacity, head, head_size, format, &line.size)) return;
  for (size_t cap = kFirstCapacity;; cap *= 2) {
    if (cap * 2 >= kCapacityLimit) {
      line.size = cap - 1;
      line.data[line.size] = Char();
      return;
    }
    line.larger.reset(new Char[cap * 2]);
    line.data = line.larger.get();
    if (TryLine(line.data, cap * 2, head, head_size, format, &line.size)) return;
  }
}

}  // namespace

QorLog::QorLog() : impl_(new Impl) {}

QorLog::QorLog(const char* file, const char* name, bool flag) : impl_(new Impl) {
  AttachXml(file, name, flag);
}

QorLog::~QorLog() { DestroyCategories(); }

namespace {
// Made on first use under its own lock; destroyed when libqor_base.so unloads.
LazySingleton<QorLog> g_default_logger;
}  // namespace

QorLog* QorLog::GetInstance() { return g_default_logger.Get(); }

void QorLog::DestroyCategories() {
  win::CriticalSectionLock lock(impl_->cs);
  while (!impl_->categories.empty()) {
    delete impl_->categories.back();
    impl_->categories.pop_back();
  }
  impl_->count.store(0, std::memory_order_release);
}

Category* QorLog::FindCategory(const char* name) {
  for (Category* c : impl_->categories)
    if (qor_platform::GbkEqualNoCase(c->GetName(), name)) return c;
  return nullptr;
}

Category* QorLog::GetCategoryIns(const char* name) {
  if (!name) return nullptr;
  win::CriticalSectionLock lock(impl_->cs);
  if (Category* c = FindCategory(name)) return c;
  Category* c = new Category(name);
  impl_->categories.push_back(c);
  impl_->count.store(impl_->categories.size(), std::memory_order_release);
  return c;
}

void QorLog::AttachCategory(Category* category) {
  if (!category) return;
  win::CriticalSectionLock lock(impl_->cs);
  for (auto it = impl_->categories.rbegin(); it != impl_->categories.rend(); ++it)
    if (qor_platform::GbkEqualNoCase((*it)->GetName(), category->GetName())) return;
  impl_->categories.push_back(category);
  impl_->count.store(impl_->categories.size(), std::memory_order_release);
}

bool QorLog::ExsitCategory(const char* name) {
  if (!name) return false;
  win::CriticalSectionLock lock(impl_->cs);
  return FindCategory(name) != nullptr;
}

const char* QorLog::GetParameter(const char* category, const char* name) {
  if (!category) return nullptr;
  win::CriticalSectionLock lock(impl_->cs);
  Category* c = FindCategory(category);
  return c ? c->GetParameter(name) : nullptr;
}

// Category::OutputA, inline where the logger delivers: every call less
// between the line and its write is one return less to predict afresh after
// the system call.
inline void Category::DeliverA(int level, const char* text, size_t length) {
  win::CriticalSectionLock lock(cs_);
  for (auto it = appenders_.rbegin(); it != appenders_.rend(); ++it)
    if ((*it)->Accepts(level)) (*it)->AppendLineA(text, length);
}

void QorLog::OutputA(const LogFormat& format, const char* fmt, ...) {
  if (impl_->count.load(std::memory_order_acquire) == 0) return;
  uint32_t level = static_cast<uint32_t>(format.GetLevel());
  if (level > 3 || !fmt) return;
  // The head goes straight into the first buffer; a larger one copies it from there.
  LineBuffer<char> line;
  char* head = line.first;
  size_t head_size = FormatTimePrefix(head);
  const std::string_view marker = kNarrowMarkers[level];
  memcpy(head + head_size, marker.data(), marker.size());
  head_size += marker.size();
  va_list args;
  va_start(args, fmt);
  BuildLine(line, head, head_size, [&](char* out, size_t room) {
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(out, room, fmt, copy);
    va_end(copy);
    return n < 0 ? room : static_cast<size_t>(n);
  });
  va_end(args);
  DeliveryLock lock(impl_->cs);
  for (auto it = impl_->categories.rbegin(); it != impl_->categories.rend(); ++it)
    (*it)->DeliverA(static_cast<int>(level), line.data, line.size);
}

void QorLog::OutputW(const LogFormat& format, const char16_t* fmt, ...) {
  if (impl_->count.load(std::memory_order_acquire) == 0) return;
  uint32_t level = static_cast<uint32_t>(format.GetLevel());
  if (level > 3 || !fmt) return;
  char prefix[kPrefixSize];
  const size_t prefix_size = FormatTimePrefix(prefix);
  const std::u16string_view marker = kWideMarkers[level];
  char16_t head[kPrefixSize + 16];
  std::copy(prefix, prefix + prefix_size, head);
  std::copy(marker.begin(), marker.end(), head + prefix_size);
  const size_t head_size = prefix_size + marker.size();
  LineBuffer<char16_t> line;
  va_list args;
  va_start(args, fmt);
  BuildLine(line, head, head_size, [&](char16_t* out, size_t room) {
    va_list copy;
    va_copy(copy, args);
    size_t need = FormatWide(out, room, fmt, copy);
    va_end(copy);
    return need;
  });
  va_end(args);
  DeliveryLock lock(impl_->cs);
  for (auto it = impl_->categories.rbegin(); it != impl_->categories.rend(); ++it)
    (*it)->OutputW(static_cast<int>(level), line.data);
}

bool QorLog::HasCategories() const { return impl_->count.load(std::memory_order_acquire) != 0; }

void QorLog::OutputBin(const LogFormat& format, const unsigned char* data, unsigned long len) {
  if (!data || len == 0) return;
  DeliveryLock lock(impl_->cs);
  for (auto it = impl_->categories.rbegin(); it != impl_->categories.rend(); ++it)
    (*it)->OutputBin(format.GetLevel(), data, len);
}

// Categories.

Category::Category(const char* name) : name_(name ? name : "") {}

Category::~Category() {
  win::CriticalSectionLock lock(cs_);
  while (!appenders_.empty()) {
    Appender* a = appenders_.back();
    appenders_.pop_back();
    a->Release();
  }
}

const char* Category::GetParameter(const char* name) {
  if (!name) return nullptr;
  win::CriticalSectionLock lock(cs_);
  auto it = params_.find(name);
  return it == params_.end() ? nullptr : it->second.c_str();
}

void Category::SetParameter(const char* name, const char* value) {
  if (!name) return;
  win::CriticalSectionLock lock(cs_);
  params_[name] = value ? value : "";
}

void Category::AttachAppender(Appender* appender) {
  if (!appender) return;
  win::CriticalSectionLock lock(cs_);
  // The count a factory held for its caller goes once this category holds one.
  for (Appender* a : appenders_)
    if (a == appender) {
      appender->DropHandout();
      return;
    }
  appender->addref();
  appenders_.push_back(appender);
  appender->DropHandout();
}

Appender* Category::FindAppender(const char* name) {
  if (!name) return nullptr;
  win::CriticalSectionLock lock(cs_);
  for (Appender* a : appenders_)
    if (a->GetName() && strcmp(a->GetName(), name) == 0) return a;
  return nullptr;
}

void Category::OutputA(int level, const char* text) {
  if (text) OutputA(level, text, strlen(text));
}

void Category::OutputA(int level, const char* text, size_t length) { DeliverA(level, text, length); }

void Category::OutputW(int level, const char16_t* text) {
  win::CriticalSectionLock lock(cs_);
  for (auto it = appenders_.rbegin(); it != appenders_.rend(); ++it)
    if ((*it)->Accepts(level)) (*it)->AppendW(text);
}

void Category::OutputBin(int level, const unsigned char* data, unsigned long len) {
  win::CriticalSectionLock lock(cs_);
  for (auto it = appenders_.rbegin(); it != appenders_.rend(); ++it)
    if ((*it)->Accepts(level)) (*it)->AppendBin(data, len);
}

}  // namespace qor_base
