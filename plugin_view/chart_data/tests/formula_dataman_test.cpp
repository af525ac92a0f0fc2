// The formula data manager with the real calculation centre and formula
// engine: K-line answers handed to DispatchResponse as the view hands them,
// runs in the centre, results back through the posted "OnInvoke_SetIndiceData"
// into the data source, checked against plain computations of the same bars.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "formula/runtime/result_table.h"
#include "formula/tests/test_bars.h"
#include "plugin_view/chart_data/formula_period.h"
#include "plugin_view/chart_data/script_client.h"
#include "plugin_view/chart_data/tests/answer_tables.h"
#include "plugin_view/chart_data/tests/formula_chart.h"

namespace {

using formula_chart_test::FormulaChartTest;
using qor_chart::ChartOptions;
using qor_chart::FormulaRun;
using qor_chart::IndiceTitle;
using qor_chart::PendingRequest;
using qor_chart::QorFormulaDataman;
using qor_engine_test::BarTime;
using qor_engine_test::Ema;
using qor_engine_test::Ma;
using qor_engine_test::Minus;

// Bars [from, to) of the test series as the quote server's K-line answer
// nests them.
chart_test::TablePtr KlineAnswer(const std::string& code, int from, int to) {
  // Cells are written by column number, so this column order and the order of v below must change
  // together. Note that close comes before high and low.
  chart_test::TablePtr bars =
      chart_test::MakeTable("time:i;open:f;close:f;high:f;low:f;volume:f;amount:f", to - from);
  for (int i = from; i < to; ++i) {
    const qor_formula_test::TestBar b = qor_formula_test::TestBarAt(i);
    const float v[] = {static_cast<float>(b.open),
                       static_cast<float>(b.close),
                       static_cast<float>(b.high),
                       static_cast<float>(b.low),
                       static_cast<float>(qor_engine_test::BarVolume(i)),
                       0.0f};
    // Rows count from 0 in each answer while the time follows the absolute bar index: the slice
    // [80, 81) is a single row 0 that carries the time of bar 80, so it continues an earlier
    // answer of [0, 80).
    table_set_int(bars.get(), i - from, 0, BarTime(i));
    for (int k = 0; k < 6; ++k) table_set_float(bars.get(), i - from, k + 1, v[k]);
  }
  return chart_test::Nested({{code, bars.get()}});
}

// The plain input that belongs to KlineAnswer(code, 0, n): the tests compute their expected lines
// from it.
std::vector<double> Closes(int n) { return qor_engine_test::SeriesOf(n).close; }

// Selects by which: 0 is the difference of the two averages, 1 its own average over m, 2 twice the
// gap between those two. The doubling has to match the formula the engine runs.
std::vector<double> MacdLine(const std::vector<double>& close, int s, int l, int m, int which) {
  const std::vector<double> dif = Minus(Ema(close, s), Ema(close, l));
  const std::vector<double> dea = Ema(dif, m);
  if (which == 0) return dif;
  if (which == 1) return dea;
  std::vector<double> macd = Minus(dif, dea);
  for (double& v : macd) v *= 2;
  return macd;
}

// Line k of the indicator's entry equals want from its offset on, and want
// is invalid before it.
bool LineEquals(const QorFormulaDataman& m, const std::string& name, size_t k,
                const std::vector<double>& want) {
  // The count of -1 does not hinder the lookup: the entries it finds were set up with titles such
  // as MA with one parameter, so the name decides here.
  auto it = m.dataSource.indiceResults.find(IndiceTitle(name, -1));
  if (it == m.dataSource.indiceResults.end() || it->second.lines.size() <= k ||
      it->second.offsets.size() <= k)
    return false;
  const qor_chart::QorSeries& line = it->second.lines[k];
  const size_t offset = static_cast<size_t>(it->second.offsets[k]);
  // The line must reach exactly to the last bar. For MA over 5 of 80 bars, an offset of 4 goes
  // with 76 values; a result computed before the newest bar arrived is one short and fails here,
  // which keeps a waiting test polling.
  if (offset + line.size() != want.size()) return false;
  for (size_t i = 0; i < offset; ++i)
    if (!std::isnan(want[i])) return false;
  for (size_t i = 0; i < line.size(); ++i) {
    const double w = want[offset + i];
    // Written as a negated "within tolerance" so that a NaN on either side fails, since
    // comparisons with NaN are false. The tolerance is relative with a floor: 2e-5 for an expected
    // 20, 1e-6 for values up to 1.
    if (!(std::fabs(line[i].values[0] - w) <= std::max(1e-6, std::fabs(w) * 1e-6))) return false;
  }
  return true;
}

// The ids keep the order of the run list, so two snapshots compare equal only if no run was
// replaced, added or moved. A run without a task contributes 0.
std::vector<uint32_t> TaskIds(const QorFormulaDataman& m) {
  std::vector<uint32_t> ids;
  for (const FormulaRun& r : m.runs) ids.push_back(r.taskId);
  return ids;
}

// An answered subscription stays in the pending list, so this also finds the number needed for a
// later push. The counters here start at 1, which leaves 0 free to mean that no K-line request
// exists.
int32_t KlineSeq(const QorFormulaDataman& m) {
  for (const PendingRequest& r : m.pending)
    if (r.kind == qor_chart::kReqKline) return r.seq;
  return 0;
}

TEST(FormulaPeriod, ChartPeriodsMapIntoTheRuntimesRanges) {
  ChartOptions o;
  // The two N periods at the end of the table depend on these: minutes give 1000 + 5 = 1005 and
  // days 2000 + 3 = 2003.
  o.minuteN = 5;
  o.dayN = 3;
  // 0 trend .. 15 N days; then the edges of N and the periods outside the table.
  const int32_t want[16] = {2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 2065, 13, 11, 12, 1005, 2003};
  for (int p = 0; p < 16; ++p) EXPECT_EQ(qor_chart::ToDataPeriod(p, o), want[p]) << p;
  // Periods beyond the table pass through unchanged, and only negative ones become invalid.
  EXPECT_EQ(qor_chart::ToDataPeriod(16, o), 16);
  EXPECT_EQ(qor_chart::ToDataPeriod(1010, o), 1010);
  EXPECT_EQ(qor_chart::ToDataPeriod(-1, o), kPeriodInvalid);
  struct NCase {
    int32_t minuteN, dayN;
    int32_t minutes, days;
  };
  // N is accepted from 1 to 300 for minutes and from 1 to 1000 for days, both ends included. One
  // step outside, at 0, 301 or 1001, the result is 0 and not a clamped period.
  for (const NCase& c : {NCase{1, 1, 1001, 2001}, NCase{300, 1000, 1300, 3000}, NCase{301, 1001, 0, 0},
                         NCase{0, 0, 0, 0}, NCase{60, 30, 1060, 2030}}) {
    o.minuteN = c.minuteN;
    o.dayN = c.dayN;
    EXPECT_EQ(qor_chart::ToDataPeriod(qor_chart::kPeriodNMinutes, o), c.minutes) << c.minuteN;
    EXPECT_EQ(qor_chart::ToDataPeriod(qor_chart::kPeriodNDays, o), c.days) << c.dayN;
  }
  // What rows are handed in with: K-lines by the chart period, live minutes
  // as the intraday line, nothing else.
  EXPECT_EQ(qor_chart::RawDataPeriod(qor_chart::kReqKline, qor_chart::kPeriodDay, o), kPeriodDay);
  EXPECT_EQ(qor_chart::RawDataPeriod(qor_chart::kReqLiveMinute, qor_chart::kPeriodTrend, o),
            kPeriodIntraday);
  EXPECT_EQ(qor_chart::RawDataPeriod(qor_chart::kReqMin, qor_chart::kPeriodTrend, o), kPeriodInvalid);
  EXPECT_EQ(qor_chart::SplitText(0), "0");
  EXPECT_EQ(qor_chart::SplitText(2), "2");
  EXPECT_EQ(qor_chart::SplitText(-1), "");
}

// The view's scrolling: the whole history once the oldest shown bar comes
// within 120 bars of the oldest loaded.
class ScrollManager : public QorFormulaDataman {
 public:
  ScrollManager() : QorFormulaDataman(false) {
    SetReceiver(nullptr, [this] { return ++seq_; });
  }
  // The count is read before the base class runs, so the list holds what was in force when the
  // request was made; -1 there means the whole history.
  void RequestObjectData(int period, bool keep) override {
    asked.push_back(KlineBarCount());
    QorFormulaDataman::RequestObjectData(period, keep);
  }
  std::vector<int> asked;  // the K-line bar count of every security request

