// Start and stop: the steps in their order before any task is accepted, a
// failing step, a second Init, UnInit's stop steps and cache, Init again,
// and what a stopped centre answers.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "center_support.h"
#include "script/calc/calculate_center.h"
#include "script/calc/calculate_center_internal.h"
#include "script/calc/rcode.h"

namespace {

using qor_calculate::CalculateCenter;
using qor_calculate::Task;
using qor_script_test::MakeTask;
using qor_script_test::RecordingClient;
using Lines = std::vector<std::string>;

CalculateCenter* Center() { return CalculateCenter::GetInstance(); }

// Guards g_steps, which Note and TakeSteps share.
std::mutex g_mutex;
Lines g_steps;
// A switch the v1 start step reads on each run; the steps are captureless lambdas, so tests reach
// them through globals.
std::atomic<bool> g_fail_v1{false};

void Note(const std::string& line) {
  std::lock_guard<std::mutex> hold(g_mutex);
  g_steps.push_back(line);
}
// Swapping empties the log as it is read, so each check sees only the steps noted since the
// previous one.
Lines TakeSteps() {
  std::lock_guard<std::mutex> hold(g_mutex);
  Lines out;
  out.swap(g_steps);
  return out;
}

// While a step runs, the centre takes no task.
bool Refuses() {
  RecordingClient client;
  // Being refused means three things here: not running, id 0 from RunAsync, and no notice to the
  // client.
  const bool refused = !Center()->IsRunning() &&
                       Center()->RunAsync(MakeTask([](Task&) { return Task::kSucceeded; }), &client) == 0;
  return refused && client.Notices().empty();
}

// Registered out of their order, at load, as engines register theirs.
const bool g_registered = [] {
  // The results are combined with &=, which does not short-circuit, so all three registrations are
  // attempted even if one fails.
  bool ok = qor_calculate::RegisterCenterStep(
      qor_calculate::kStepScriptV2, "test v2",
      [] {
        // If the centre took a task during the step, the line becomes "start v2 accepting" and no
        // longer equals the line the tests expect.
        Note(std::string("start v2") + (Refuses() ? "" : " accepting"));
        return true;
      },
      [] { Note("stop v2"); });
  ok &= qor_calculate::RegisterCenterStep(
      qor_calculate::kStepFormula, "test formula",
      [] {
        Note(std::string("start formula") + (Refuses() ? "" : " accepting"));
        return true;
      },
      [] { Note("stop formula"); });
  ok &= qor_calculate::RegisterCenterStep(
      qor_calculate::kStepScriptV1, "test v1",
      [] {
        // Notes the failure as its own line, so a test can tell that the step was reached and not
        // skipped.
        Note(g_fail_v1 ? "fail v1" : "start v1");
        return !g_fail_v1;
      },
      nullptr);
  return ok;
}();

// Creates nothing: the tests only compare its address and check that a task receives a factory.
struct Factory : qor_script::IIndicatorFactory {
  qor_value::IIndicator* CreateIndicator(const char*, const char*, std::string&) override {
    return nullptr;
  }
  qor_value::IIndicator* FindIndicator(const char*) override { return nullptr; }
};

class CenterStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_registered);
    // The centre is a single instance shared by the tests, so each starts by stopping it.
    // TakeSteps below then discards any stop lines this recorded, which would otherwise appear in
    // the first comparison.
    Center()->UnInit();
    g_fail_v1 = false;
    TakeSteps();
  }
  void TearDown() override {
    g_fail_v1 = false;
    Center()->UnInit();
  }
};

// Follows a whole life of the centre: start, a repeated start, one task, stop, a repeated stop and
// a new start. The log is taken after each stage, so an empty result proves that the stage ran no
// step.
TEST_F(CenterStartTest, InitRunsTheStepsInOrderBeforeAcceptingTasksAndUnInitStopsThemInReverse) {
  Factory factory;
  ASSERT_TRUE(Center()->Init(&factory));
  EXPECT_EQ(TakeSteps(), (Lines{"start formula", "start v1", "start v2"}));
  EXPECT_TRUE(Center()->IsRunning());
  EXPECT_EQ(Center()->GetFactory(), &factory);

  Factory other;
  EXPECT_TRUE(Center()->Init(&other)) << "a second call is harmless";
  EXPECT_TRUE(TakeSteps().empty()) << "and runs no step again";
  // The repeated Init skips the steps but still replaces the factory.
  EXPECT_EQ(Center()->GetFactory(), &other);
  RecordingClient client;
  ASSERT_NE(Center()->RunAsync(MakeTask([](Task& t) {
                                 EXPECT_NE(t.factory(), nullptr);
                                 return Task::kSucceeded;
                               }),
                               &client),
            0u);
  // Waits for Release, the last notice, before UnInit, so the stop cannot cancel the task and the
  // local client is no longer in use.
  EXPECT_TRUE(client.WaitReleased());

  Center()->UnInit();
  EXPECT_EQ(TakeSteps(), (Lines{"stop v2", "stop formula"})) << "in reverse; v1 has no stop step";
  EXPECT_FALSE(Center()->IsRunning());
  EXPECT_EQ(Center()->GetFactory(), nullptr);
  Center()->UnInit();
  EXPECT_TRUE(TakeSteps().empty()) << "a second UnInit does nothing";

  ASSERT_TRUE(Center()->Init(nullptr)) << "Init after UnInit";
  EXPECT_EQ(TakeSteps(), (Lines{"start formula", "start v1", "start v2"}));
}

