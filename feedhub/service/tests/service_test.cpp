/*
 * Drives a chain of up to three services through whole request lifetimes and checks what reaches
 * the bottom and which sessions end. A request climbs from Caller through Relay to Upstream, where
 * the tests keep the open session and answer it by hand. Answers come back down as the
 * process-wide DeferredEventQueue is drained. That queue outlives each test, so the fixture resets
 * its pump first and cancels and drains afterwards; the synchronous tests install a scripted pump
 * to fix the order of work nested in a wait.
 */
#include "feedhub/service/service_internal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using feedhub::DeferredEventQueue;
using feedhub::MakeService;
using feedhub::Request;
using feedhub::RequestPtr;
using feedhub::ResponsePtr;
using feedhub::Service;
using feedhub::ServicePtr;
using feedhub::SessionPtr;

RequestPtr MakeRequest(const std::string& text) {
  auto request = std::make_shared<Request>(text);
  EXPECT_TRUE(request->Parse()) << text;
  return request;
}

ResponsePtr Answer(int32_t type = 0) {
  auto response = std::make_shared<DSResponse>();
  response->type = type;
  return response;
}

// The top of the chain: keeps every session open until the test answers it.
class Upstream : public Service {
 public:
  bool onRequest(ResponsePtr&, const SessionPtr& session, const RequestPtr&) override {
    // With no children, an unmarked session would count as complete once this handler returns and
    // would end with an empty answer. It is stored even when refused, so that the refusal test can
    // look at it.
    session->waiting = true;
    open.push_back(session);
    return !refuse;
  }
  bool onCancelRequest(const SessionPtr&, const RequestPtr&) override {
    ++cancels;
    return true;
  }
  std::vector<SessionPtr> open;
  int cancels = 0;
  bool refuse = false;
};

// A middle service: passes each request to its parent and each answer down.
class Relay : public Service {
 public:
  explicit Relay(ServicePtr parent) : parent_(std::move(parent)) {}
  bool onRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) override {
    return ForwardRequest(&answer, session, parent_, request, session->tag);
  }
  bool onCancelRequest(const SessionPtr&, const RequestPtr&) override {
    ++cancels;
    return true;
  }
  bool onResponse(const SessionPtr& session, const SessionPtr&, const RequestPtr&,
                  const ResponsePtr& response, int32_t) override {
    // Delivery writes id, count and flags into the object it is given, so a copy goes on and the
    // upstream's answer keeps its own numbers. The copy carries the type and last mark; id and
    // count become those of Relay's session.
    DeliverResponse(session, std::make_shared<DSResponse>(*response));
    return true;
  }
  bool onException(const SessionPtr& session, const SessionPtr&, const RequestPtr&,
                   const ResponsePtr& response, int32_t) override {
    DeliverException(session, std::make_shared<DSResponse>(*response));
    return true;
  }
  int cancels = 0;

 private:
  ServicePtr parent_;
};

// Plain copies of the fields: a kept ResponsePtr would hold the answer alive and fail the stream
// test's expiry check.
struct Seen {
  int32_t type;
  int32_t id;
  int32_t count;
  uint32_t flags;
  bool operator==(const Seen& o) const {
    return type == o.type && id == o.id && count == o.count && flags == o.flags;
  }
};

// The bottom of the chain, where a caller's request starts.
class Caller : public Service {
 public:
  explicit Caller(ServicePtr target) : target_(std::move(target)) {}
  bool onRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) override {
    first = session;
    if (sync) {
      synced = ForwardRequestAndWait(&answer, session, target_, request, 0);
      return synced;
    }
    // This service delivers nothing to its own session, so the entry in children holds it open;
    // the final event removes that entry and lets it end.
    return ForwardRequest(&answer, session, target_, request, 0);
  }
  bool onResponse(const SessionPtr&, const SessionPtr&, const RequestPtr&, const ResponsePtr& r,
                  int32_t) override {
    seen.push_back({r->type, r->id, r->count, r->flags});
    return true;
  }
  bool onException(const SessionPtr&, const SessionPtr&, const RequestPtr&, const ResponsePtr& r,
                   int32_t) override {
    seen.push_back({r->type, r->id, r->count, r->flags});
    return true;
  }
  bool onSessionEnd(const SessionPtr&) override {
    ++ends;
    return true;
  }
  std::vector<Seen> seen;
  SessionPtr first;
  int ends = 0;
  bool sync = false;
  bool synced = false;

 private:
  ServicePtr target_;
};

// Caller -> Relay -> Upstream, each holding itself as an owner would.
struct Chain : ::testing::Test {
  void SetUp() override { DeferredEventQueue::GetInstance().set_pump(nullptr); }
  void TearDown() override {
    DeferredEventQueue::GetInstance().Drain();
    for (Service* s : {static_cast<Service*>(caller.get()), static_cast<Service*>(relay.get()),
                       static_cast<Service*>(top.get())}) {
      s->CancelAllSessions();
    }
    DeferredEventQueue::GetInstance().Drain();
    // Ended sessions still hold their owner, so a service that stores its own sessions forms a
    // cycle with them. Dropping the self references alone would not free the services.
    top->open.clear();
    caller->first.reset();
    caller->DropSelf();
    relay->DropSelf();
    top->DropSelf();
  }
  bool Start(const std::string& text, ResponsePtr* answer = nullptr) {
    request = MakeRequest(text);
    return caller->StartSession(answer, 0, request);
  }

