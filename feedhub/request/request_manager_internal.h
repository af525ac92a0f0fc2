// The request manager: makes the condition views of requests and keeps a
// table of the pending ones, into which a new request is absorbed (a pending
// request already covers it), merged with the related ones into one wider
// request that replaces them, or added unchanged. The cache pool embeds one,
// each request group one of its own. One thread (the kernel command thread).
#pragma once

#include <cstdint>
#include <vector>

#include "feedhub/request/request_table_internal.h"

namespace feedhub {

class CRequestManager {
 public:
  // What MergeOrAdd did.
  enum Outcome { kAdded = 0, kAbsorbed = 1, kMerged = 2 };

  CRequestManager() = default;
  virtual ~CRequestManager() = default;
  CRequestManager(const CRequestManager&) = delete;
  CRequestManager& operator=(const CRequestManager&) = delete;

  // A new view with an empty condition set; the caller owns it.
  virtual ParsedRequst* NewParsedRequst();
  // A view of the request, made by NewParsedRequst, attached and built.
  ParsedPtr MakeParsedRequst(RequestPtr request);

  // Appends r's related pending requests (oldest first) and returns their number.
  int SearchRelated(std::vector<ParsedPtr>& out, const ParsedPtr& r);
  // For a built new request r, with related empty on entry:
  // - no related pending request: to_send is a fresh view of r's text,
  //   added to the table: kAdded;
  // - exactly one, which covers r: kAbsorbed, to_send untouched;
  // - otherwise: to_send is the merged request of the related ones and r,
  //   which replaces the related ones in the table: kMerged, and related
  //   holds the replaced requests.
  int MergeOrAdd(std::vector<ParsedPtr>& related, const ParsedPtr& r, ParsedPtr& to_send);
  // The request that covers every member: their fields (none once a member
  // has none), the union of the first member's string conditions (a name
  // that some member leaves unrestricted goes), the hull of its number
  // conditions, a range that joins the members' ranges while no member
  // widens the conditions (else everything), the widest response_times and
  // the smallest cache_timeout. Its text is its canonical string; it is
  // parsed again when its view is made. Null for no members.
  RequestPtr BuildMerged(const std::vector<ParsedPtr>& members, int32_t id);

  RequestTable& table() { return table_; }

 private:
  RequestTable table_;
};

}  // namespace feedhub
