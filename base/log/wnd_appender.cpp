/*
 * Hands log lines to a window's thread. Each line is copied into the appender's pending queue, and
 * a message carrying only the appender's id is posted; the window procedure gives that id to
 * GetMsgInfo, takes the oldest line and frees it with FreeMsgInfo. A late message is harmless,
 * because an id whose appender has gone is simply not found. Where both locks are needed,
 * LivingLock is taken before the appender's cs_.
 */
#include <cstring>
#include <map>

#include "base/log/appender.h"
#include "base/runtime/critical_section.h"
#include "platform/win/debug_output.h"
#include "platform/win/handle_table.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace qor_base {

namespace {

// The living window appenders by id. Never destroyed: appenders of static
// loggers leave it at exit.
std::map<uint32_t, WndAppender*>& Living() {
  static auto* living = new std::map<uint32_t, WndAppender*>;
  return *living;
}

CriticalSection& LivingLock() {
  static auto* cs = new CriticalSection;
  return *cs;
}

// Copies n + 1 characters to include the zero. The kind must fit the character type, 1 for char
// and 2 for char16_t, because FreeMsgInfo picks its delete[] by it.
template <typename Char>
MsgInfo* Copy(const Char* text, int kind) {
  size_t n = std::char_traits<Char>::length(text);
  Char* copy = new Char[n + 1];
  std::memcpy(copy, text, (n + 1) * sizeof(Char));
  return new MsgInfo{copy, kind};
}

}  // namespace

void FreeMsgInfo(MsgInfo* info) {
  if (!info) return;
  if (info->kind == 1) delete[] static_cast<char*>(info->text);
  if (info->kind == 2) delete[] static_cast<char16_t*>(info->text);
  info->kind = -1;
  delete info;
}

Appender* WndAppender::CreateAppender(const char* name, win::HWND window, unsigned int message) {
  WndAppender* a = new (std::nothrow) WndAppender;
  if (!a) {
    win::OutputDebugString("***Error:failed to new a WndAppender!***\n");
    return nullptr;
  }
  // Id 0 means that the handle table gave none; without an id no message could lead back to this
  // appender.
  if (!a->Init() || a->id_ == 0) {
    win::OutputDebugString("***Error:failed to initialize a WndAppender!***\n");
    delete a;
    return nullptr;
  }
  a->SetName(name);
  // No level is given: every line of every level passes.
  a->SetAboveLevel(true);
  a->window_ = window;
  a->message_ = message;
  return a;
}

WndAppender::WndAppender() {
  AutoLock hold(LivingLock());
  // The table holds no ownership: the appender ends its own id when it goes.
  id_ = qor_platform::HandleTable::Instance().Add(qor_platform::HandleKind::kObject,
                                                  std::shared_ptr<void>(this, [](void*) {}));
  if (id_ != 0) Living()[id_] = this;
}

// Holding LivingLock makes the destructor wait for a GetMsgInfo in progress, and later calls no
// longer find the id. Only then are the unread lines freed.
WndAppender::~WndAppender() {
  AutoLock hold(LivingLock());
  if (id_ != 0) {
    Living().erase(id_);
    qor_platform::HandleTable::Instance().Release(id_, qor_platform::HandleKind::kObject);
  }
  win::CriticalSectionLock own(cs_);
  for (MsgInfo* info : pending_) FreeMsgInfo(info);
  pending_.clear();
}

MsgInfo* WndAppender::GetMsgInfo(unsigned int, win::LPARAM lparam) {
  AutoLock hold(LivingLock());
  // Checked before the cast to 32 bits, which could otherwise turn a larger value into some valid
  // id.
  if (lparam <= 0 || lparam > INT32_MAX) return nullptr;
  uint32_t id = static_cast<uint32_t>(lparam);
  if (!qor_platform::HandleTable::Instance().Lookup(id, qor_platform::HandleKind::kObject,
                                                    "WndAppender::GetMsgInfo"))
    return nullptr;
  // The table's kind covers objects in general, so only this map proves that the id belongs to a
  // window appender. The lock stays held through TakeOldest, which keeps the appender alive
  // meanwhile.
  auto it = Living().find(id);
  return it == Living().end() ? nullptr : it->second->TakeOldest();
}

MsgInfo* WndAppender::TakeOldest() {
  win::CriticalSectionLock own(cs_);
  if (pending_.empty()) return nullptr;
  MsgInfo* info = pending_.front();
  pending_.pop_front();
  return info;
}

// Queues the line before posting, so the window's thread finds it however soon the message
// arrives. cs_ is held throughout, so when posting fails the last entry is still this one.
void WndAppender::Post(MsgInfo* info) {
  win::CriticalSectionLock own(cs_);
  pending_.push_back(info);
  if (!win::PostMessage(window_, message_, 0, static_cast<win::LPARAM>(id_))) {
    pending_.pop_back();
    FreeMsgInfo(info);
  }
}

void WndAppender::AppendA(const char* text) {
  if (!text || message_ == 0 || !win::IsWindow(window_)) return;
  Post(Copy(text, 1));
}

void WndAppender::AppendW(const char16_t* text) {
  if (!text || message_ == 0 || !win::IsWindow(window_)) return;
  Post(Copy(text, 2));
}

void WndAppender::AppendBin(const unsigned char*, unsigned long) {
  win::OutputDebugString("Cannot output bytes data!\n");
}

void WndAppender::Close() {
  win::CriticalSectionLock own(cs_);
  window_ = nullptr;
  message_ = 0;
}

}  // namespace qor_base
