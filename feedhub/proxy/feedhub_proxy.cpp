/*
 * Builds the proxy tree and moves requests along it. The constructor links a node to its parent
 * and enters it in the registry; ParseConfig then feeds each configuration item through the
 * virtual SetConfigValue, so a derived proxy sees the keys first. Requests climb through
 * onCSRequest to the parent's service, and answers and exceptions are delivered to the session
 * they belong to. Close cancels and unlinks before it drops the self reference, which may be what
 * keeps the proxy alive.
 */
#include "feedhub/proxy/feedhub_proxy_internal.h"

#include <vector>

#include "feedhub/module/feedhub_log_internal.h"
#include "platform/win/window.h"

namespace feedhub {

namespace {

int32_t g_proxy_counter = 0;

// A decimal number from the start of the value, as atoi reads one.
int32_t Number(const std::string& value) { return TextToInt32(value); }

int32_t RequestIdOf(const SessionPtr& session) {
  return session && session->request ? session->request->id : 0;
}

// Keys whose values are not kept once the configuration is read.
bool IsCredential(const std::string& key) { return key == "user_name" || key == "user_password"; }

}  // namespace

ProxyRegistry& ProxyRegistry::GetInstance() {
  static ProxyRegistry registry;
  return registry;
}

// A null proxy empties its table slot, but outside the table it erases the key, so others_ holds
// no null pointers. Id 255 is the last in the table; 256 goes to the map.
void ProxyRegistry::Register(int32_t id, FeedHub* proxy) {
  if (id >= 0 && id < kTableSize) {
    table_[id] = proxy;
  } else if (proxy) {
    others_[id] = proxy;
  } else {
    others_.erase(id);
  }
}

FeedHub* ProxyRegistry::Lookup(int32_t id) const {
  if (id >= 0 && id < kTableSize) return table_[id];
  auto found = others_.find(id);
  return found == others_.end() ? nullptr : found->second;
}

// The counter is raised before it is read, so the first proxy gets id 1. Only a node without any
// links yet is appended to the parent.
FeedHub::FeedHub(FeedHub* parent) : DataRequestContainer(kProxy), proxy_id_(++g_proxy_counter) {
  if (parent && !this->parent() && !prev_sibling() && !next_sibling()) CDMTree::AppendChild(parent, this);
  ProxyRegistry::GetInstance().Register(proxy_id_, this);
}

FeedHub::~FeedHub() {
  // After Close the lookup gives null and nothing is done. The comparison also leaves the entry
  // alone if the id stands for another proxy.
  if (ProxyRegistry::GetInstance().Lookup(proxy_id_) == this)
    ProxyRegistry::GetInstance().Register(proxy_id_, nullptr);
  // Children outlive their parent as roots of their own.
  while (CDMTree* child = first_child()) child->Unlink();
}

bool FeedHub::SetConfigValue(const std::string& key, const std::string& value) {
  if (key == "callback_window") {
    win::HWND window = qor_platform::HwndFromId(static_cast<uint32_t>(Number(value)));
    // A handle that names no existing window is stored as null, which makes GetCallbackWindow turn
    // to the parent.
    callback_window_ = win::IsWindow(window) ? window : nullptr;
  } else if (key == "callback_message") {
    callback_message_ = static_cast<uint32_t>(Number(value));
  } else if (key == "enable_cache") {
    enable_cache_ = Number(value) != 0;
  } else if (key == "max_cache_count") {
    max_cache_count_ = Number(value);
  } else if (key == "max_cache_memory_size") {
    max_cache_memory_size_ = Number(value);
  } else if (key == "request_code") {
    // A value other than these three leaves the code unchanged; -1 is the mark on which
    // GetRequestCode climbs.
    if (value == "utf-8") {
      request_code_ = 1;
    } else if (value == "ansi") {
      request_code_ = 0;
    } else if (value == "parent") {
      request_code_ = -1;
    }
  } else {
    return false;
  }
  return true;
}

bool FeedHub::ParseConfig() {
  if (config_parsed_) return true;
  std::string kept;  // the text as stored, with credentials blanked
  size_t from = 0;
  const std::string& text = config_text_;
  // For "a=1&b=2", of size 7, the items start at 0 and 4; then from becomes 8 and the loop ends.
  // Because the test is <=, a trailing "&" gives one more, empty item, which breaks the walk and
  // is copied back as the rest.
  while (from <= text.size()) {
    size_t end = text.find('&', from);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(from, end - from);
    size_t equal = item.find('=');
    // An item without "=" names nothing; it is skipped.
    std::string key = equal == std::string::npos ? item : item.substr(0, equal);
    if (key.empty()) break;
    if (equal != std::string::npos) {
      std::string value = item.substr(equal + 1);
      SetConfigValue(key, value);
      if (IsCredential(key)) {
        // Overwrite the secret before the copy is let go.
        value.assign(value.size(), '\0');
        item = key + "=";
      }
    }
    kept += (kept.empty() ? "" : "&") + item;
    from = end + 1;
  }
  // The walk stopped at an item without a key: the rest stays as it was.
  if (from <= text.size()) kept += (kept.empty() ? "" : "&") + text.substr(from);
  // Blank the secrets in the stored text in place, then keep the clean copy.
  config_text_.assign(config_text_.size(), '\0');
  config_text_ = kept;
  config_parsed_ = true;
  enabled = enable_cache_;
  // Limits not named in the configuration are passed on as -1, their initial value.
  if (enable_cache_) CDMCachePool::GetInstance()->SetLimits(max_cache_count_, max_cache_memory_size_);
  return true;
}

bool FeedHub::GetCallbackWindow(win::HWND* window, uint32_t* message) {
  // Window and message are taken as a pair from one proxy: a node with a window but no message
  // uses neither and asks its parent for both.
  if (callback_window_ && callback_message_ != 0) {
    *window = callback_window_;
    *message = callback_message_;
    return true;
  }
  if (FeedHub* up = parent_proxy()) return up->GetCallbackWindow(window, message);
  return false;
}

int32_t FeedHub::GetRequestCode() {
  // The initial code is 0, so a proxy inherits only when configured with "parent"; a chain of such
  // proxies climbs until one has its own code.
  if (request_code_ != -1) return request_code_;
  if (FeedHub* up = parent_proxy()) return up->GetRequestCode();
  return 0;
}

bool FeedHub::onCSSessionStart(const SessionPtr& session) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d FeedHub::onSessionStart", RequestIdOf(session));
  return true;
}

