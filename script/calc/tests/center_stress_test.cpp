// Eight threads queue and cancel 10,000 tasks beside lookups and adds of the
// compiled-code cache, and again while the centre stops and starts: every
// accepted task ends with one RunEnd and then one Release, a refused one
// with neither, and ThreadSanitizer sees no race.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "center_support.h"
#include "script/calc/calculate_center.h"
#include "script/calc/calculate_center_internal.h"
#include "script/calc/quiet_client.h"
#include "script/calc/rcode.h"

namespace {

using qor_calculate::CalculateCenter;
using qor_calculate::CenterTestAccess;
using qor_calculate::IRCode;
using qor_calculate::Task;
using qor_script_test::Eventually;

constexpr int kThreads = 8;
constexpr int kTasks = 10000;
constexpr int32_t kKind = 4;
constexpr int32_t kOtherKind = 5;  // 1 to 3 are the engines'

CalculateCenter* Center() { return CalculateCenter::GetInstance(); }

// Counts what it gets; a Release before RunEnd or a second one is a fault.
class CountingClient : public qor_script::QuietClient {
 public:
  void Release() override {
    if (run_ends != 1 || releases.load() != 0) faults++;
    releases++;
  }
  void RunEnd(unsigned id, bool) override {
    if (id == 0 || run_ends.load() != 0) faults++;
    run_ends++;
  }

  std::atomic<int> run_ends{0};
  std::atomic<int> releases{0};
  std::atomic<int> faults{0};
};

std::atomic<int> g_payloads{0};

void DeletePayload(void* p) {
  delete static_cast<std::string*>(p);
  --g_payloads;
}

IRCode* NewCode(int32_t kind, const std::string& text) {
  ++g_payloads;
  return new IRCode(kind, new std::string(text), nullptr);
}

// A cache round: a kind-checked lookup, compiled anew on a miss; sometimes
// the same key of another kind is added in its place.
void UseCache(std::mt19937& random) {
  qor_calculate::IRCodeCache* cache = Center()->GetCodeCache();
  const std::string key = "B:" + std::to_string(random() % 300);
  if (IRCode* code = cache->FindReferenced(key, kKind)) {
    EXPECT_EQ(*static_cast<std::string*>(code->payload()), key);
    code->Release();
  } else {
    cache->Add(key, NewCode(random() % 8 == 0 ? kOtherKind : kKind, key));
  }
}

struct Batch {
  std::vector<std::unique_ptr<CountingClient>> clients;
  std::vector<unsigned> ids;
  Batch() : clients(kTasks), ids(kTasks, 0) {
    for (auto& c : clients) c = std::make_unique<CountingClient>();
  }
};

// Thread t queues tasks t, t + 8, ..., cancels earlier ones of its own and
// uses the cache in between.
void Queue(Batch& run, int t) {
  std::mt19937 random(static_cast<unsigned>(t));
  for (int i = t; i < kTasks; i += kThreads) {
    const bool waits = i % 5 == 0;
    run.ids[i] = Center()->RunAsync(qor_script_test::MakeTask([waits, seed = i](Task& task) {
                                      std::mt19937 r(static_cast<unsigned>(seed));
                                      UseCache(r);
                                      if (task.IsCancelled()) return Task::kFailed;
                                      return waits ? Task::kWaiting : Task::kSucceeded;
                                    }),
                                    run.clients[i].get());
    if (run.ids[i] && waits) Center()->Wake(run.ids[i]);
    if (i % 3 == 0 && i >= kThreads * 4) Center()->Cancel(run.ids[i - kThreads * (1 + random() % 4)]);
    if (i % 7 == 0) UseCache(random);
  }
}

class CenterStressTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(qor_calculate::RegisterCodeKind(kKind, &DeletePayload));
    ASSERT_TRUE(qor_calculate::RegisterCodeKind(kOtherKind, &DeletePayload));
  }
  void SetUp() override { ASSERT_TRUE(Center()->Init(nullptr)); }
  void TearDown() override {
    Center()->UnInit();
    EXPECT_EQ(CenterTestAccess::LiveCount(), 0u);
    EXPECT_EQ(g_payloads.load(), 0) << "UnInit emptied the cache";
  }

  // Every accepted task answered exactly once, in order; refused ones not at all.
  static void ExpectAnswered(Batch& run, int* accepted) {
    *accepted = 0;
    for (int i = 0; i < kTasks; ++i) {
      CountingClient& c = *run.clients[i];
      const int expected = run.ids[i] ? 1 : 0;
      *accepted += expected;
      EXPECT_EQ(c.run_ends.load(), expected) << "task " << i;
      EXPECT_EQ(c.releases.load(), expected) << "task " << i;
      EXPECT_EQ(c.faults.load(), 0) << "task " << i;
    }
  }
};

TEST_F(CenterStressTest, EightThreadsQueueAndCancelTenThousandTasksBesideTheCache) {
  Batch run;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&run, t] { Queue(run, t); });
  for (std::thread& t : threads) t.join();
  // Tasks left waiting end with the cancels below.
  for (unsigned id : run.ids) Center()->Cancel(id);
  ASSERT_TRUE(Eventually([] { return CenterTestAccess::LiveCount() == 0; }, 60));
  int accepted = 0;
  ExpectAnswered(run, &accepted);
  EXPECT_EQ(accepted, kTasks);
  std::vector<unsigned> ids = run.ids;
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "one id per task";
}

TEST_F(CenterStressTest, TasksQueuedWhileTheCentreStopsAndStartsAreAnsweredOrRefused) {
  Batch run;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&run, t] { Queue(run, t); });
  for (int round = 0; round < 3; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Center()->UnInit();
    ASSERT_TRUE(Center()->Init(nullptr));
  }
  for (std::thread& t : threads) t.join();
  Center()->UnInit();
  EXPECT_EQ(CenterTestAccess::LiveCount(), 0u);
  int accepted = 0;
  ExpectAnswered(run, &accepted);
  EXPECT_GT(accepted, 0);
  ASSERT_TRUE(Center()->Init(nullptr));
}

}  // namespace
