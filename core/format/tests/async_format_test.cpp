// AsyncFormatTable: the result reaches the object on the UI thread as
// "HandleFormatTableResult" with the table as a handle-table id that is
// released afterwards; job ids count up and wrap; formatting from several
// threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/table/table.h"
#include "core/command/cmd_scheduler.h"
#include "core/format/format_job_internal.h"
#include "core/format/format_table.h"
#include "core/format/tests/rule_fixture.h"
#include "core/object/object_manager.h"
#include "core/object/object_registry_internal.h"
#include "core/object/qor_base_object.h"
#include "core/pool/thread_pool.h"
#include "core/tests/object_slot.h"
#include "core/tests/ui_thread.h"
#include "platform/win/handle_table.h"

namespace {

using qor_core_test::UiThread;

// The variable exists to run the registration before main. Environments are set up in the order
// they were registered and torn down in reverse, so the rules are there before the UI thread and
// the pool start, and outlast them.
const auto* g_rules = ::testing::AddGlobalTestEnvironment(new qor_format_test::RuleEnvironment);

// Gives the environment, which sets the pointer, and the tests, which read it, one shared place;
// it is null outside the environment's lifetime.
UiThread*& Ui() {
  static UiThread* ui = nullptr;
  return ui;
}

class UiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The UI thread comes first because the scheduler is given its window, and the pool last, so
    // that the scheduler is ready before a job can finish.
    Ui() = new UiThread();
    ASSERT_TRUE(cmd_system::CmdScheduler::GetInstance()->Init(Ui()->window(),
                                                              cmd_system::CmdScheduler::kCommandMessage));
    qor_core::ThreadPool::GetInstance()->Init();
  }
  void TearDown() override {
    // The workers end before the statics they touched.
    qor_core::ThreadPool::GetInstance()->UnInit();
    delete Ui();
    Ui() = nullptr;
  }
};
const auto* g_ui = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

// What one command delivered, copied out so that it can be checked after the table is gone. rows
// stays -1 if the id led to no table.
struct Result {
  int id, code, rows;
  std::string first;
  bool on_ui;
};

// Stands in for an object that asks for a format and records each result it is sent. The UI thread
// adds results while the test thread polls them, hence the mutex.
class ResultObject : public obj_system::QorBaseObject {
 public:
  ResultObject() { SetTemplateName("CFormatReceiver"); }
  com::HRESULT QueryInterface(com::REFIID, void** out) override {
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  // The count is fixed because the fixture or the slot owns the object; a Release must not delete
  // it.
  com::ULONG AddRef() override { return 1; }
  com::ULONG Release() override { return 1; }
  const obj_system::Func_Map* GetInvokeMap() override;
  const obj_system::Func_Map* GetCommandMap() override { return nullptr; }

  // Takes job id, result code and table id, in that order. The table has to be read here, since
  // its id is released once the command is over.
  void Handle(int count, qor_value::Value* params, qor_value::Value*) {
    if (count != 3) return;
    Result r{static_cast<int>(params[0].Int()), static_cast<int>(params[1].Int()), -1, "", false};
    // Records the thread here and leaves the check to the test, which does its assertions on its
    // own thread.
    r.on_ui = win::GetCurrentThreadId() == Ui()->id();
    const auto id = static_cast<qor_platform::HandleId>(params[2].Int());
    auto table = qor_platform::HandleTable::Instance().Get<table_t>(id, qor_platform::HandleKind::kTable);
    if (table) {
      r.rows = table_rows(table.get());
      const char* text = table_get_str(table.get(), 0, 0);
      r.first = text ? text : "";
    }
    std::lock_guard<std::mutex> hold(mutex_);
    results_.push_back(r);
  }
  // Returns a copy, so the caller can go through it without the lock while further results arrive.
  std::vector<Result> Results() {
    std::lock_guard<std::mutex> hold(mutex_);
    return results_;
  }

 private:
  std::mutex mutex_;
  std::vector<Result> results_;
};

// One type code for each parameter of the handler, closed by a zero as in a C string.
const char kThreeInts[] = {static_cast<char>(qor_value::kInt), static_cast<char>(qor_value::kInt),
                           static_cast<char>(qor_value::kInt), 0};
obj_system::Func_Info g_receiver[] = {
    {1, 0, 1, "HandleFormatTableResult", kThreeInts, "id,result,table", "格式化结果", 0,
     obj_system::kHandler<&ResultObject::Handle>},
};
const obj_system::Func_Map* ResultObject::GetInvokeMap() {
  // Static because the caller gets a pointer to it, which must stay valid after the return.
  static const obj_system::Func_Map map{0, g_receiver, 1};
  return &map;
}

// Polls 600 times at 50 ms, about 30 seconds, then looks one last time. A condition that is met
// early costs little time, so the long limit matters only for a failing test.
bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 600; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

class AsyncFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the case queues its first job; TearDown waits until the handle table is back
    // at this number before it takes the receiver out of the tree.
    handles_at_start_ = qor_platform::HandleTable::Instance().Count();
    ASSERT_TRUE(obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr),
                                                                  &receiver_, "receiver"));
  }
  void TearDown() override {
    // A result's table id goes just after its command: the next case counts
    // handles with none of this case's left.
    EXPECT_TRUE(
        Eventually([&] { return qor_platform::HandleTable::Instance().Count() == handles_at_start_; }));
    obj_system::ObjectManager::GetInstance()->DelNode(&receiver_);
  }
  ResultObject receiver_;
  size_t handles_at_start_ = 0;
};