bool FeedHub::onCSSessionEnd(const SessionPtr& session) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d FeedHub::onSessionEnd", RequestIdOf(session));
  return true;
}

// Returns false without a parent, since there is nobody to pass the request to. The session's own
// tag goes along with the forwarded request.
bool FeedHub::onCSRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d FeedHub::onRequest", RequestIdOf(session));
  FeedHub* up = parent_proxy();
  if (!up) return false;
  return ForwardRequest(&answer, session, up->self(), request, session->tag);
}

bool FeedHub::onCSResponse(const SessionPtr& session, const SessionPtr&, const RequestPtr&,
                           const ResponsePtr& response, int32_t) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d FeedHub::onResponse", RequestIdOf(session));
  DeliverResponse(session, response);
  return true;
}

bool FeedHub::onCSException(const SessionPtr& session, const SessionPtr&, const RequestPtr&,
                            const ResponsePtr& response, int32_t) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d FeedHub::onException", RequestIdOf(session));
  DeliverException(session, response);
  return true;
}

bool FeedHub::onCSCancelRequest(const SessionPtr& session, const RequestPtr&) {
  QOR_FEEDHUB_LOG(kLogDebug, "%d FeedHub::onCancelRequest", RequestIdOf(session));
  return true;
}

bool FeedHub::CancelAll() {
  // The children are gathered as strong references first, because cancelling one may unlink or
  // release it and break a walk over the sibling links. Children without a self reference are
  // passed over.
  std::vector<FeedHubPtr> children;
  for (CDMTree* child = first_child(); child; child = child->next_sibling()) {
    auto* proxy = static_cast<FeedHub*>(child);
    if (ServicePtr held = proxy->self()) children.push_back(std::static_pointer_cast<FeedHub>(held));
  }
  for (const FeedHubPtr& child : children) child->CancelAll();
  DataRequestContainer::CancelAll();
  CancelAllGroups();
  return true;
}

void FeedHub::Close() {
  // Keeps the object alive until the end of this method; without it DropSelf could destroy the
  // proxy while its own method still runs.
  ServicePtr hold = self();
  CancelAll();
  RemoveAllGroups();
  Unlink();
  if (ProxyRegistry::GetInstance().Lookup(proxy_id_) == this)
    ProxyRegistry::GetInstance().Register(proxy_id_, nullptr);
  closed_ = true;
  DropSelf();
}

}  // namespace feedhub