  std::shared_ptr<Upstream> top = MakeService<Upstream>();
  std::shared_ptr<Relay> relay = MakeService<Relay>(top);
  std::shared_ptr<Caller> caller = MakeService<Caller>(relay);
  RequestPtr request;
};

TEST_F(Chain, AnswersAreNumberedAndTheLastEndsEverySession) {
  ASSERT_TRUE(Start("/quote/kline?response_times=3"));
  ASSERT_EQ(top->open.size(), 1u);
  SessionPtr up = top->open[0];
  // The third call ends the session before anything is dispatched; the queued events hold the
  // asking service and session themselves, so all three answers still arrive.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(top->DeliverResponse(up, Answer()));
  EXPECT_FALSE(top->DeliverResponse(up, Answer())) << "a fourth answer is refused";
  DeferredEventQueue::GetInstance().Drain();
  // Relay's first session has number 0; counts run 1..3, the third is last.
  std::vector<Seen> expected = {{0, 0, 1, 0}, {0, 0, 2, 0}, {0, 0, 3, DSR_FLAG_LAST}};
  EXPECT_EQ(caller->seen, expected);
  EXPECT_TRUE(up->ended);
  EXPECT_TRUE(caller->first->ended);
  EXPECT_EQ(caller->ends, 1);
  EXPECT_TRUE(top->sessions().empty() && relay->sessions().empty() && caller->sessions().empty());
  // The final event removes the child entry before the asking session's end check, which then
  // finds nothing to cancel.
  EXPECT_EQ(top->cancels + relay->cancels, 0);
}

// A stream's answers travel in reused events: each answer still goes as
// soon as it is dispatched, and once the stream ends the queue holds none
// of its sessions. One hop, so that the event dispatched last carries the
// answer.
TEST_F(Chain, AStreamLeavesNeitherAnswersNorSessionsInTheQueue) {
  auto direct = MakeService<Caller>(top);
  // The count rises from 0 and never equals -1, so no answer is marked last and the stream runs
  // until cancelled.
  ASSERT_TRUE(direct->StartSession(nullptr, 0, MakeRequest("/quote/kline?response_times=-1")));
  SessionPtr up = top->open[0];
  std::weak_ptr<feedhub::Session> top_session = up, caller_session = direct->first;
  for (int i = 0; i < 3; ++i) {
    ResponsePtr answer = Answer();
    std::weak_ptr<DSResponse> sent = answer;
    EXPECT_TRUE(top->DeliverResponse(up, std::move(answer)));
    DeferredEventQueue::GetInstance().Drain();
    EXPECT_TRUE(sent.expired()) << "answer " << i + 1 << " is let go once dispatched";
  }
  std::vector<Seen> expected = {{0, 0, 1, 0}, {0, 0, 2, 0}, {0, 0, 3, 0}};
  EXPECT_EQ(direct->seen, expected);
  direct->CancelAllSessions();
  // Cancelling queues an end notice that holds both sessions. Draining drops it, and the test's
  // own references must go too before the weak pointers can expire.
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_TRUE(up->ended);
  top->open.clear();
  up.reset();
  direct->first.reset();
  direct->DropSelf();
  EXPECT_TRUE(top_session.expired());
  EXPECT_TRUE(caller_session.expired());
}

TEST_F(Chain, AnExceptionEndsAtOnceAndIsLast) {
  ASSERT_TRUE(Start("/quote/kline?response_times=3"));
  SessionPtr up = top->open[0];
  EXPECT_TRUE(top->DeliverResponse(up, Answer()));
  // The exception closes the session at count 2 although 3 answers were wanted, because a failed
  // session needs no full count.
  EXPECT_TRUE(top->DeliverException(up, Answer(-1)));
  EXPECT_FALSE(top->DeliverException(up, Answer(-1))) << "nothing after the last answer";
  DeferredEventQueue::GetInstance().Drain();
  std::vector<Seen> expected = {{0, 0, 1, 0}, {-1, 0, 2, DSR_FLAG_LAST}};
  EXPECT_EQ(caller->seen, expected);
  EXPECT_TRUE(caller->first->ended);
}

TEST_F(Chain, CancellingTheFirstSessionCancelsEveryServiceAboveOnce) {
  ASSERT_TRUE(Start("/quote/kline?response_times=-1"));
  SessionPtr up = top->open[0];
  // Each session's end cancels its child one service up, so one call reaches the top. The notices
  // and empty answers this queues find their asking sessions ended and are dropped.
  caller->CancelAllSessions();
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_EQ(relay->cancels, 1);
  EXPECT_EQ(top->cancels, 1);
  EXPECT_TRUE(up->ended);
  EXPECT_FALSE(top->DeliverResponse(up, Answer())) << "an ended session takes no answer";
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_TRUE(caller->seen.empty());
}

