// The cache stage in front of every proxy: each request that reaches a
// proxy first runs through it. It answers the request from a cache entry
// that covers it, attaches it to an entry whose data is on its way, merges
// it with pending requests for the same kind of data, or opens one fetch
// session per entry that goes on to the proxy's own handlers (the onCS*
// slots, which the proxies implement). The fetch session's answers are
// stored in the entry and every waiting session gets its own cut of them.
// A request not to be cached passes straight to the proxy's handlers.
//
// Kernel command thread only; no locks. Handlers may re-enter one another
// through deliveries, cancels and end checks.
#pragma once

#include <cstdint>
#include <vector>

#include "feedhub/cache/dm_cache_internal.h"
#include "feedhub/service/service_internal.h"

namespace feedhub {

// A new record with the four words of the source and a clone of its table.
ResponsePtr CloneResponse(const ResponsePtr& response);

class CacheService : public Service {
 public:
  enum Related : int32_t { kIncorrect = -1, kNew = 0, kCovered = 1, kMerged = 2 };

  SessionPtr CreateSession() override;
  bool onRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) override;
  bool onCancelRequest(const SessionPtr& session, const RequestPtr& request) override;
  bool onResponse(const SessionPtr& session, const SessionPtr& child, const RequestPtr& request,
                  const ResponsePtr& response, int32_t tag) override;
  bool onException(const SessionPtr& session, const SessionPtr& child, const RequestPtr& request,
                   const ResponsePtr& response, int32_t tag) override;
  bool onSessionStart(const SessionPtr& session) override;
  bool onSessionEnd(const SessionPtr& session) override;

  // The proxy's own handling, after the cache stage's; defaults false.
  virtual bool onCSSessionStart(const SessionPtr& session);
  virtual bool onCSRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request);
  virtual bool onCSResponse(const SessionPtr& session, const SessionPtr& child, const RequestPtr& request,
                            const ResponsePtr& response, int32_t tag);
  virtual bool onCSException(const SessionPtr& session, const SessionPtr& child,
                             const RequestPtr& request, const ResponsePtr& response, int32_t tag);
  virtual bool onCSSessionEnd(const SessionPtr& session);
  virtual bool onCSCancelRequest(const SessionPtr& session, const RequestPtr& request);

  // Files the request with the pool's request manager: kIncorrect, kNew
  // (to_send is the new pending request), kCovered (related holds the one
  // request that covers it) or kMerged (to_send is the merged request,
  // related the ones it replaces). own is the request's own view.
  // With `remember`, a covered finding goes into the recent findings below.
  int FindRelated(std::vector<ParsedPtr>& related, ParsedPtr& to_send, ParsedPtr& own,
                  const RequestPtr& q, bool remember = false);
  // What the cache asks for instead: every answer, the whole range or every
  // field where the request allows it; q itself when nothing widens.
  static RequestPtr AdjustRequest(const RequestPtr& q);
  // False, with the error line, for a number range whose upper bound is
  // below its lower one.
  static bool CheckRanges(const ConditionSet& conditions);
  // After its first answer such a request gets each answer cut from the new
  // response alone.
  static bool IsIncremental(const Request& request);
  bool HandleEvent(const SessionPtr& session, const SessionPtr& child, const RequestPtr& request,
                   const ResponsePtr& response, bool is_response);
  // Cancels the fetch of an entry nobody waits for; moves a complete entry
  // nobody holds to the temporary segment and destroys an empty one.
  bool ReleaseIfIdle(CDMCache* entry);

  bool enabled = false;  // "enable_cache"

 private:
  // A request asked again while the pool's pending requests are as they
  // were is covered by the same one: onRequest recalls the last few such
  // findings instead of building the request's view and searching again.
  // Each holds its own view over a copy of the request, so nothing an asker
  // does to its own request changes it; a finding whose table version has
  // passed is dropped when met. A recalled view is shared: nothing may
  // change, file or fetch with it, so the branches that would make the
  // request's own view first.
  struct CoveredFinding {
    uint64_t version = 0;  // the pool's request table's, when found
    ParsedPtr own;         // over a copy of the asked request
    ParsedPtr covering;
  };
  static constexpr int kCoveredFindings = 8;
  const CoveredFinding* Recall(const Request& q);
  void Remember(const RequestPtr& q, const ParsedPtr& covering);

  CoveredFinding findings_[kCoveredFindings];
  int next_finding_ = 0;
};

}  // namespace feedhub