TEST_F(AsyncFormatTest, TheResultComesAsACommandWithTheTableForItsDuration) {
  const size_t handles_before = qor_platform::HandleTable::Instance().Count();
  table_t* source = table_create("renamed:i", 2, "quotes");
  table_set_int(source, 0, 0, 42);
  const int first = qor_core::AsyncFormatTable(&receiver_, source, "fmt_test", nullptr);
  table_destory(source);  // the job has its own copy
  // A call without a source still uses up a job id and reports its failure through the same
  // command, with code -1.
  const int second = qor_core::AsyncFormatTable(&receiver_, nullptr, "fmt_test", nullptr);
  ASSERT_GT(first, 0);
  EXPECT_EQ(second, first + 1);
  ASSERT_TRUE(Eventually([&] { return receiver_.Results().size() == 2; }));
  // Results are told apart by job id, so the test does not depend on which of the two jobs ends
  // first.
  for (const Result& r : receiver_.Results()) {
    EXPECT_TRUE(r.on_ui);
    if (r.id == first) {
      EXPECT_EQ(r.code, 0);
      EXPECT_EQ(r.rows, 2);
      EXPECT_EQ(r.first, "42");
    } else {
      EXPECT_EQ(r.id, second);
      EXPECT_EQ(r.code, -1) << "no source";
      EXPECT_EQ(r.rows, -1) << "no table: id 0";
    }
  }
  EXPECT_TRUE(Eventually([&] { return qor_platform::HandleTable::Instance().Count() == handles_before; }))
      << "the table's id is released after the command";
}

TEST_F(AsyncFormatTest, JobIdsWrapAfterAMillion) {
  // Sets the shared counter just below the limit instead of queuing a million jobs. The next ids
  // are 1000000 and 1000001, and then counting starts again at 1, so 0 is not given out.
  qor_core::FormatJobCounter().store(999999);
  table_t* source = table_create("renamed:i", 1, "quotes");
  std::vector<int> ids;
  for (int i = 0; i < 3; ++i)
    ids.push_back(qor_core::AsyncFormatTable(&receiver_, source, "fmt_test", nullptr));
  table_destory(source);
  EXPECT_EQ(ids, (std::vector<int>{1000000, 1000001, 1}));
  // Waits for all three jobs, so that none is still on its way to the receiver when the case ends.
  ASSERT_TRUE(Eventually([&] { return receiver_.Results().size() == 3; }));
}

// Four threads make 50 direct runs each while 100 queued jobs go through the pool. Wrong texts
// would show state shared between runs, and a handle count that does not return would show a table
// id left behind.
TEST_F(AsyncFormatTest, ManyRunsAtOnceAndNothingIsKept) {
  const size_t handles_before = qor_platform::HandleTable::Instance().Count();
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&failures] {
      for (int i = 0; i < 50; ++i) {
        table_t* source = table_create("renamed:i;vol:i;hidden:i", 3, "quotes");
        table_set_int(source, 1, 1, 1500);
        table_t* out = nullptr;
        // The text is read only if the run returned 0, as out may hold no table otherwise. The
        // 1500 set in row 1 of vol must come out as 150000%x.
        if (qor_core::FormatTable(source, "fmt_test", nullptr, &out, nullptr) != 0 ||
            std::string(qor_core::GetFormattedStr(out, 1, 1, 0)) != "150000%x")
          ++failures;
        table_destory(out);
        table_destory(source);
      }
    });
  }
  table_t* source = table_create("renamed:i", 1, "quotes");
  // Queued before the threads are joined, so that both kinds of run can overlap. One source serves
  // all the jobs and can go right after the loop, since each job has its own copy.
  for (int i = 0; i < 100; ++i) qor_core::AsyncFormatTable(&receiver_, source, "fmt_test", nullptr);
  table_destory(source);
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  ASSERT_TRUE(Eventually([&] { return receiver_.Results().size() == 100; }));
  EXPECT_TRUE(
      Eventually([&] { return qor_platform::HandleTable::Instance().Count() == handles_before; }));
}

// The result goes to the object the job was queued for: one destroyed before
// the result comes is not called, nor a new object made at its address.
TEST_F(AsyncFormatTest, AResultNeverReachesANewObjectAtTheAddressOfTheOneThatAsked) {
  obj_system::ObjectManager* tree = obj_system::ObjectManager::GetInstance();
  qor_core_test::ObjectSlot<ResultObject> slot;  // the second is made where the first was
  ResultObject* first = slot.Make();
  ASSERT_TRUE(tree->AddNode(static_cast<IQorObject*>(nullptr), first, "asker"));
  // Taken before the job is queued, so that one handle more means this job's table and nothing
  // else.
  const size_t handles_before = qor_platform::HandleTable::Instance().Count();
  table_t* source = table_create("renamed:i", 1, "quotes");
  {
    // The tree's lock keeps the job from reaching any object until the first
    // is replaced.
    qor_base::AutoLock hold(obj_system::TheRegistry().cs_ins_map_);
    ASSERT_GT(qor_core::AsyncFormatTable(first, source, "fmt_test", nullptr), 0);
    // Formatted: the job holds its table's id until its command is over.
    ASSERT_TRUE(
        Eventually([&] { return qor_platform::HandleTable::Instance().Count() == handles_before + 1; }));
    ResultObject* second = slot.Make();
    // The case proves something only if both objects share an address, so this is checked and not
    // assumed.
    ASSERT_EQ(second, first);
    ASSERT_TRUE(tree->AddNode(static_cast<IQorObject*>(nullptr), second, "asker"));
  }
  table_destory(source);
  // Back at the old count, the job has given up its table id, so its command is over and the
  // result can no longer arrive late.
  ASSERT_TRUE(
      Eventually([&] { return qor_platform::HandleTable::Instance().Count() == handles_before; }));
  Ui()->Run([] {});
  // The second object is in the tree at the same address and under the same name, so a result
  // delivered by either of these alone would have been recorded here.
  EXPECT_TRUE(slot->Results().empty());
}

}  // namespace
