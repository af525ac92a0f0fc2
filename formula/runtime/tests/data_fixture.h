// The data path on the real data proxy: the quote-server simulator on
// loopback, feedhub initialised with its root proxy on it, the data center
// on that root; and an observer that records what a data group tells it.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "feedhub/api/feedhub_api.h"
#include "feedhub/net/tests/quote_server.h"
#include "formula/runtime/data_center.h"
#include "formula/runtime/data_group.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/merge_req_group.h"
#include "platform/testing/scratch_test.h"

namespace qor_formula_test {

class HeardPositions : public qor_formula::Observer {
 public:
  void Notify(int position) override {
    std::lock_guard<std::mutex> hold(lock_);
    positions_.push_back(position);
    changed_.notify_all();
  }
  // True once n positions have been heard (waits up to 30 s).
  bool Wait(size_t n) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(30), [&] { return positions_.size() >= n; });
  }
  std::vector<int> Positions() {
    std::lock_guard<std::mutex> hold(lock_);
    return positions_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<int> positions_;
};

struct EnvReleaser {
  void operator()(qor_formula::Environment* env) const { env->Release(); }
};
using EnvPtr = std::unique_ptr<qor_formula::Environment, EnvReleaser>;

class DataPathTest : public qor_test::ScratchTest {
 protected:
  static void RootHeard(DSResponse* response, void* user) {
    if (response->type == DSR_TYPE_ROOT_UP) static_cast<HeardPositions*>(user)->Notify(0);
  }
  void SetUp() override {
    setenv("QOR_MODULE_DIR", dir_.c_str(), 1);
    ASSERT_TRUE(server_.Start(std::string()));
    ASSERT_EQ(FeedHubInitialize(nullptr, 0), 0);
    const std::string config =
        "server_address=127.0.0.1&server_port=" + std::to_string(server_.Port("tcp")) + "&sync_connect=1";
    ASSERT_GE(proxyCreateRoot(config.c_str(), &RootHeard, &root_), 0);
    ASSERT_TRUE(root_.Wait(1));
    qor_formula::MergeReqGroup::GetInstance()->Init();
    qor_formula::DataCenter::SetProxy(0);
    ASSERT_TRUE(qor_formula::DataCenter::GetInstance()->Init());
  }
  void TearDown() override {
    envs_.clear();
    qor_formula::DataCenter::GetInstance()->UnInit();
    FeedHubUninitialize();
    server_.Stop();
    unsetenv("QOR_MODULE_DIR");
  }
  // A day-bar environment on one object, its window open at both ends.
  qor_formula::Environment* NewEnv(const std::string& object, bool deferred = true) {
    envs_.emplace_back(qor_formula::Environment::NewInstace());
    qor_formula::Environment* env = envs_.back().get();
    env->SetObjects({object});
    env->SetPeriod(kPeriodDay);
    env->SetCycle(-1, -1);
    env->settings->deferred_time_table = deferred;
    return env;
  }
  // An observer that outlives every registration of the test: groups may
  // notify until their environment goes in TearDown.
  HeardPositions& NewHeard() { return heard_.emplace_back(); }
  long long Requests() {
    return quote_sim::QuoteServer::Number(server_.Control("{\"cmd\":\"status\"}"), "requests");
  }

  quote_sim::QuoteServer server_;
  HeardPositions root_;
  std::deque<HeardPositions> heard_;
  std::vector<EnvPtr> envs_;
};

}  // namespace qor_formula_test
