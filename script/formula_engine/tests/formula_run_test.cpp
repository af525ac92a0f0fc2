// Formula runs in the real centre end to end: environments of the shipped
// MA, MACD and KDJ over bars handed in as a chart hands them, one result
// table per pass posted to a chart object on the UI thread and equal to a
// plain computation, a new bar posting again, nothing after Cancel; the
// notices of every ending; synchronous environments.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine_support.h"
#include "script/formula_engine/formula_run_internal.h"

namespace qor_engine_test {
namespace {

using qor_script_test::Eventually;
using qor_script_test::RecordingClient;
using Notices = std::vector<std::string>;

// A parameter block as a chart makes it, freed with its owner.
struct Block {
  // The default bounds are -1 to 100. The periods used in these tests, such as 5, 12 or 26, lie
  // inside them; a value outside its bounds would be replaced by the indicator's default.
  explicit Block(double value, int32_t type = 0, double min = -1, double max = 100)
      : block(NewParamBlock(type, value, min, max)) {}
  ~Block() { std::free(block); }
  // Each block has one owner. A copy would free the same memory a second time, so the vectors hold
  // these objects through unique_ptr.
  Block(const Block&) = delete;
  MemBlock* block;
};

class FormulaRunTest : public EngineTest {
 protected:
  // The description is taken by value because the parameter blocks are appended to it. They stay
  // alive until the environment has been made and are freed on return. A null environment does not
  // stop the helper: the run is then refused with id 0, which the callers check. The environment's
  // reference goes to the run.
  unsigned Start(qor_calculate::EnvironmentInfo info, RecordingClient& client,
                 const std::vector<double>& values = {}) {
    std::vector<std::unique_ptr<Block>> blocks;
    for (double v : values) {
      blocks.push_back(std::make_unique<Block>(v));
      info.params.push_back({"", blocks.back()->block});
    }
    qor_formula::Environment* env = Center()->GetIndiEnvironment(info);
    EXPECT_NE(env, nullptr) << info.name;
    return Center()->RunFormulaAsync_v2(env, &client, &chart_);
  }
  // Callers wait for this before their client goes out of scope, since the run may notify it until
  // the release. The limit is generous so that a slow machine does not look like a run that hangs.
  static bool Ended(RecordingClient& client) { return client.WaitReleased(20000); }
};

// The expected line is worked out from the bars alone, without the formula engine. A name other
// than DIF or DEA gives the third line: with DIF 0.5 and DEA 0.3 it is (0.5 - 0.3) * 2 = 0.4.
std::vector<double> MacdLine(const Series& s, const char* which) {
  const std::vector<double> dif = Minus(Ema(s.close, 12), Ema(s.close, 26));
  const std::vector<double> dea = Ema(dif, 9);
  if (std::string(which) == "DIF") return dif;
  if (std::string(which) == "DEA") return dea;
  std::vector<double> macd = Minus(dif, dea);
  for (double& v : macd) v *= 2;
  return macd;
}

std::vector<double> KdjLine(const Series& s, const char* which) {
  const std::vector<double> hh = Window(s.high, 9, true), ll = Window(s.low, 9, false);
  std::vector<double> rsv(s.close.size());
  for (size_t i = 0; i < rsv.size(); ++i) {
    const double range = hh[i] - ll[i];
    // With a nine-bar high of 12, a low of 8 and a close of 11 this gives (11 - 8) / 4 * 100 = 75.
    // A flat window has no range to divide by and counts as 0, which keeps infinities and NaN out
    // of the averages built on it.
    rsv[i] = std::fabs(range) < 6e-08 ? 0.0 : (s.close[i] - ll[i]) / range * 100;
  }
  const std::vector<double> k = Sma(rsv, 3, 1), d = Sma(k, 3, 1);
  if (std::string(which) == "K") return k;
  if (std::string(which) == "D") return d;
  std::vector<double> j(k.size());
  for (size_t i = 0; i < k.size(); ++i) j[i] = 3 * k[i] - 2 * d[i];
  return j;
}

// The delivery's name picks the computation, so the caller need not know in which order the tables
// arrive. A failed ASSERT returns from this helper only, and the calling test goes on.
void ExpectIndicator(const Delivery& d, int bars) {
  ASSERT_TRUE(d.table) << d.name << ": the posted id names a table";
  std::string object;
  const std::vector<Line> lines = Lines(d.table.get(), &object);
  EXPECT_EQ(object, "600000");
  EXPECT_STREQ(table_schema(d.table.get()), "obj:16c;result:t;draw:t");
  const Series s = SeriesOf(bars);
  if (d.name == "MA") {
    // Four lines are expected although the caller passes only two values. The MA runs checked here
    // must be started with {5, 10}, or the first two comparisons would not fit.
    ASSERT_EQ(lines.size(), 4u);
    ExpectLine(lines, "MA1", Ma(s.close, 5));   // given
    ExpectLine(lines, "MA2", Ma(s.close, 10));  // given
    ExpectLine(lines, "MA3", Ma(s.close, 20));  // the store's defaults
    ExpectLine(lines, "MA4", Ma(s.close, 60));
  } else if (d.name == "macd" || d.name == "MACD") {
    // The name comes back in the spelling the caller asked with, so both spellings lead here,
    // while the line names stay those of the store's formula.
    for (const char* name : {"DIF", "DEA", "MACD"}) ExpectLine(lines, name, MacdLine(s, name));
  } else {
    ASSERT_EQ(d.name, "KDJ");
    for (const char* name : {"K", "D", "J"}) ExpectLine(lines, name, KdjLine(s, name));
  }
}

TEST_F(FormulaRunTest, StoreIndicatorsPostOneTablePerPassUntilCancelled) {
  HandBars("600000", 0, 120);
  RecordingClient ma, macd, kdj;
  // The three runs work at the same time and may post in any order. Each delivery is therefore
  // matched to its id by name further down.
  const unsigned ids[3] = {Start(Info("MA"), ma, {5, 10}), Start(Info("macd"), macd, {12, 26, 9}),
                           Start(Info("KDJ"), kdj)};
  for (unsigned id : ids) ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitDeliveries(3));
  std::vector<Delivery> got = chart_.Deliveries();
  ASSERT_EQ(got.size(), 3u);
  for (const Delivery& d : got) {
    EXPECT_EQ(d.values, 3);
    EXPECT_EQ(d.thread, qor_core_test::SchedulerUiThread()->id()) << "delivered on the UI thread";
    // Named as the chart asked for it.
    const unsigned task = d.name == "MA" ? ids[0] : d.name == "macd" ? ids[1] : ids[2];
    EXPECT_EQ(d.task, task) << d.name;
    ExpectIndicator(d, 120);
  }

