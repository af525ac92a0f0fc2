// The per-minute ETF units as a host would drive them: created from the
// per-minute registry by their names, fed answers tagged with a data id and
// a kind (301 today, 302 history), read back from result.
#include <gtest/gtest.h>

#include <memory>

#include "etf_tables.h"
#include "plugin_view/calc_units/etf_minute_units_internal.h"

namespace qor_chart {
namespace {

using etf_test::Bj;
using etf_test::Flow;
using etf_test::Today;

// Looks the name up by exact comparison and hands the new unit to the caller, who owns it. A name
// missing from the registry gives null, so a test that dereferences the result at once relies on
// the name being registered.
std::unique_ptr<ICalcUnit> Create(const std::string& name) {
  for (const MinuteUnitEntry& e : MinuteUnitRegistry())
    if (e.name == name) return std::unique_ptr<ICalcUnit>(e.create());
  return nullptr;
}

// These units pick their answers by data id and kind, not by a request text. The last argument
// counts the answers that came before this one: 0 for a first answer, 1 for the second.
PendingRequest Request(int did, int kind, int answers = 0) {
  PendingRequest r;
  r.did = did;
  r.kind = kind;
  r.answers = answers;
  return r;
}

// The environment keeps a pointer to the fixture's own security record, whose default sessions
// (09:30-11:30, 13:00-15:00) fix the point counts expected below.
struct MinuteUnits : ::testing::Test {
  MinuteUnits() { env.objectInfo = &info; }
  // Asks the unit first, as a host does, so a refused answer leaves it untouched. The nested
  // wrapper is freed on return while the records stay the caller's, which lets one table be given
  // to two units.
  void Give(ICalcUnit& unit, const PendingRequest& r, table_t* records) {
    auto answer = etf_test::Answer("510050.SH", records);
    if (unit.AcceptsRequest(r)) unit.OnData(env, r, answer.get());
  }
  ObjectInfo info;
  CalcUnitEnvironment env;
};

TEST_F(MinuteUnits, RegisteredUnderTheirNamesInCapitals) {
  std::vector<std::string> names;
  for (const MinuteUnitEntry& e : MinuteUnitRegistry()) names.push_back(e.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"ETFSGL", "ETFSGJL", "ETFSHL", "ETFSHJL", "ETFSSSUM", "IOPV"}));
  for (const std::string& name : names) {
    auto unit = Create(name);
    ASSERT_TRUE(unit) << name;
    MinuteUnitEntry described;
    unit->Describe(described);
    EXPECT_EQ(described.name, name);
    EXPECT_EQ(unit->result.lines.size(), 1u);
  }
  // The base class has no name of its own. Starting the entry at "x" shows that Describe
  // overwrites the field and does not merely leave it alone.
  CETFPRModuleCalc base;
  MinuteUnitEntry empty{"x", nullptr};
  base.Describe(empty);
  EXPECT_EQ(empty.name, "");
}

TEST_F(MinuteUnits, EachReadsOnlyItsDataId) {
  auto purchase = Create("ETFSGL");
  auto iopv = Create("IOPV");
  EXPECT_FALSE(purchase->AcceptsRequest(Request(kDidEtfFlow, 303)));
  auto prices = etf_test::IopvTable({{Today(9, 31), 1.5}});
  // A marker: a computation leaves one line, so a count still at 2 after the foreign answer shows
  // that none ran.
  purchase->result.SetLineCount(2);
  Give(*purchase, Request(kDidIopv, 301), prices.get());
  EXPECT_EQ(purchase->result.lines.size(), 2u);  // ignored: not even computed
  Give(*iopv, Request(kDidIopv, 301), prices.get());
  // Today's IOPV line ends at the minute of the last record, here the points 09:30 and 09:31. The
  // flow line below covers the whole day instead, with 241 points.
  ASSERT_EQ(iopv->result.lines[0].size(), 2u);
  EXPECT_FLOAT_EQ(iopv->result.lines[0][1].values[0], 1.5f);

  auto flow = etf_test::FlowTable({Flow(Today(9, 31), 500, 200, 1, 1)});
  // A day's first record counts in full, as there is nothing to subtract from it: 500 / 100 = 5 at
  // point 1, 09:31.
  Give(*purchase, Request(kDidEtfFlow, 301), flow.get());
  ASSERT_EQ(purchase->result.lines[0].size(), 241u);
  EXPECT_FLOAT_EQ(purchase->result.lines[0][1].values[0], 5);
}

