#include "base/log/qor_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <memory>

#include "base/log/wide_format_internal.h"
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

const char* const kNarrowMarkers[] = {" 调试 - ", " 信息 - ", " 警告 - ", " 错误 - "};
const char16_t* const kWideMarkers[] = {u"    调试-", u"      ", u"  警告-", u"错误-"};

// Writes the time prefix "%02d.%02d %02d:%02d:%02d.%03d |" (month, day,
// hour, minute, second, millisecond) into 64 bytes; returns its length.
int FormatPrefix(char* prefix) {
  win::SYSTEMTIME now;
  win::GetLocalTime(&now);
  char* p = prefix;
  auto two = [&p](unsigned v, char after) {
    *p++ = static_cast<char>('0' + v / 10 % 10);
    *p++ = static_cast<char>('0' + v % 10);
    *p++ = after;
  };
  two(now.wMonth, '.');
  two(now.wDay, ' ');
  two(now.wHour, ':');
  two(now.wMinute, ':');
  two(now.wSecond, '.');
  *p++ = static_cast<char>('0' + now.wMilliseconds / 100 % 10);
  *p++ = static_cast<char>('0' + now.wMilliseconds / 10 % 10);
  *p++ = static_cast<char>('0' + now.wMilliseconds % 10);
  *p++ = ' ';
  *p++ = '|';
  *p = 0;
  return static_cast<int>(p - prefix);
}

// A line under construction: a heap buffer that is not cleared first.
template <typename Char>
struct LineBuffer {
  std::unique_ptr<Char[]> data;
  size_t size = 0;
};

// Builds the line (prefix, marker, text, "\r\n"), doubling the capacity
// until the text fits; the last attempt is delivered cut.
template <typename Char, typename Format>
void BuildLine(LineBuffer<Char>& line, const Char* head, size_t head_size, const Format& format) {
  for (size_t cap = kFirstCapacity;; cap *= 2) {
    line.data.reset(new Char[cap]);
    Char* p = line.data.get();
    std::copy(head, head + head_size, p);
    size_t room = cap - head_size;
    size_t need = format(p + head_size, room);
    if (need < room && head_size + need + 3 < cap) {
      line.size = head_size + need;
      p[line.size++] = Char('\r');
      p[line.size++] = Char('\n');
      p[line.size] = Char();
      return;
    }
    if (cap * 2 >= kCapacityLimit) {
      line.size = cap - 1;
      p[line.size] = Char();
      return;
    }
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

void QorLog::OutputA(const LogFormat& format, const char* fmt, ...) {
  if (impl_->count.load(std::memory_order_acquire) == 0) return;
  uint32_t level = static_cast<uint32_t>(format.GetLevel());
  if (level > 3 || !fmt) return;
  char head[64 + 16];
  int n = FormatPrefix(head);
  size_t head_size = n < 0 ? 0 : static_cast<size_t>(n);
  size_t marker = strlen(kNarrowMarkers[level]);
  memcpy(head + head_size, kNarrowMarkers[level], marker);
  head_size += marker;
  LineBuffer<char> line;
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
  win::CriticalSectionLock lock(impl_->cs);
  for (auto it = impl_->categories.rbegin(); it != impl_->categories.rend(); ++it)
    (*it)->OutputA(static_cast<int>(level), line.data.get());
}

void QorLog::OutputW(const LogFormat& format, const char16_t* fmt, ...) {
  if (impl_->count.load(std::memory_order_acquire) == 0) return;
  uint32_t level = static_cast<uint32_t>(format.GetLevel());
  if (level > 3 || !fmt) return;
  char prefix[64];
  int n = FormatPrefix(prefix);
  std::u16string head(prefix, prefix + (n < 0 ? 0 : n));
  head += kWideMarkers[level];
  LineBuffer<char16_t> line;
  va_list args;
  va_start(args, fmt);
  BuildLine(line, head.data(), head.size(), [&](char16_t* out, size_t room) {
    va_list copy;
    va_copy(copy, args);
    size_t need = FormatWide(out, room, fmt, copy);
    va_end(copy);
    return need;
  });
  va_end(args);
  win::CriticalSectionLock lock(impl_->cs);
  for (auto it = impl_->categories.rbegin(); it != impl_->categories.rend(); ++it)
    (*it)->OutputW(static_cast<int>(level), line.data.get());
}

void QorLog::OutputBin(const LogFormat& format, const unsigned char* data, unsigned long len) {
  if (!data || len == 0) return;
  win::CriticalSectionLock lock(impl_->cs);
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
  win::CriticalSectionLock lock(cs_);
  for (auto it = appenders_.rbegin(); it != appenders_.rend(); ++it)
    if ((*it)->Accepts(level)) (*it)->AppendA(text);
}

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
