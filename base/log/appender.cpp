/*
 * Implements the counted lifetime that appenders share, and the callback, console and debugger
 * sinks. A factory builds its object through MakeAppender, then sets the name and filter; the
 * count stays at zero until a holder takes one. Text goes straight to AppendA or AppendW, while
 * the console and debugger sinks turn byte blocks into text first and send them through those same
 * two methods. The last Release closes the appender and deletes it.
 */
#include "base/log/appender.h"

#include <cstring>
#include <vector>

#include "base/crypto/crpty.h"
#include "platform/text/dbcs.h"
#include "platform/win/console.h"
#include "platform/win/debug_output.h"

namespace qor_base {

namespace {

const char kNoBytes[] = "Cannot output bytes data!\n";

// Makes an appender of kind T in the way every factory but the file one does.
template <typename T>
T* MakeAppender(const char* kind) {
  // The nothrow form returns null when memory runs out, so the failure is reported to the debugger
  // and the caller gets null, not an exception.
  T* appender = new (std::nothrow) T();
  if (!appender) {
    win::OutputDebugString(std::string("***Error:failed to new a ") + kind + "!***\n");
    return nullptr;
  }
  if (!appender->Init()) {
    win::OutputDebugString(std::string("***Error:failed to initialize a ") + kind + "!***\n");
    // Nobody holds a count yet, so the object is deleted directly, without Release or Close.
    delete appender;
    return nullptr;
  }
  return appender;
}

}  // namespace

// The base.

Appender::~Appender() { delete[] name_; }

// The first name stays; later calls and null are ignored. GetName hands out this pointer, which
// therefore remains valid until the appender is destroyed.
void Appender::SetName(const char* name) {
  if (name_ || !name) return;
  size_t n = strlen(name);
  name_ = new char[n + 1];
  memcpy(name_, name, n + 1);
}

void Appender::Release() {
  // The holder that takes the count from 1 is the last one.
  if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    // Close must run before the delete: it is virtual, and once the base destructor runs the
    // derived override can no longer be reached.
    Close();
    delete this;
  }
}

