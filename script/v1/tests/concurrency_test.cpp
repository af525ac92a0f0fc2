// The first script language on several threads: one Code run by many
// threads at once, a run cancelled from another thread, reports from two
// threads at once, and cache hits while another thread replaces the entry.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "script/calc/cancel_flag.h"
#include "script/calc/rcode.h"
#include "script/calc/rcode_cache.h"
#include "script/v1/compile/compiler_internal.h"
#include "script/v1/errors/errors.h"
#include "script/v1/syntax/parse_tables_internal.h"
#include "value_text.h"

namespace qor_script_v1_test {
namespace {

using qor_script_v1::Code;
using qor_script_v1::Operator;
using qor_script_v1::Runtime;

// Lists the stack from the bottom up: SP(0) is the top, so the count runs down to it and the last
// string describes the top.
std::vector<std::string> StackOf(Runtime& rt) {
  std::vector<std::string> stack;
  for (size_t i = rt.StackSize(); i-- > 0;) stack.push_back(Describe(rt.SP(static_cast<unsigned>(i))));
  return stack;
}

// Constants used in place as right operands and columns, a matrix constant
// copied by every run, and a built-in reading its null defaults.
void BuildSharedCode(Code* code) {
  CodeBuilder build(code);
  // Operands given as text take part as numbers where both sides are numeric: "5" + "12" leaves 17
  // and 1.5 < "2.5" leaves 1. "ab" + 7 and "x" + 2.5 join as text instead.
  build.Add<qor_script_v1::Push<Value>>(1, Value(u"5"));
  build.Add<qor_script_v1::ArithIR<Value, Operator::Add>>(1, Value(u"12"));
  build.Add<qor_script_v1::Push<Value>>(1, Value(1.5f));
  build.Add<qor_script_v1::LogicIR<Value, Operator::Less>>(1, Value(u"2.5"));
  build.Add<qor_script_v1::Push<Value>>(1, Value(u"ab"));
  build.Add<qor_script_v1::ArithIR<Value, Operator::Add>>(1, Value(7));
  build.Add<qor_script_v1::Push<Value>>(1, Value(u"x"));
  build.Add<qor_script_v1::ArithIR<Value, Operator::Add>>(1, Value(2.5f));
  build.Add<qor_script_v1::Push<Value>>(1, MatrixOf({{Value(1), Value(2)}}, 2));
  // The null is the place for the column that SetSubMatrix takes from the matrix. Columns count
  // from 0, so column "1" holds 2, and comparing it with "2" leaves 1 above the matrix.
  build.Add<qor_script_v1::Push<Value>>(1, Value());
  build.Add<qor_script_v1::SetSubMatrix<Value>>(1, 1, 0, Value(u"1"));
  build.Add<qor_script_v1::LogicIR<Value, Operator::Equl>>(1, Value(u"2"));
  const uint32_t strcat = build.API(u"Strcat");
  // The first null is the output, the second is argument 1, and 3 is argument 0. The two pops then
  // remove the arguments, leaving the result "3" on top.
  build.Add<qor_script_v1::Push<Value>>(1, Value());
  build.Add<qor_script_v1::Push<Value>>(1, Value());
  build.Add<qor_script_v1::Push<Value>>(1, Value(3));
  build.Add<qor_script_v1::CallAPI>(1, strcat, 2);
  build.Add<qor_script_v1::Pop>(1);
  build.Add<qor_script_v1::Pop>(1);
}

TEST(SharedCode, RunsOnSeveralThreadsAtOnce) {
  Code code;
  BuildSharedCode(&code);
  // The stack from bottom to top after BuildSharedCode. A run that altered a shared constant would
  // make later runs, on whichever thread, end with something else.
  const std::vector<std::string> expected = {"i:17", "i:1", "s:ab7", "s:x2.5", "m", "i:1", "s:3"};
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so the counters need no lock; they are read after the
  // joins.
  std::vector<int> good(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop goes on changing t while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Every round has a Runtime of its own; the Code is the only thing the threads share.
        Runtime rt(nullptr);
        rt.Reset(static_cast<unsigned>(t), &code, nullptr, nullptr, {});
        if (rt.Run() && StackOf(rt) == expected) ++good[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good, std::vector<int>(4, 200));
}

// An endless loop: counter := counter + 1, jumping back for ever.
void BuildEndlessLoop(Code* code) {
  CodeBuilder build(code);
  build.Add<qor_script_v1::Push<Value>>(1, Value(0));
  build.Add<qor_script_v1::ArithIR<Value, Operator::Add>>(2, Value(1));
  build.Add<qor_script_v1::Jump>(3, 0);
}

// Polls until the client has any notice, the first being "begin", so that the caller knows the run
// has started. There is no time limit: a run that sends nothing keeps it waiting.
void WaitForBegin(const RecordingClient& client) {
  for (;;) {
    const std::vector<std::string> notices = client.Notices();
    if (!notices.empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(Cancel, EndsAnEndlessLoopFromAnotherThread) {
  // Cancels once directly through the run's proxy and once through a task flag linked to that
  // proxy; both must end the run in the same way.
  for (const bool through_task_flag : {false, true}) {
    Code code;
    BuildEndlessLoop(&code);
    RecordingClient client;
    Runtime rt(nullptr);
    rt.Reset(5, &code, &client, nullptr, {});
    qor_calculate::CancelFlag flag;
    qor_calculate::ProxyCancelLink link(flag, rt.InvokeProxy());
    // Written by the runner thread and read only after the join, so it needs no synchronisation of
    // its own.
    bool ok = true;
    std::thread runner([&] { ok = rt.Run(); });
    // The cancel has to reach a run that is under way; one sent earlier would test something else.
    WaitForBegin(client);
    if (through_task_flag) {
      EXPECT_TRUE(flag.Cancel());
    } else {
      rt.InvokeProxy().Cancel();
    }
    runner.join();
    EXPECT_FALSE(ok);
    const std::vector<std::string> notices = client.Notices();
    // Exactly begin, one message and end: the cancel is reported once, and the client still gets
    // its end.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0], "begin");
    EXPECT_TRUE(notices[1] == "output:行2, 错误3101: 运行时错误, 运行被取消" ||
                notices[1] == "output:行3, 错误3101: 运行时错误, 运行被取消")
        << notices[1];
    EXPECT_EQ(notices[2], "end:0");
    // The counter on top of the stack can still be read after the cancel, and being above 0 it
    // proves the loop was running.
    EXPECT_GT(rt.SP(0).Int(), 0);
  }
}

TEST(Errors, ReportsOfTwoThreadsNeverMix) {
  // Each text repeats one character 300 times, so a message pieced together from both reports
  // equals neither expected text.
  const std::u16string a(300, u'甲');
  const std::u16string b(300, u'乙');
  const std::string expected_a = "output:行1, 错误3101: 运行时错误, " + Narrow(a);
  const std::string expected_b = "output:行2, 错误3101: 运行时错误, " + Narrow(b);
  RecordingClient shared;
  RecordingClient own_a;
  std::atomic<bool> done{false};
  std::atomic<int> mixed{0};
  // Writes to the shared client and, if given, to one that only this thread uses. The two threads
  // use different texts and lines, so a line number paired with the wrong text shows up too.
  auto report = [&](const std::u16string& text, unsigned line, RecordingClient* own) {
    for (int i = 0; i < 300; ++i) {
      qor_script_v1::Errors::Instance().Report(qor_script_v1::ErrorEntryOf(0x3101), &shared, 1, line,
                                               text.c_str());
      if (own)
        qor_script_v1::Errors::Instance().Report(qor_script_v1::ErrorEntryOf(0x3101), own, 1, line,
                                                 text.c_str());
    }
  };
  // The last message of an earlier test goes first.
  qor_script_v1::Errors::Instance().Report(qor_script_v1::ErrorEntryOf(0x3101), nullptr, 1, 1, a.c_str());
  std::thread reader([&] {
    // Reads the last message for as long as the writers run. Each mismatch is counted, but only
    // the first is printed, to keep a failing run readable.
    while (!done) {
      // LastMessage has no "output:" in front, so it is added to compare with the same strings as
      // the notices.
      const std::string last = "output:" + Narrow(qor_script_v1::Errors::Instance().LastMessage());
      if (last != expected_a && last != expected_b) {
        if (mixed++ == 0) ADD_FAILURE() << last.size() << " " << last.substr(0, 40);
      }
    }
  });
  std::thread first(report, a, 1, &own_a);
  std::thread second(report, b, 2, nullptr);
  first.join();
  second.join();
  // Set only after both writers are joined, so the reader covers their whole run; it would never
  // end without this.
  done = true;
  reader.join();
  EXPECT_EQ(mixed, 0);
  const std::vector<std::string> notices = shared.Notices();
  // Two threads with 300 reports each. Their order in the shared client is open, so each notice is
  // only checked to be one whole message.
  ASSERT_EQ(notices.size(), 600u);
  for (const std::string& n : notices) EXPECT_TRUE(n == expected_a || n == expected_b);
  // Only one thread reports to this client, so here the exact sequence is known.
  EXPECT_EQ(own_a.Notices(), std::vector<std::string>(300, expected_a));
}

// A client that, inside its Output, waits for another thread's report (as a
// client waits for the UI thread, which may itself be reporting).
class WaitingClient : public RecordingClient {
 public:
  // The future becomes ready when the other thread's report has returned.
  explicit WaitingClient(std::shared_future<void> other_done) : other_done_(std::move(other_done)) {}
  void Output(unsigned id, const char* text, int line, int column) override {
    // The limit of 20 seconds turns a blocked report into a failed test instead of a hang. The
    // wait comes before the notice is recorded, so during it Notices stays empty.
    waited_ = other_done_.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    RecordingClient::Output(id, text, line, column);
  }
  bool waited() const { return waited_; }

 private:
  std::shared_future<void> other_done_;
  // Set on the reporting thread and read by the test after joining it.
  bool waited_ = false;
};

TEST(Errors, AClientWaitingInsideItsOutputDoesNotHoldOtherReports) {
  std::promise<void> second_done;
  WaitingClient waiting(second_done.get_future().share());
  RecordingClient other;
  std::thread first([&] {
    qor_script_v1::Errors::Instance().Report(qor_script_v1::ErrorEntryOf(0x3101), &waiting, 1, 1, u"a");
  });
  // The first client records its notice only after waiting, so the last message is what shows that
  // its report has begun. Going on earlier could let the second report finish before the first one
  // starts.
  while (waiting.Notices().empty() &&
         qor_script_v1::Errors::Instance().LastMessage() != u"行1, 错误3101: 运行时错误, a") {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Made while the first client still waits inside Output. If reports were held up by that client,
  // this call would return only after the wait had timed out, and waited() would be false.
  qor_script_v1::Errors::Instance().Report(qor_script_v1::ErrorEntryOf(0x3101), &other, 1, 2, u"b");
  // Lets the first client go on, so it must come after the second report.
  second_done.set_value();
  first.join();
  EXPECT_TRUE(waiting.waited()) << "the second report waited for the first client";
  EXPECT_EQ(other.Notices(), std::vector<std::string>{"output:行2, 错误3101: 运行时错误, b"});
}

// A hit takes its reference before the cache can let the entry go: another
// thread replacing the entry under the same key (its old one released at
// once) never frees the entry a compile is handing out.
TEST(CompileCache, AHitIsHeldWhileAnotherThreadReplacesTheEntry) {
  // Done before the second thread starts, so the tables are ready when the compiles begin.
  qor_script_v1::BuildParseTables();
  qor_calculate::IRCodeCache cache;
  const std::string text = "Print(1);";
  // Must be the key under which CompileBuffer looks up this text; with any other key there would
  // be no hits and the last check would fail.
  const std::string key = "B:" + text;
  const std::vector<std::u16string> names;
  std::atomic<bool> stop{false};
  std::thread replacer([&] {
    while (!stop) {
      // A Code without instructions marks the replacer's entries, as a compiled Print call has
      // some.
      auto* code = new Code;
      code->SetArgumentCount(0);
      cache.Add(key, new qor_calculate::IRCode(qor_calculate::kCodeScriptV1, code, nullptr));
    }
  });
  int hits = 0;
  for (int i = 0; i < 20000; ++i) {
    // The compile hands out a reference either to an entry found in the cache or to one it made
    // itself; both are the test's to release.
    qor_calculate::IRCode* entry =
        qor_script_v1::Compiler(names, &cache, nullptr, nullptr, 1).CompileBuffer(text.c_str());
    ASSERT_NE(entry, nullptr);
    // Adds 1 for a hit on the replacer's empty Code and 0 otherwise. It also reads through the
    // entry, which the replacer may have pushed out of the cache by now, so the reference has to
    // be held until after this line.
    hits += static_cast<Code*>(entry->payload())->GetIR_k().empty();  // a replacer's entry
    entry->Release();
  }
  stop = true;
  replacer.join();
  // Without a single hit the loop would have passed without testing anything.
  EXPECT_GT(hits, 0) << "no hit ever raced the replacer";
}

}  // namespace
}  // namespace qor_script_v1_test
