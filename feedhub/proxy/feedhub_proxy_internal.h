// A proxy: one node of feedhub's proxy tree. It is at once a service with
// the cache stage in front, a tree node, the container of the data requests
// made through it and the owner of its request groups. A request the cache
// stage does not answer goes on to the parent proxy, up to the root, which
// sends it to the server; the answers come back down the same way.
//
// A proxy takes a configuration text of items "key=value" joined by "&":
// where its callbacks go, whether its cache stage is on, the cache limits
// and the text code of its requests. Credentials in it are not kept once it
// is parsed.
//
// Kernel command thread only; the proxy counter, the registry and the tree
// carry no lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "feedhub/cachesvc/cache_service_internal.h"
#include "feedhub/datareq/data_request_internal.h"
#include "feedhub/group/request_group_internal.h"
#include "feedhub/util/dm_tree_internal.h"

namespace feedhub {

class FeedHub : public CacheService,
                public datamodule_util::CDMTree,
                public DataRequestContainer,
                public RequestGroupContainer {
 public:
  // Takes the next proxy id, joins the parent's children and the registry.
  explicit FeedHub(FeedHub* parent);
  ~FeedHub() override;

  void set_config_text(const std::string& text) { config_text_ = text; }
  const std::string& config_text() const { return config_text_; }
  // Parses the configuration text once; later calls read nothing. The
  // values of "user_name" and "user_password" are blanked in the stored
  // text. Always true.
  bool ParseConfig();
  // One configuration item; false for a key this proxy does not know.
  virtual bool SetConfigValue(const std::string& key, const std::string& value);

  // The proxy's own window and message when both are set, else its
  // parent's; false at a root without them.
  bool GetCallbackWindow(win::HWND* window, uint32_t* message) override;
  // 1 UTF-8, 0 ANSI; "parent" takes the parent's (0 at the root).
  int32_t GetRequestCode() override;
  ServicePtr GetOwnerService() override { return self(); }
  bool GetGroupCallbackWindow(win::HWND* window, uint32_t* message) override {
    return GetCallbackWindow(window, message);
  }
  int32_t GetGroupRequestCode() override { return GetRequestCode(); }
  ServicePtr GetGroupOwnerService() override { return self(); }

  bool onCSSessionStart(const SessionPtr& session) override;
  bool onCSRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) override;
  bool onCSResponse(const SessionPtr& session, const SessionPtr& child, const RequestPtr& request,
                    const ResponsePtr& response, int32_t tag) override;
  bool onCSException(const SessionPtr& session, const SessionPtr& child, const RequestPtr& request,
                     const ResponsePtr& response, int32_t tag) override;
  bool onCSSessionEnd(const SessionPtr& session) override;
  bool onCSCancelRequest(const SessionPtr& session, const RequestPtr& request) override;

  // Cancels every request and group here and in every proxy below (those
  // below first).
  virtual bool CancelAll();
  // Ends the proxy's life in the tree: cancels everything, leaves the
  // parent and the registry, drops the self reference.
  virtual void Close();

  int32_t proxy_id() const { return proxy_id_; }
  FeedHub* parent_proxy() const { return static_cast<FeedHub*>(parent()); }
  win::HWND callback_window() const { return callback_window_; }
  uint32_t callback_message() const { return callback_message_; }
  bool enable_cache() const { return enable_cache_; }
  int32_t max_cache_count() const { return max_cache_count_; }
  int32_t max_cache_memory_size() const { return max_cache_memory_size_; }
  int32_t request_code() const { return request_code_; }
  bool closed() const { return closed_; }

 private:
  int32_t proxy_id_;
  std::string config_text_;
  win::HWND callback_window_ = nullptr;
  uint32_t callback_message_ = 0;
  bool enable_cache_ = false;
  int32_t max_cache_count_ = -1;
  int32_t max_cache_memory_size_ = -1;
  int32_t request_code_ = 0;
  bool config_parsed_ = false;
  bool closed_ = false;
};

using FeedHubPtr = std::shared_ptr<FeedHub>;

// Every proxy by id: a table for the ids 0..255, a map for the others.
class ProxyRegistry {
 public:
  static ProxyRegistry& GetInstance();
  // Enters the proxy, or forgets the id for a null one.
  void Register(int32_t id, FeedHub* proxy);
  FeedHub* Lookup(int32_t id) const;
  bool InTable(int32_t id) const { return id >= 0 && id < kTableSize && table_[id]; }

 private:
  static constexpr int32_t kTableSize = 256;
  FeedHub* table_[kTableSize] = {};
  std::map<int32_t, FeedHub*> others_;
};

}  // namespace feedhub