TEST_F(Chain, AKeptOpenSessionEndsOnlyWhenCancelled) {
  request = MakeRequest("/quote/kline?response_times=1");
  // All three services share this request, and each session copies the flag when it starts. The
  // answer brings the count to 1 of 1 and is marked last, but its event is not final, so the
  // children stay entered until the cancel.
  request->keep_open = true;
  ASSERT_TRUE(caller->StartSession(nullptr, 0, request));
  SessionPtr up = top->open[0];
  EXPECT_TRUE(top->DeliverResponse(up, Answer()));
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_EQ(caller->seen.size(), 1u);
  EXPECT_FALSE(caller->first->ended);
  EXPECT_FALSE(up->ended) << "kept open after all its answers";
  caller->CancelAllSessions();
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_TRUE(up->ended);
  EXPECT_TRUE(caller->first->ended);
}

TEST_F(Chain, NoAnswersWantedCompletesWithoutChildren) {
  ASSERT_TRUE(Start("/quote/kline?response_times=0"));
  // Already ended here: a count of 0 equals the 0 answers wanted, so even a waiting session is
  // complete once its handler returns.
  SessionPtr up = top->open[0];
  EXPECT_FALSE(top->DeliverResponse(up, Answer()));
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_TRUE(caller->first->ended) << "no children were entered";
  EXPECT_TRUE(caller->seen.empty());
}

TEST_F(Chain, ARefusedRequestEndsTheChain) {
  top->refuse = true;
  EXPECT_FALSE(Start("/quote/kline?response_times=2"));
  DeferredEventQueue::GetInstance().Drain();
  // Each refusal passes down as onRequest's result and fails the session below, so all three ended
  // before Start returned.
  EXPECT_TRUE(top->open[0]->ended);
  EXPECT_TRUE(caller->first->ended);
  EXPECT_TRUE(caller->sessions().empty());
}

// The pump stands in for the kernel: each run is one step of the test's
// script, as a command of the kernel would be.
TEST_F(Chain, ASynchronousWaitTakesItsAnswerAndDispatchesOthersInOrder) {
  caller->sync = true;
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  DeferredEventQueue::GetInstance().set_pump([&] {
    if (next == steps.size()) return false;
    steps[next++]();
    return true;
  });
  // Another request's answers queue up meanwhile, in order.
  RequestPtr other = MakeRequest("/quote/kline?response_times=2");
  auto other_caller = MakeService<Caller>(relay);
  // Runs inside the first caller's wait and opens the second session in Relay and Upstream, hence
  // id 1 and open[1], which later steps look up only when they run.
  steps.push_back([&] { other_caller->StartSession(nullptr, 0, other); });
  steps.push_back([&] { top->DeliverResponse(top->open[1], Answer()); });
  // Relay passes this answer to the waiting session, whose awaited request diverts the event to
  // pending_events; the wait matches it there and returns after three steps.
  steps.push_back([&] {
    auto answer = Answer();
    answer->type = 0;
    top->DeliverResponse(top->open[0], answer);
  });
  steps.push_back([&] { top->DeliverResponse(top->open[1], Answer()); });
  ResponsePtr answer;
  EXPECT_TRUE(Start("/quote/kline?response_times=1", &answer));
  EXPECT_TRUE(caller->synced);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->count, 1);
  EXPECT_TRUE(answer->flags & DSR_FLAG_LAST);
  EXPECT_TRUE(caller->seen.empty()) << "the awaited answer is taken, not dispatched";
  // The fourth step was never pumped, so it is run by hand.
  steps[3]();
  next = 4;
  DeferredEventQueue::GetInstance().Drain();
  std::vector<Seen> expected = {{0, 1, 1, 0}, {0, 1, 2, DSR_FLAG_LAST}};
  EXPECT_EQ(other_caller->seen, expected);
  EXPECT_TRUE(caller->first->ended);
  other_caller->first.reset();
  other_caller->DropSelf();
}

TEST_F(Chain, ASynchronousWaitEndsWithoutAnswerWhenCancelledOrIdle) {
  caller->sync = true;
  bool cancelled = false;
  DeferredEventQueue::GetInstance().set_pump([&] {
    if (cancelled) return false;
    cancelled = true;
    // Upstream's end notice ends Relay's session, which sends the waiting session an end notice
    // and then an empty answer. The notice alone does not stop the wait; the empty answer makes it
    // return false, so onRequest refuses and Start fails.
    top->CancelAllSessions();
    return true;
  });
  ResponsePtr answer;
  EXPECT_FALSE(Start("/quote/kline?response_times=1", &answer));
  EXPECT_FALSE(caller->synced);
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(answer);
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_TRUE(caller->first->ended);

  // A wait with nothing to run gives up.
  DeferredEventQueue::GetInstance().set_pump([] { return false; });
  // The wait ends with both upper sessions still open; the refused caller session cancels them as
  // it ends.
  EXPECT_FALSE(Start("/quote/kline?response_times=1", &answer));
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_TRUE(caller->first->ended);
}

}  // namespace