TEST_F(MinuteUnits, IopvHistoryCarriesItsLastValue) {
  auto unit = Create("IOPV");
  auto* iopv = dynamic_cast<IOPV*>(unit.get());
  ASSERT_NE(iopv, nullptr);
  // History points stored as 5, 5, 0, 0, 7 (and the rest of the day 0).
  iopv->historySeries.clear();
  for (float v : {5.0f, 5.0f, 0.0f, 0.0f, 7.0f}) iopv->historySeries.emplace_back(0, v);
  // Marks the planted points as already built. Without it Compute would build the history from the
  // records, of which there are none, and the points would be lost.
  iopv->historyReady = 1;
  iopv->Compute(env);
  const QorSeries& line = iopv->result.lines[0];
  ASSERT_EQ(line.size(), 5u);
  // The zeros at 2 and 3 both take the 5 of point 1, so a filled point is itself carried on. The 7
  // is a real value and ends the run.
  const float want[] = {5, 5, 5, 5, 7};
  for (size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(line[i].values[0], want[i]) << i;
  // The offset is minus the number of history points, which places them before today's first point
  // even when today has none.
  EXPECT_EQ(iopv->result.offsets[0], -5);
  // A first point of 0 takes the second's value.
  iopv->historySeries[0].values[0] = 0;
  iopv->Compute(env);
  EXPECT_FLOAT_EQ(iopv->result.lines[0][0].values[0], 5);
}

TEST_F(MinuteUnits, WhichHistoryAnswersRecompute) {
  auto purchase = Create("ETFSGL");
  auto iopv = Create("IOPV");
  auto* flow = dynamic_cast<CETFPRModuleCalc*>(purchase.get());
  auto* prices = dynamic_cast<IOPV*>(iopv.get());
  auto flowHistory =
      etf_test::FlowTable({Flow(Bj(2024, 3, 13, 9, 31), 100), Flow(Bj(2024, 3, 14, 9, 31), 300)});
  auto iopvHistory = etf_test::IopvTable({{Bj(2024, 3, 13, 9, 31), 1}, {Bj(2024, 3, 14, 9, 31), 2}});
  auto none = etf_test::FlowTable({});
  auto noPrices = etf_test::IopvTable({});

  Give(*purchase, Request(kDidEtfFlow, 302), flowHistory.get());
  Give(*iopv, Request(kDidIopv, 302), iopvHistory.get());
  EXPECT_EQ(flow->historyReady, 1);
  EXPECT_EQ(prices->historyReady, 1);
  // The earliest day sent gives no block, so point 0 is 09:31 of 14 March: 300 / 100 = 3.
  EXPECT_FLOAT_EQ(purchase->result.lines[0][0].values[0], 3);

  // An empty history answer: the flow unit drops its records and computes
  // again; so does IOPV, after every history answer.
  Give(*purchase, Request(kDidEtfFlow, 302, 1), none.get());
  EXPECT_TRUE(purchase->result.lines[0].empty());
  Give(*iopv, Request(kDidIopv, 302, 1), iopvHistory.get());
  EXPECT_EQ(prices->historyReady, 1);
  // A second empty answer finds nothing to replace: the flow line stays.
  flow->historySeries.emplace_back(0, 9.0f);
  // The planted 9 tells a rebuild from a reuse: rebuilding from the empty records would drop it,
  // while a ready flag still at 1 lets it through to the result.
  flow->historyReady = 1;
  Give(*purchase, Request(kDidEtfFlow, 302, 2), none.get());
  EXPECT_EQ(flow->historyReady, 1);
  ASSERT_EQ(purchase->result.lines[0].size(), 1u);
  prices->historySeries.emplace_back(0, 9.0f);
  Give(*iopv, Request(kDidIopv, 302, 2), noPrices.get());
  EXPECT_TRUE(iopv->result.lines[0].empty());  // recomputed from no records
}

TEST_F(MinuteUnits, NetSumAndAveragesMatchThePerBarLines) {
  auto sum = Create("ETFSSSUM");
  auto avg = Create("ETFSHJL");
  // The records are cumulative, so each counts by its difference from the one before: buys of
  // 1000, 0 and 500, sells of 0, 400 and 600, sell counts of 0, 1 and 2. The record at 09:31:30 is
  // cut to its minute and adds to point 1.
  auto flow = etf_test::FlowTable({Flow(Today(9, 30), 1000, 0), Flow(Today(9, 31), 1000, 400, 0, 1),
                                   Flow(Today(9, 31, 30), 1500, 1000, 0, 3)});
  Give(*sum, Request(kDidEtfFlow, 301), flow.get());
  Give(*avg, Request(kDidEtfFlow, 301), flow.get());
  ASSERT_EQ(sum->result.lines[0].size(), 2u);
  EXPECT_FLOAT_EQ(sum->result.lines[0][0].values[0], 10);
  EXPECT_FLOAT_EQ(sum->result.lines[0][1].values[0], 5);          // 10 + (0 + 5) - (4 + 6)
  EXPECT_FLOAT_EQ(avg->result.lines[0][1].values[0], 10.0f / 3);  // (4 + 6) over (1 + 2)
}

}  // namespace
}  // namespace qor_chart
