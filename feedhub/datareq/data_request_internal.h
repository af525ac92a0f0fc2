// A data request: one caller's request inside feedhub and the first service
// of its chain (service_internal.h). It hands the request to the service
// that owns its container (a proxy or a request group), takes the answers
// that come back, marks the last one and posts each to the caller's
// callback through the callback executor. A DataRequestContainer is the set
// of requests of one proxy or group and says where their callbacks go.
//
// Threads: the kernel command thread only; nothing here takes a lock.
// Ownership: a request holds itself (its self reference) until its first
// session ends; its container and the process-wide request map hold
// it only while it is entered there.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>

#include "feedhub/service/service_internal.h"
#include "feedhub/util/node_pool_internal.h"
#include "platform/win/window_types.h"

namespace feedhub {

class DataRequestContainer;

// The request-id word: the low 24 bits count 1..16777215 and wrap to 1; the
// upper 8 are those the server gave at login (0 until then). An id that a
// request alive still holds is skipped: the id handed out is held until
// ReleaseRequestId (a DataRequest releases its own when it goes).
int32_t NextRequestId();
void ReleaseRequestId(int32_t id);
void SetRequestIdHighBits(uint32_t high);  // the upper 8 bits, in place
// The whole word, as the login sends it.
uint32_t RequestIdWord();
// The login reply's word: with any of bits 24 to 30 set, only those bits
// are taken from it; otherwise it replaces the word whole.
void MergeRequestIdWord(uint32_t reply);
// Tests put the counter where they need it (the low 24 bits).
void SetRequestIdCounterForTest(uint32_t low);

class DataRequest : public Service {
 public:
  DataRequest(int32_t id, DataRequestContainer* container, RequestPtr request);
  ~DataRequest() override;

  // Starts the request's first session. `answer` (may be null) is the
  // caller's place for an immediate answer: a record the caller gave, filled
  // when the answer is at hand. False when the chain refused it.
  bool Start(ResponsePtr* answer);
  // As Start, and waits for the answer, which `answer` then holds.
  bool StartSync(ResponsePtr* answer);
  // Cancels every session of the request and releases its id, so that no
  // further answer reaches the caller, not even one already queued.
  void Cancel();
  // Posts one answer to the callback; false, with the answer dropped, when
  // there is no callback or answer, or the request is cancelled.
  bool PostResponse(const ResponsePtr& response);

  bool onRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) override;
  bool onCancelRequest(const SessionPtr& session, const RequestPtr& request) override;
  bool onResponse(const SessionPtr& session, const SessionPtr& child, const RequestPtr& request,
                  const ResponsePtr& response, int32_t tag) override;
  bool onException(const SessionPtr& session, const SessionPtr& child, const RequestPtr& request,
                   const ResponsePtr& response, int32_t tag) override;
  bool onSessionStart(const SessionPtr& session) override;
  bool onSessionEnd(const SessionPtr& session) override;

  int32_t id() const { return id_; }
  // The request's text: as given until it starts, canonical from then on.
  const std::string& text() const;
  const RequestPtr& request() const { return request_; }
  DataRequestContainer* container() const { return container_; }
  bool cancelled() const { return cancelled_; }
  void SetCallback(DSResponseCallback callback, void* user) {
    callback_ = callback;
    user_ = user;
  }

 private:
  bool Begin(ResponsePtr* answer, bool synchronous);

  int32_t id_;
  DataRequestContainer* container_;
  RequestPtr request_;
  bool synchronous_ = false;
  bool cancelled_ = false;
  bool hold_ = false;  // answers are not posted while a wait takes the first
  DSResponseCallback callback_ = nullptr;
  void* user_ = nullptr;
};

using DataRequestPtr = std::shared_ptr<DataRequest>;

// Every request in any container, by id; its nodes come from a pool of its
// own.
using RequestIndex = std::pmr::map<int32_t, DataRequest*>;
RequestIndex& RequestMap();
// The request of that id in any container, or null.
DataRequest* FindRequest(int32_t id);

class DataRequestContainer {
 public:
  enum Kind : int32_t { kProxy = 0, kGroup = 1 };

  explicit DataRequestContainer(int32_t kind) : kind_(kind) {}
  // Cancels every request still in it.
  virtual ~DataRequestContainer();
  DataRequestContainer(const DataRequestContainer&) = delete;
  DataRequestContainer& operator=(const DataRequestContainer&) = delete;

  // Where the callbacks go: true with a window and message, false when
  // they run on the executor.
  virtual bool GetCallbackWindow(win::HWND* window, uint32_t* message);
  // 1: request texts come in UTF-8; 0: ANSI; -1: not said.
  virtual int32_t GetRequestCode();
  virtual void AddRequest(const DataRequestPtr& request);
  virtual void RemoveRequest(DataRequest* request);
  // The service requests are handed to: the proxy or the group.
  virtual ServicePtr GetOwnerService() = 0;

  // A parsed request with the next id, entered here; null for a text that
  // does not parse or asks for no answers.
  DataRequest* CreateRequest(const char* text);
  // Cancels every request in it.
  void CancelAll();

  int32_t kind() const { return kind_; }
  const std::pmr::map<int32_t, DataRequestPtr>& requests() const { return requests_; }

 private:
  int32_t kind_;
  // The map's nodes, reused as requests come and go; made before the map.
  datamodule_util::NodePool nodes_;
  std::pmr::map<int32_t, DataRequestPtr> requests_{&nodes_};
};

}  // namespace feedhub