bool Appender::TakeHandout() {
  int32_t n = count_.load(std::memory_order_acquire);
  // A plain increment could revive an appender whose last holder is already closing it. A failed
  // exchange reloads n, so zero is tested again before each try.
  while (n > 0) {
    if (count_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) {
      handouts_.fetch_add(1, std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

// A new appender has a count of zero, which TakeHandout would refuse. Call this before others can
// reach the object.
void Appender::TakeHandoutOfNew() {
  count_.fetch_add(1, std::memory_order_relaxed);
  handouts_.fetch_add(1, std::memory_order_relaxed);
}

// Does nothing when no handout is open. The attaching holder must add its own count first: a
// handout gives count 1, attaching makes it 2, and the drop returns it to 1. In the reverse order
// the drop would delete the appender.
void Appender::DropHandout() {
  int32_t n = handouts_.load(std::memory_order_relaxed);
  while (n > 0) {
    if (handouts_.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
      Release();
      return;
    }
  }
}

// Without a settings record or a "bintype" the result is empty, which makes AppendBinAsText return
// false.
std::string Appender::BinType() const { return data_ ? data_->Get("bintype") : std::string(); }

bool Appender::AppendBinAsText(const unsigned char* data, unsigned long len) {
  std::string type = BinType();
  if (qor_platform::GbkEqualNoCase(type, "mbcs")) {
    // The block is a narrow line with its zero; one without is cut at its end.
    AppendA(std::string(reinterpret_cast<const char*>(data), len).c_str());
  } else if (qor_platform::GbkEqualNoCase(type, "unicode")) {
    // An odd last byte is dropped: 5 bytes give 2 units. Copying also avoids reading the block as
    // char16_t at an unaligned address.
    std::u16string text(len / 2, u'\0');
    memcpy(&text[0], data, text.size() * 2);
    AppendW(text.c_str());
  } else if (qor_platform::GbkEqualNoCase(type, "base64")) {
    // Base64 needs 4 characters for every 3 bytes begun, and the size leaves room beyond that. For
    // 1 byte the buffer has 5 places and the encoder is offered 4, so the last zero remains as
    // terminator.
    std::vector<char> out(static_cast<size_t>(len * 1.4 + 4), 0);
    crpty::Base64Encode(data, static_cast<int>(len), out.data(), static_cast<int>(out.size()) - 1);
    AppendA(out.data());
  } else {
    return false;
  }
  return true;
}

// Callbacks.

Appender* CallAppender::CreateAppender(const char* name, LogCallback callback, void* user) {
  CallAppender* a = MakeAppender<CallAppender>("CallAppender");
  if (!a) return nullptr;
  a->SetName(name);
  // No level is given: every line of every level passes.
  a->SetAboveLevel(true);
  a->callback_ = callback;
  a->user_ = user;
  return a;
}

// Later lines find no callback and are dropped.
void CallAppender::Close() {
  callback_ = nullptr;
  user_ = nullptr;
}

void CallAppender::AppendA(const char* text) {
  if (!callback_) return;
  // The record lives on the stack and only points at the caller's text, so a callback must copy
  // whatever it keeps.
  LogRespond respond{text, 1};
  callback_(&respond, user_);
}

void CallAppender::AppendW(const char16_t* text) {
  if (!callback_) return;
  LogRespond respond{text, 2};
  callback_(&respond, user_);
}

void CallAppender::AppendBin(const unsigned char*, unsigned long) {
  win::OutputDebugString(kNoBytes);
}

// The console.

Appender* ConsoleAppender::CreateAppender(const char* name, int level, bool above) {
  ConsoleAppender* a = MakeAppender<ConsoleAppender>("ConsoleAppender");
  if (!a) return nullptr;
  a->SetName(name);
  a->SetLevel(level);
  a->SetAboveLevel(above);
  return a;
}

// The console opens with the first line, not with the appender. If that fails the flag stays
// false, and the next line tries again.
bool ConsoleAppender::EnsureConsole() {
  if (console_) return true;
  if (!win::AllocConsole()) return false;
  win::SetConsoleTitle("Debug 窗口");
  win::SetConsoleTextAttribute(win::FOREGROUND_RED);
  uint32_t written = 0;
  win::WriteConsole("***请勿关闭控制台，否则将会退出进程！***\n", &written);
  win::SetConsoleTextAttribute(win::FOREGROUND_RED | win::FOREGROUND_GREEN | win::FOREGROUND_BLUE);
  console_ = true;
  return true;
}

// Only the flag is cleared; the console itself is not released here.
void ConsoleAppender::Close() { console_ = false; }

void ConsoleAppender::AppendA(const char* text) {
  if (!text || !EnsureConsole()) return;
  // Pieces of at most 1024 characters, never splitting a double-byte one.
  std::string_view rest(text);
  while (!rest.empty()) {
    size_t n = 0;
    while (n < rest.size()) {
      size_t step = qor_platform::GbkCharSize(rest, n);
      // With 1023 bytes taken, a double-byte character would make 1025, so the piece ends there
      // and the character opens the next one.
      if (n + step > 1024) break;
      n += step;
    }
    uint32_t written = 0;
    if (!win::WriteConsole(rest.substr(0, n), &written)) {
      win::OutputDebugString("Failed to output msg!\n");
      return;
    }
    rest.remove_prefix(n);
  }
}

void ConsoleAppender::AppendW(const char16_t* text) {
  if (!text || !EnsureConsole()) return;
  std::u16string_view rest(text);
  while (!rest.empty()) {
    // If the unit at index 1023 is a leading surrogate, the piece shrinks to 1023 units and the
    // pair moves on whole.
    size_t n = rest.size() < 1024 ? rest.size() : 1024;
    // A surrogate pair stays in one piece.
    if (n == 1024 && rest[n - 1] >= 0xD800 && rest[n - 1] <= 0xDBFF) --n;
    uint32_t written = 0;
    if (!win::WriteConsoleW(rest.substr(0, n), &written)) {
      win::OutputDebugString("Failed to output msg!\n");
      return;
    }
    rest.remove_prefix(n);
  }
}

// Without a usable "bintype" the block is dropped and only a notice reaches the debugger.
void ConsoleAppender::AppendBin(const unsigned char* data, unsigned long len) {
  if (!AppendBinAsText(data, len)) win::OutputDebugString(kNoBytes);
}

// The debugger output.

Appender* COutputDebugAppender::CreateAppender(const char* name, int level, bool above) {
  COutputDebugAppender* a = MakeAppender<COutputDebugAppender>("OutputDebugAppender");
  if (!a) return nullptr;
  a->SetName(name);
  a->SetLevel(level);
  a->SetAboveLevel(above);
  return a;
}

void COutputDebugAppender::AppendA(const char* text) {
  if (text) win::OutputDebugString(text);
}

void COutputDebugAppender::AppendW(const char16_t* text) {
  if (text) win::OutputDebugStringW(text);
}

void COutputDebugAppender::AppendBin(const unsigned char* data, unsigned long len) {
  if (!AppendBinAsText(data, len)) win::OutputDebugString(kNoBytes);
}

}  // namespace qor_base