  // One more bar: one more table from each, over 121 bars.
  HandBars("600000", 120, 121);
  // The count includes the three earlier tables, so six means one new table from each run. The new
  // ones stand at positions 3 to 5 and must cover 121 bars.
  ASSERT_TRUE(WaitDeliveries(6));
  got = chart_.Deliveries();
  ASSERT_EQ(got.size(), 6u);
  for (size_t i = 3; i < 6; ++i) ExpectIndicator(got[i], 121);

  for (unsigned id : ids) EXPECT_TRUE(Center()->Cancel(id));
  for (RecordingClient* c : {&ma, &macd, &kdj}) {
    ASSERT_TRUE(Ended(*c));
    // One compile serves both passes, and each pass has its own begin and successful end. The
    // RunEnd:0 without a begin comes from the cancel, followed by a single release.
    const Notices want = {"CompileBegin", "CompileEnd:1", "RunBegin", "RunEnd:1",
                          "RunBegin",     "RunEnd:1",     "RunEnd:0", "Release"};
    EXPECT_EQ(c->Notices(), want);
    EXPECT_EQ(c->Releases(), 1);
  }
  HandBars("600000", 121, 122);
  // Draining lets work that is already queued finish first. Without it the count could be taken
  // too early and a late table would go unnoticed.
  Drain();
  EXPECT_EQ(chart_.Deliveries().size(), 6u) << "nothing after Cancel";
}

// The sample deviation of the window of n bars ending at each bar.
std::vector<double> Std(const std::vector<double>& x, size_t n) {
  std::vector<double> out(x.size(), NAN);
  // Starting at n - 1 keeps the unsigned i + 1 - n from wrapping: for n = 20 the first window
  // begins at 0. The bars before it stay NaN, as they have no full window.
  for (size_t i = n - 1; i < x.size(); ++i) {
    double mean = 0, s = 0;
    for (size_t j = i + 1 - n; j <= i; ++j) mean += x[j] / n;
    for (size_t j = i + 1 - n; j <= i; ++j) s += (x[j] - mean) * (x[j] - mean);
    // The divisor is n - 1, not n. For the window 1, 2, 3 the mean is 2, the squares add up to 2,
    // and the result is sqrt(2 / 2) = 1.
    out[i] = std::sqrt(s / (n - 1));
  }
  return out;
}

std::vector<double> Rsi(const std::vector<double>& close, double n) {
  // The first bar has no previous close, so its entries stay NaN. Closes of 10, 12, 11 give rises
  // of 2 and 0 and moves of 2 and 1 for the bars after it.
  std::vector<double> up(close.size(), NAN), move(close.size(), NAN), out(close.size(), NAN);
  for (size_t i = 1; i < close.size(); ++i) {
    up[i] = std::max(close[i] - close[i - 1], 0.0);
    move[i] = std::fabs(close[i] - close[i - 1]);
  }
  const std::vector<double> a = Sma(up, n, 1), b = Sma(move, n, 1);
  // An averaged rise of 1 against an averaged move of 4 gives 25. If the price has not moved, the
  // ratio is taken as 0 in place of a division by zero.
  for (size_t i = 1; i < close.size(); ++i) out[i] = (std::fabs(b[i]) < 6e-08 ? 0.0 : a[i] / b[i]) * 100;
  return out;
}

TEST_F(FormulaRunTest, TheOtherShippedIndicatorsMatchTheirComputations) {
  HandBars("600000", 0, 90);
  const Series s = SeriesOf(90);
  RecordingClient clients[4];
  const char* names[4] = {"EMA", "BOLL", "RSI", "VOL"};
  unsigned ids[4];
  for (int i = 0; i < 4; ++i) ASSERT_NE(ids[i] = Start(Info(names[i]), clients[i]), 0u);
  ASSERT_TRUE(WaitDeliveries(4));
  for (const Delivery& d : chart_.Deliveries()) {
    SCOPED_TRACE(d.name);
    const std::vector<Line> lines = Lines(d.table.get());
    if (d.name == "EMA") {
      ExpectLine(lines, "EMA1", Ema(s.close, 12));
      ExpectLine(lines, "EMA2", Ema(s.close, 50));
    } else if (d.name == "BOLL") {
      const std::vector<double> mid = Ma(s.close, 20), sd = Std(s.close, 20);
      ExpectLine(lines, "MID", mid);
      // The last argument is the factor on the deviation being subtracted, so -2 adds it twice.
      // With a mid of 10 and a deviation of 0.5 the upper line is 11 and the lower 9.
      ExpectLine(lines, "UPPER", Minus(mid, sd, -2));
      ExpectLine(lines, "LOWER", Minus(mid, sd, 2));
    } else if (d.name == "RSI") {
      ExpectLine(lines, "RSI1", Rsi(s.close, 6));
      ExpectLine(lines, "RSI2", Rsi(s.close, 12));
      ExpectLine(lines, "RSI3", Rsi(s.close, 24));
    } else {
      ASSERT_EQ(d.name, "VOL");
      ExpectLine(lines, "VOLUME", s.volume);
      ExpectLine(lines, "MAVOL1", Ma(s.volume, 5));
      ExpectLine(lines, "MAVOL2", Ma(s.volume, 10));
    }
  }
  for (int i = 0; i < 4; ++i) {
    Center()->Cancel(ids[i]);
    ASSERT_TRUE(Ended(clients[i]));
  }
}

TEST_F(FormulaRunTest, AChartsBarsArrivingAfterTheStartAreCalculated) {
  // The bars of group 4001 wait for the chart: the first pass has none.
  RecordingClient client;
  qor_calculate::EnvironmentInfo info = Info("MA");
  info.split = "0";
  const unsigned id = Start(info, client, {5, 10});
  ASSERT_NE(id, 0u);
  // The first pass must have posted before any bars are handed in. Otherwise it could already find
  // them, and the empty MA1 line expected next would not be seen.
  ASSERT_TRUE(WaitDeliveries(1));
  EXPECT_EQ(Find(Lines(chart_.Deliveries()[0].table.get()), "MA1")->values.size(), 0u);
  HandBars("600000", 0, 80, 1);  // another split's bars wake nothing
  HandBars("600000", 0, 80, 0);
  ASSERT_TRUE(WaitDeliveries(2));
  // After draining, the count must still be exactly two. That shows that the bars of split 1
  // caused no pass, since the test waits only for a second table and not for which bars led to it.
  Drain();
  ASSERT_EQ(chart_.Deliveries().size(), 2u);
  ExpectLine(Lines(chart_.Deliveries()[1].table.get()), "MA1", Ma(SeriesOf(80).close, 5));
  EXPECT_TRUE(Center()->Cancel(id));
  ASSERT_TRUE(Ended(client));
}

TEST_F(FormulaRunTest, ALuaJitFileDescribesItselfAndIsCalculated) {
  HandBars("600000", 0, 50);
  RecordingClient client;
  // The 7 replaces the period the Lua file declares for itself, and the line LMA must follow it.
  const unsigned id = Start(Info("LUAMA"), client, {7});
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitDeliveries(1));
  ExpectLine(Lines(chart_.Deliveries()[0].table.get()), "LMA", Ma(SeriesOf(50).close, 7));
  EXPECT_TRUE(Center()->Cancel(id));
  ASSERT_TRUE(Ended(client));
}