 private:
  int32_t seq_ = 0;
};

TEST(FormulaDatamanScroll, TheWholeHistoryWithin120BarsOfTheOldest) {
  ScrollManager m;
  m.dataSource.period = qor_chart::kPeriodDay;
  m.SetObjects({"SH600000"});
  ASSERT_TRUE(m.DispatchResponse(KlineSeq(m), KlineAnswer("SH600000", 0, 400).get()));
  ASSERT_EQ(m.dataSource.GetDataCount(), 400);
  // SetObjects has already made a request of its own; dropping it leaves only what scrolling
  // causes.
  m.asked.clear();
  const int32_t at200[] = {200, 80};
  m.SetVisibleRange(at200);
  EXPECT_TRUE(m.asked.empty()) << "400 - 200 leaves 200 bars to the oldest";
  m.SetVisibleRange(at200);
  EXPECT_TRUE(m.asked.empty()) << "an unchanged range";
  // 400 - 290 leaves 110 bars to the oldest, inside the margin of 120, where the earlier range
  // left 200.
  const int32_t at290[] = {290, 80};
  m.SetVisibleRange(at290);
  EXPECT_EQ(m.asked, std::vector<int>{-1}) << "the whole history";
  EXPECT_FALSE(m.requestAll) << "a one-shot";
  // The range is still inside the margin and the request still unanswered, yet repeating the same
  // range must not ask again.
  m.SetVisibleRange(at290);
  EXPECT_EQ(m.asked.size(), 1u);
}

TEST(FormulaTarget, AnswersTheManagerOnItsThreadUntilTheManagerGoes) {
  auto m = std::make_unique<QorFormulaDataman>(false);
  // The shared pointer keeps the target alive after the manager is destroyed, which is what lets a
  // late observer ask it at all.
  std::shared_ptr<qor_chart::FormulaTarget> target = m->Target();
  EXPECT_EQ(target->Get(), m.get());
  // Starts out as the manager so that the null seen afterwards can only come from the call on the
  // other thread.
  qor_chart::QorFormulaDataman* elsewhere = m.get();
  std::thread([&] { elsewhere = target->Get(); }).join();
  EXPECT_EQ(elsewhere, nullptr) << "never from another thread";
  // An observer notified from a pool thread touches nothing.
  qor_chart::ScriptObserver observer;
  observer.target = target;
  // Joined before the manager is reset, so the notification and the destructor cannot overlap.
  std::thread([&] { observer.Notify(0); }).join();
  m.reset();
  EXPECT_EQ(target->Get(), nullptr) << "cleared by the manager's destructor";
  observer.Notify(0);
}

TEST_F(FormulaChartTest, RunsComputeOverTheAnswersBarsAndRestartOnlyOnAFirstAnswer) {
  // An ASSERT inside a lambda handed to OnUi leaves only that lambda. The test body goes on after
  // it, so later steps must cope with a setup that stopped halfway.
  OnUi([&] {
    M().dataSource.period = qor_chart::kPeriodDay;
    M().SetObjects({"SH600000"});
    M().SetIndices({IndiceTitle("MA", 1, {5}), IndiceTitle("MACD", 3, {12, 26, 9})});
    EXPECT_TRUE(M().runs.empty()) << "no bars yet: nothing starts";
    ASSERT_TRUE(M().DispatchResponse(KlineSeq(M()), KlineAnswer("SH600000", 0, 80).get()));
  });
  std::vector<double> close = Closes(80);
  // Results come back as posted calls to the UI thread, so the lines are polled and not read
  // straight after the answer is dispatched.
  ASSERT_TRUE(WaitOn([&](QorFormulaDataman& m) {
    return LineEquals(m, "MA", 0, Ma(close, 5)) &&
           LineEquals(m, "MACD", 0, MacdLine(close, 12, 26, 9, 0)) &&
           LineEquals(m, "MACD", 1, MacdLine(close, 12, 26, 9, 1)) &&
           LineEquals(m, "MACD", 2, MacdLine(close, 12, 26, 9, 2));
  }));
  std::vector<uint32_t> first;
  int32_t seq = 0;
  OnUi([&] {
    first = TaskIds(M());
    seq = KlineSeq(M());
    ASSERT_EQ(M().runs.size(), 2u);
    for (const FormulaRun& r : M().runs) {
      EXPECT_NE(r.taskId, 0u) << r.name;
      EXPECT_EQ(r.code, "SH600000");
      EXPECT_GE(r.answers, 0) << r.name;
    }
    // The next answer of the subscription continues the bars.
    ASSERT_TRUE(M().DispatchResponse(seq, KlineAnswer("SH600000", 80, 81).get()));
    EXPECT_EQ(TaskIds(M()), first) << "a later answer restarts nothing";
  });
  close = Closes(81);
  EXPECT_TRUE(WaitOn([&](QorFormulaDataman& m) {
    return LineEquals(m, "MA", 0, Ma(close, 5)) &&
           LineEquals(m, "MACD", 2, MacdLine(close, 12, 26, 9, 2));
  })) << "the runs saw the pushed bar";

  // A fresh request: its first answer cancels the runs and starts new ones.
  OnUi([&] {
    M().RequestObjectData(M().dataSource.period, false);
    // A new sequence number shows that this is a new subscription, whose next answer counts as a
    // first one. With the old number the answer would merely continue the bars.
    ASSERT_NE(KlineSeq(M()), seq);
    ASSERT_TRUE(M().DispatchResponse(KlineSeq(M()), KlineAnswer("SH600000", 0, 81).get()));
    const std::vector<uint32_t> again = TaskIds(M());
    ASSERT_EQ(again.size(), 2u);
    for (uint32_t id : again) EXPECT_EQ(std::count(first.begin(), first.end(), id), 0) << id;
  });
  // Cancelling does not end a task on the spot, hence the polling until Wake refuses every old id.
  EXPECT_TRUE(qor_script_test::Eventually([&] {
    for (uint32_t id : first)
      if (Live(id)) return false;
    return true;
  })) << "the old runs ended";
}

TEST_F(FormulaChartTest, ParametersPassUpToTheFirstOutOfBoundsAndEitherSplitComputes) {
  struct Case {
    const char* code;
    const char* split;
    std::vector<float> values;
    int s, l, m;  // the MACD the run computes
  };
  // Neighbouring cases expect different MACD lines. All of them share one manager and one result
  // name, so a line left over from the case before must not be able to satisfy the wait.
  const Case cases[] = {
      {"SH600010", "0", {10, 20, 5}, 10, 20, 5},
      {"SH600011", "0", {10, 260, 5}, 10, 26, 9},  // 260 and what follows: the formula's defaults
      {"SH600012", "-1", {10, 20, 5}, 10, 20, 5},  // bars under plain names, an empty split
      {"SH600013", "1", {8, 30, 4}, 8, 30, 4},
  };
  const std::vector<double> close = Closes(70);
  for (const Case& c : cases) {
    OnUi([&] {
      M().dataSource.period = qor_chart::kPeriodDay;
      M().SetOption("k_split", c.split);
      M().SetObjects({c.code});
      M().SetIndices({IndiceTitle("MACD", 3, c.values)});
      ASSERT_TRUE(M().DispatchResponse(KlineSeq(M()), KlineAnswer(c.code, 0, 70).get()));
      // One run and not one per case so far: the runs of the previous security have left the list.
      ASSERT_EQ(M().runs.size(), 1u);
      EXPECT_NE(M().runs.front().taskId, 0u);
    });
    EXPECT_TRUE(WaitOn([&](QorFormulaDataman& m) {
      for (int k = 0; k < 3; ++k)
        if (!LineEquals(m, "MACD", static_cast<size_t>(k), MacdLine(close, c.s, c.l, c.m, k)))
          return false;
      return true;
    })) << c.code
        << " split " << c.split;
  }
}

TEST_F(FormulaChartTest, TablesOfForgottenRunsAndUnknownIdsChangeNothing) {
  OnUi([&] {
    M().dataSource.period = qor_chart::kPeriodDay;
    M().SetObjects({"SH600020"});
    M().SetIndices({IndiceTitle("MA", 1, {5})});
    ASSERT_TRUE(M().DispatchResponse(KlineSeq(M()), KlineAnswer("SH600020", 0, 40).get()));
  });
  const std::vector<double> close = Closes(40);
  ASSERT_TRUE(WaitOn([&](QorFormulaDataman& m) { return LineEquals(m, "MA", 0, Ma(close, 5)); }));
  uint32_t old = 0;
  OnUi([&] {
    // The id has to be saved before the indicator list changes, because the run is then gone from
    // the manager.
    old = M().runs.front().taskId;
    // A new indicator list forgets the run.
    M().SetIndices({IndiceTitle("MA", 1, {7})});
    // The bars are already loaded, so the new list starts its run at once, without another answer.
    ASSERT_EQ(M().runs.size(), 1u);
    ASSERT_NE(M().runs.front().taskId, old);
  });
  ASSERT_TRUE(WaitOn([&](QorFormulaDataman& m) { return LineEquals(m, "MA", 0, Ma(close, 7)); }));
  // Lets results that are already posted run first, so that the checks below see only the table
  // made by hand.
  Drain();
  OnUi([&] {
    // A result of the forgotten run: one line of zeros over every bar.
    chart_test::TablePtr line = chart_test::MakeTable("name:16c;offset:i;value:160f", 1);
    chart_test::SetText(line.get(), 0, "name", "MA1");
    chart_test::TablePtr result = chart_test::MakeTable("line:t", 1);
    table_set_table(result.get(), 0, 0, line.get(), 1);
    chart_test::TablePtr top = chart_test::MakeTable("obj:16c;result:t;draw:t", 1);
    // Column 1 is "result"; the line table sits in the result table, which sits in this one.
    table_set_table(top.get(), 0, 1, result.get(), 1);
    const uint32_t id = qor_formula::PostResultTable(table_clone(top.get()));
    ASSERT_NE(id, 0u);
    // True says that the table was found and taken, not that it was applied: the line compared at
    // the end is still the average over 7.
    EXPECT_TRUE(qor_chart::ReceiveIndiceData(M(), "MA", id, old));
    EXPECT_EQ(qor_formula::TakeResultTable(id), nullptr) << "taken once";
    // The task id belongs to a live run here, so the refusal comes from the table id, which was
    // used up above.
    EXPECT_FALSE(qor_chart::ReceiveIndiceData(M(), "MA", id, M().runs.front().taskId)) << "an unknown id";
    EXPECT_FALSE(qor_chart::ReceiveIndiceData(M(), "MA", -5, M().runs.front().taskId));
    EXPECT_TRUE(LineEquals(M(), "MA", 0, Ma(close, 7)));
  });
}

TEST_F(FormulaChartTest, DestroyingTheManagerCancelsEveryRun) {
  OnUi([&] {
    M().dataSource.period = qor_chart::kPeriodDay;
    M().SetObjects({"SH600030"});
    M().SetIndices({IndiceTitle("MA", 1, {5}), IndiceTitle("MACD", -1), IndiceTitle("KDJ", -1)});
    ASSERT_TRUE(M().DispatchResponse(KlineSeq(M()), KlineAnswer("SH600030", 0, 50).get()));
    EXPECT_EQ(M().runs.size(), 3u);
  });
  const std::vector<double> close = Closes(50);
  ASSERT_TRUE(WaitOn([&](QorFormulaDataman& m) { return LineEquals(m, "MA", 0, Ma(close, 5)); }));
  // Collected while the manager exists, since the run list goes with it.
  std::vector<uint32_t> ids;
  OnUi([&] { ids = TaskIds(M()); });
  for (uint32_t id : ids) EXPECT_TRUE(Live(id)) << "the runs keep waiting for data";
  // Destroyed on the UI thread, where the manager was made and is used.
  OnUi([&] { view_.dataman.reset(); });
  EXPECT_TRUE(qor_script_test::Eventually([&] {
    for (uint32_t id : ids)
      if (Live(id)) return false;
    return true;
  })) << "every run cancelled, also those that delivered";
  // Calls posted before the cancellation may still arrive at a view without a manager; they are
  // run out here, inside the test.
  Drain();
}

TEST_F(FormulaChartTest, AnIndicatorTheStoreDoesNotKnowIsRecordedWithoutATask) {
  OnUi([&] {
    M().dataSource.period = qor_chart::kPeriodDay;
    M().SetObjects({"SH600040"});
    // The unknown name comes first, so the test also shows that its failure does not keep the next
    // indicator from starting.
    M().SetIndices({IndiceTitle("NOPE", -1), IndiceTitle("MA", 1, {5})});
    ASSERT_TRUE(M().DispatchResponse(KlineSeq(M()), KlineAnswer("SH600040", 0, 30).get()));
    ASSERT_EQ(M().runs.size(), 2u);
    // The failed indicator keeps its place in the list with task id 0, so code that walks the runs
    // must expect ids that name no task.
    EXPECT_EQ(M().runs.front().taskId, 0u);
    EXPECT_NE(M().runs.back().taskId, 0u);
    // The store's description reached the library: MA's parameters.
    EXPECT_TRUE(M().dataSource.library.descs.count("MA"));
    EXPECT_FALSE(M().dataSource.library.descs.count("NOPE"));
  });
}

}  // namespace