// Lets the middle step fail, then checks how the stopped centre answers asynchronous, synchronous
// and wake calls, and that it can still be started afterwards.
TEST_F(CenterStartTest, AFailingStepStopsTheOnesBeforeItAndLeavesTheCentreStopped) {
  g_fail_v1 = true;
  EXPECT_FALSE(Center()->Init(nullptr));
  // Formula had started and is stopped again; v1 failed and v2 was never reached, so neither
  // leaves a further line.
  EXPECT_EQ(TakeSteps(), (Lines{"start formula", "fail v1", "stop formula"}));
  EXPECT_FALSE(Center()->IsRunning());

  // Refused asynchronously: no notice, no Release, the task destroyed.
  RecordingClient async_client;
  // Read straight after RunAsync returns, so a count of 1 shows that the refused task was
  // destroyed within the call, exactly once.
  std::atomic<int> destroyed{0};
  EXPECT_EQ(
      Center()->RunAsync(MakeTask([](Task&) { return Task::kSucceeded; }, &destroyed), &async_client),
      0u);
  EXPECT_TRUE(async_client.Notices().empty());
  EXPECT_EQ(destroyed.load(), 1);
  // Refused synchronously: still answered, with id 0.
  RecordingClient sync_client;
  std::atomic<int> ran{0};
  // The caller of RunSync still gets RunEnd and Release although the body never runs, so a client
  // waiting for either is not left hanging.
  EXPECT_FALSE(Center()->RunSync(MakeTask([&](Task&) {
                                   ++ran;
                                   return Task::kSucceeded;
                                 }),
                                 &sync_client));
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(sync_client.Notices(), (Lines{"RunEnd:0", "Release"}));
  EXPECT_EQ(sync_client.Ids()[0], 0u);
  EXPECT_FALSE(Center()->Wake(1));

  // The failed start leaves nothing behind: with the switch off, the next Init runs all three
  // steps from the first.
  g_fail_v1 = false;
  EXPECT_TRUE(Center()->Init(nullptr));
  EXPECT_EQ(TakeSteps(), (Lines{"start formula", "start v1", "start v2"}));
}

TEST_F(CenterStartTest, StepsAreRegisteredOnceByName) {
  // This name was taken at load, so a second registration is refused although it brings a
  // different start function. The calls below try an empty name, a null name and a missing start
  // function.
  EXPECT_FALSE(qor_calculate::RegisterCenterStep(
      1, "test v1", [] { return true; }, nullptr));
  EXPECT_FALSE(qor_calculate::RegisterCenterStep(
      1, "", [] { return true; }, nullptr));
  EXPECT_FALSE(qor_calculate::RegisterCenterStep(
      1, nullptr, [] { return true; }, nullptr));
  EXPECT_FALSE(qor_calculate::RegisterCenterStep(1, "no start", nullptr, nullptr));
}

std::atomic<int> g_payloads_deleted{0};

// Shows that UnInit drops the cache's own reference while an entry held elsewhere survives until
// its holder releases it.
TEST_F(CenterStartTest, UnInitEmptiesTheCache) {
  // Reset because the counter is global and would keep its value if the test were repeated in one
  // process.
  g_payloads_deleted = 0;
  ASSERT_TRUE(Center()->Init(nullptr));
  ASSERT_TRUE(qor_calculate::RegisterCodeKind(5, [](void* p) {
    delete static_cast<int*>(p);
    ++g_payloads_deleted;
  }));
  qor_calculate::IRCodeCache* cache = Center()->GetCodeCache();
  ASSERT_NE(cache, nullptr);
  cache->Add("B:x", new qor_calculate::IRCode(5, new int(1), nullptr));
  // The entry is made with count 0; Add raises it to 1 and this lookup to 2. UnInit brings it back
  // to 1, so the payload survives, and the Release further down reaches 0 and runs the deleter.
  qor_calculate::IRCode* held = cache->FindReferenced("B:x", 5);
  ASSERT_NE(held, nullptr);
  Center()->UnInit();
  EXPECT_EQ(cache->Size(), 0u);
  EXPECT_EQ(g_payloads_deleted.load(), 0) << "still held";
  held->Release();
  EXPECT_EQ(g_payloads_deleted.load(), 1);
  // The same address after the stop: UnInit empties the cache object but does not replace it, so a
  // pointer obtained earlier stays valid.
  EXPECT_EQ(Center()->GetCodeCache(), cache) << "one cache for the centre's life";
}

}  // namespace
