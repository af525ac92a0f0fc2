// The tests' own top of the chain: a service that answers every request
// from a table the test builds ("v:i" rows), at once or when the test says,
// or stays silent, or raises an exception. Kernel command thread (the test's
// own thread here).
#pragma once

#include <memory>
#include <vector>

#include "base/table/table.h"
#include "feedhub/service/service_internal.h"

namespace feedhub_test {

using feedhub::RequestPtr;
using feedhub::ResponsePtr;
using feedhub::SessionPtr;

// A response of the type whose table has one row per value.
inline ResponsePtr TableAnswer(std::vector<int> values, int32_t type = 0) {
  auto response = std::make_shared<DSResponse>();
  response->type = type;
  response->flags = DSR_FLAG_SERVER;
  response->data = table_create("v:i", static_cast<int>(values.size()), "t");
  for (size_t row = 0; row < values.size(); ++row)
    table_set_int(response->data, static_cast<int>(row), 0, values[row]);
  return response;
}

class TestUpstream : public feedhub::Service {
 public:
  enum Mode { kAnswerNow, kSilent, kException, kEmptyRecord };

  bool onRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr&) override {
    ++requests;
    session->waiting = true;
    open.push_back(session);
    switch (mode) {
      case kAnswerNow: DeliverResponse(session, TableAnswer(values)); break;
      case kException: DeliverException(session, TableAnswer({}, -1)); break;
      case kEmptyRecord: answer.reset(); break;
      case kSilent: break;
    }
    return true;
  }
  bool onCancelRequest(const SessionPtr&, const RequestPtr&) override {
    ++cancels;
    return true;
  }
  // Answers the n-th request that reached it.
  bool Answer(size_t n, std::vector<int> rows, int32_t type = 0) {
    return n < open.size() && DeliverResponse(open[n], TableAnswer(std::move(rows), type));
  }
  bool Raise(size_t n, int32_t type = -1) {
    return n < open.size() && DeliverException(open[n], TableAnswer({}, type));
  }

  Mode mode = kAnswerNow;
  std::vector<int> values{1};
  std::vector<SessionPtr> open;
  int requests = 0;
  int cancels = 0;
};

}  // namespace feedhub_test