// Runs that end by themselves, each with its reason at Output, a last
// RunEnd(false) and one Release.
TEST_F(FormulaRunTest, FailedRunsReportAndEnd) {
  HandBars("600000", 0, 40);
  // The tail differs with the stage that fails: only the syntax error has CompileEnd:0 after its
  // report, because the other scripts compile and fail later. What comes before the Output is not
  // compared.
  struct Case {
    const char* what;
    qor_calculate::EnvironmentInfo info;
    const char* output;  // a part of the one Output
    bool positioned;     // with a line and a column
    Notices tail;        // the notices after Output
  };
  qor_calculate::EnvironmentInfo syntax = Info("SYNTAX");
  syntax.runType = 0;
  // The closing bracket of MA is missing, so translation fails and the report has a line and
  // column to give.
  syntax.scriptText = "X: MA(CLOSE, 5;\n";
  qor_calculate::EnvironmentInfo bad_code = Info("MA", "BAD CODE");
  qor_calculate::EnvironmentInfo bad_code_sync = bad_code;
  bad_code_sync.sync = 1;
  const std::vector<Case> cases = {
      {"a syntax error", syntax, " : ", true, {"CompileEnd:0", "RunEnd:0", "Release"}},
      {"a Lua error in a pass", Info("PASSERR"), "no bars wanted", false, {"RunEnd:0", "Release"}},
      {"io is not opened", Info("IOLUA"), "io", false, {"RunEnd:0", "Release"}},
      {"the only registration refused", bad_code, "数据登记失败", false, {"RunEnd:0", "Release"}},
      {"the same, synchronous", bad_code_sync, "数据登记失败", false, {"RunEnd:0", "Release"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingClient client;
    // Even a run that is bound to fail starts with a valid id. The failure reaches the caller
    // through the notices, not through the return value.
    ASSERT_NE(Start(c.info, client), 0u);
    ASSERT_TRUE(Ended(client));
    const Notices n = client.Notices();
    size_t at = 0;
    while (at < n.size() && n[at].rfind("Output:", 0) != 0) ++at;
    ASSERT_LT(at, n.size()) << "an Output";
    EXPECT_NE(n[at].find(c.output), std::string::npos) << n[at];
    // Two truth values are compared: whether the placeholder position "@-1,-1" is absent, and
    // whether a real position is expected. A positioned case fails if the placeholder appears, the
    // others fail if it does not.
    EXPECT_EQ(n[at].find("@-1,-1") == std::string::npos, c.positioned) << n[at];
    EXPECT_EQ(Notices(n.begin() + at + 1, n.end()), c.tail);
  }
  Drain();
  EXPECT_TRUE(chart_.Deliveries().empty());
}

TEST_F(FormulaRunTest, CancelEndsAnEndlessLoopWithItsReport) {
  RecordingClient client;
  const unsigned id = Start(Info("LOOPLUA"), client);
  ASSERT_NE(id, 0u);
  // The registration pass loops: the task stays running.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(client.Releases(), 0);
  EXPECT_TRUE(Center()->Cancel(id));
  ASSERT_TRUE(Ended(client));
  // There is no RunBegin, because the loop sits in the registration pass, before a calculation has
  // begun. The cancel is reported as an Output and the run then ends as a failed one.
  const Notices want = {"CompileBegin", "CompileEnd:1", "Output:任务被取消@-1,-1", "RunEnd:0", "Release"};
  EXPECT_EQ(client.Notices(), want);
}

// Translated code runs compiled, where no hook is called: its loops look at
// the cancel cell. A cancelled pass ends the run and lets the environment go.
TEST_F(FormulaRunTest, CancelEndsAnEndlessFormulaLoopRunningCompiled) {
  HandBars("600000", 0, 30);
  RecordingClient client;
  qor_formula::Environment* env = Center()->GetIndiEnvironment(Info("LOOPF"));
  ASSERT_NE(env, nullptr);
  // The environment now has two references, one that the run takes over and one that stays with
  // the test. The second keeps env valid after the run has ended, so its count can be examined.
  env->AddRef();  // the test's own
  const unsigned id = Center()->RunFormulaAsync_v2(env, &client, &chart_);
  ASSERT_NE(id, 0u);
  // The calculation pass loops: the task stays running.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(client.Releases(), 0);
  EXPECT_TRUE(Center()->Cancel(id));
  ASSERT_TRUE(Ended(client));
  const Notices n = client.Notices();
  ASSERT_GE(n.size(), 3u);
  // Only the last three notices are compared: the report, the failed end and the release have to
  // come in this order, whatever was reported before the cancel.
  EXPECT_EQ(Notices(n.end() - 3, n.end()), (Notices{"Output:任务被取消@-1,-1", "RunEnd:0", "Release"}));
  Drain();
  EXPECT_TRUE(chart_.Deliveries().empty()) << "a cancelled pass posts nothing";
  EXPECT_EQ(env->ReleaseInstace(), 0) << "the run released its reference";
}

TEST_F(FormulaRunTest, ASynchronousEnvironmentPostsOnceAndEnds) {
  HandBars("600000", 0, 60);
  RecordingClient client;
  qor_calculate::EnvironmentInfo info = Info("MACD");
  info.sync = 1;
  const unsigned id = Start(info, client);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(Ended(client));
  // Nobody cancels this run; it ends by itself after one pass. The successful RunEnd:1 is
  // therefore followed directly by the release, without the extra RunEnd:0 of a cancelled run.
  const Notices want = {"CompileBegin", "CompileEnd:1", "RunBegin", "RunEnd:1", "Release"};
  EXPECT_EQ(client.Notices(), want);
  Drain();
  ASSERT_EQ(chart_.Deliveries().size(), 1u);
  EXPECT_EQ(chart_.Deliveries()[0].task, id);
  ExpectIndicator(chart_.Deliveries()[0], 60);
  HandBars("600000", 60, 61);
  Drain();
  EXPECT_EQ(chart_.Deliveries().size(), 1u) << "it has ended";
}

TEST_F(FormulaRunTest, UnInitEndsRunsAndAnEnvironmentHasOneRun) {
  HandBars("600000", 0, 30);
  RecordingClient first, second;
  qor_formula::Environment* env = Center()->GetIndiEnvironment(Info("MA"));
  ASSERT_NE(env, nullptr);
  // With these two the environment has three references. The running formula takes one, the
  // refused start gives one back, and the last is the test's, so the count is 0 only if both calls
  // kept to that.
  env->AddRef();  // passed to the refused run
  env->AddRef();  // the test's own
  ASSERT_NE(Center()->RunFormulaAsync_v2(env, &first, &chart_), 0u);
  ASSERT_TRUE(WaitDeliveries(1));
  EXPECT_EQ(Center()->RunFormulaAsync_v2(env, &second, &chart_), 0u) << "it has a run";
  EXPECT_TRUE(second.Notices().empty());
  EXPECT_EQ(Center()->RunFormulaAsync_v2(nullptr, &second, &chart_), 0u);
  Center()->UnInit();
  // The notices are read without waiting, so UnInit must have ended the run and released the
  // client by the time it returns.
  EXPECT_EQ(first.Notices().back(), "Release");
  EXPECT_EQ(first.Releases(), 1);
  EXPECT_EQ(env->ReleaseInstace(), 0) << "the run released its reference, the refusal the other";
  // The centre is started again because the fixture and later tests expect it to be running.
  ASSERT_TRUE(Center()->Init(nullptr));
}

TEST_F(FormulaRunTest, WithoutTheHostsProxyTheCentreStartsAndReadsNoData) {
  // The proxy setting takes effect when the centre starts, so it is stopped before the change and
  // started after it.
  Center()->UnInit();
  qor_formula::DataCenter::SetProxy(-1);
  {
    qor_script_test::ScriptLogCapture log;
    // Init still succeeds when the data centre cannot start; only the log tells of it. The capture
    // is limited to this block, so messages from the run below are not mixed in.
    ASSERT_TRUE(Center()->Init(nullptr));
    EXPECT_TRUE(log.Has("数据中心初始化失败"));
  }
  HandBars("600000", 0, 30);  // stored nowhere
  RecordingClient client;
  const unsigned id = Start(Info("MA"), client);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitDeliveries(1));
  const std::vector<Line> lines = Lines(chart_.Deliveries()[0].table.get());
  // The pass still posts a full table: the four lines of MA are present by name but hold no
  // values.
  ASSERT_EQ(lines.size(), 4u);
  for (const Line& l : lines) EXPECT_TRUE(l.values.empty()) << l.name;
  Center()->Cancel(id);
  ASSERT_TRUE(Ended(client));
  // The setting is shared by the whole process, so it is put back in the same order: stop, change,
  // start. Tests that follow would otherwise read no data either.
  Center()->UnInit();
  qor_formula::DataCenter::SetProxy(0);
  ASSERT_TRUE(Center()->Init(nullptr));
}

}  // namespace
}  // namespace qor_engine_test
