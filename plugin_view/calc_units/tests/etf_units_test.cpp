// The per-bar ETF units: created by name from the registry with their
// catalogue records, which answers they read (kinds, tags, today or
// history), and when their history line is computed again.
#include <gtest/gtest.h>

#include <memory>

#include "etf_tables.h"
#include "plugin_view/calc_units/etf_units_internal.h"
#include "plugin_view/chart_data/tests/chart_tree.h"

namespace qor_chart {
namespace {

using etf_test::Bj;
using etf_test::Flow;
using etf_test::Today;

// These texts serve twice, as the requests in the catalogue and as the tags of the answers, so
// both uses must stay the same for a unit to know its answers. The placeholder stays unfilled in
// both.
const char kToday[] = "service=did&did=100130&where=obj={obj}&response_times=-1";
const char kHistory[] = "service=did&did=100130&where=obj={obj}&history_days=3";
const char kIopvToday[] = "service=did&did=100102&where=obj={obj}&response_times=-1";
const char kIopvHistory[] = "service=did&did=100102&where=obj={obj}&history_days=3";

// Pastes its arguments in as they are, so request texts must be escaped beforehand. The name goes
// in twice: CalcName identifies the record, and the one in indiexp supplies the unit's output
// name.
std::string Record(const char* name, const char* req, const char* hisreq) {
  return std::string("<DIDOutput><CalcName>") + name +
         "</CalcName><ScriptPath></ScriptPath><ScriptName></ScriptName><indiexp>name=" + name +
         ";color=0x0000FF;type=1;attrib=0;</indiexp><req>" + req + "</req><hisreq>" + hisreq +
         "</hisreq></DIDOutput>";
}

// A bare ampersand would make the catalogue malformed XML. Replacing that one character is enough
// here, as the request texts hold no angle brackets.
std::string Escaped(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) out += *p == '&' ? std::string("&amp;") : std::string(1, *p);
  return out;
}

// The catalogue is written in the constructor, before a test body can call Make, because units
// take their requests and output name from it when created.
class EtfUnits : public chart_test::ChartTreeTest {
 protected:
  EtfUnits() {
    std::string doc = "<UserNameOutput>";
    for (const char* name : {"ETFPURCHASE", "ETFPURCHASEAVG", "ETFREDEEM", "ETFREDEEMAVG", "ETFSUM"})
      doc += Record(name, Escaped(kToday).c_str(), Escaped(kHistory).c_str());
    // Written in lower case while the tests ask for ETFIOPV: the lookup has to ignore case, and
    // the output name is still expected in capitals.
    doc += Record("etfiopv", Escaped(kIopvToday).c_str(), Escaped(kIopvHistory).c_str());
    chart_test::ChartTree::WriteCatalogue("UserNameOutput", doc + "</UserNameOutput>");
    context.objectInfo = &info;
  }

  static std::unique_ptr<ICalculateUnit> Make(const char* name) {
    return std::unique_ptr<ICalculateUnit>(CreateCalculateUnit(name));
  }
  // Leaves the data id unset, since these units go by kind and tag. Today's and history answers
  // can both carry kind 303, so the tag has to tell them apart.
  static PendingRequest Request(const char* tag, int answers = 0, int kind = 303) {
    PendingRequest r;
    r.kind = kind;
    r.tag = tag;
    r.answers = answers;
    return r;
  }
  void Give(ICalculateUnit& unit, const PendingRequest& r, table_t* records) {
    auto answer = etf_test::Answer("510050.SH", records);
    if (unit.AcceptsRequest(r)) unit.OnData(context, r, answer.get());
  }

  ObjectInfo info;
  UnitContext context;
};

TEST_F(EtfUnits, EachUnitIsCreatedByItsNameWithItsRequests) {
  for (const char* name :
       {"ETFPURCHASE", "ETFPURCHASEAVG", "ETFREDEEM", "ETFREDEEMAVG", "ETFSUM", "ETFIOPV"}) {
    auto unit = Make(name);
    ASSERT_TRUE(unit) << name;
    EXPECT_EQ(unit->GetName(), name);
    EXPECT_EQ(unit->kind, 303);
    EXPECT_EQ(unit->output.name, name);  // from the catalogue's indiexp
    ASSERT_EQ(unit->todayRequests.size(), 1u) << name;
    EXPECT_EQ(unit->todayRequests.begin()->first, std::string(name) == "ETFIOPV" ? kIopvToday : kToday);
    EXPECT_EQ(unit->historyRequests.size(), 1u);
    EXPECT_NE(dynamic_cast<IDidCalculateUnit*>(unit.get()), nullptr);
  }
  EXPECT_EQ(Make("ETFSGL"), nullptr);  // the per-minute names are not per-bar units
}

TEST_F(EtfUnits, OnlyTheUnitsKindsAndTagsAreRead) {
  auto unit = Make("ETFPURCHASE");
  auto records = etf_test::FlowTable({Flow(Today(9, 31), 500)});
  // 300 and 304 are the direct neighbours of the three accepted kinds, so a range widened by one
  // at either end fails here.
  for (int kind : {101, 300, 304}) EXPECT_FALSE(unit->AcceptsRequest(Request(kToday, 0, kind))) << kind;
  for (int kind : {301, 302, 303}) EXPECT_TRUE(unit->AcceptsRequest(Request(kToday, 0, kind))) << kind;

  // Three lines serve as a marker: a computation sets the count back to one, as the next answer
  // shows.
  unit->result.SetLineCount(3);
  Give(*unit, Request("service=did&did=100102&where=obj={obj}"), records.get());
  EXPECT_EQ(unit->result.lines.size(), 3u);  // not its tag: not even computed

  Give(*unit, Request(kToday), records.get());
  ASSERT_EQ(unit->result.lines.size(), 1u);
  // The whole trading day is laid out from a single record: 09:30 and then 120 minutes for each of
  // the two sessions. Point 1 is 09:31, with 500 / 100 = 5.
  ASSERT_EQ(unit->result.lines[0].size(), 241u);
  EXPECT_FLOAT_EQ(unit->result.lines[0][1].values[0], 5);

  // A table without the nested records still computes what is held.
  auto flat = chart_test::MakeTable("obj:s;price:f", 1);
  unit->result.SetLineCount(2);
  // Calls OnData directly, past the check in Give. The count falling from 2 to 1 shows that
  // Compute ran although the table had no records to add.
  unit->OnData(context, Request(kToday, 1), flat.get());
  EXPECT_EQ(unit->result.lines.size(), 1u);
}

TEST_F(EtfUnits, HistoryAnswersComeUnderTheHistoryText) {
  auto unit = Make("ETFREDEEM");
  auto* flow = dynamic_cast<CEtfPRUnitCalc*>(unit.get());
  ASSERT_NE(flow, nullptr);
  auto today = etf_test::FlowTable({Flow(Today(9, 31), 0, 500)});
  auto history =
      etf_test::FlowTable({Flow(Bj(2024, 3, 13, 9, 31), 0, 100), Flow(Bj(2024, 3, 14, 9, 31), 0, 300)});
  // Today's answer is given before the history, yet the line must still start with the history:
  // its order does not depend on which answer arrives first.
  Give(*unit, Request(kToday), today.get());
  Give(*unit, Request(kHistory), history.get());
  // Both days are held although one is drawn. The earlier day, 13 March, gets no block of its own.
  EXPECT_EQ(flow->historyRecords.size(), 2u);
  EXPECT_EQ(flow->todayRecords.size(), 1u);
  const QorSeries& line = unit->result.lines[0];
  // 240 points of 14 March, then today's 241. Index 240 is therefore today's 09:30 and index 241
  // its 09:31, which is why the offset is -240.
  ASSERT_EQ(line.size(), 240u + 241u);
  EXPECT_EQ(unit->result.offsets[0], -240);
  EXPECT_FLOAT_EQ(line[0].values[0], 3);
  EXPECT_FLOAT_EQ(line[241].values[0], 5);

  // A later today answer appends and leaves the history as computed.
  auto more = etf_test::FlowTable({Flow(Today(9, 32), 0, 900)});
  Give(*unit, Request(kToday, 1), more.get());
  EXPECT_EQ(flow->historyReady, 1);
  // Amounts are cumulative across answers: 900 - 500 = 400, so 4 at index 240 + 2, today's 09:32.
  // Had the second answer replaced the first, 9 would stand here.
  EXPECT_FLOAT_EQ(unit->result.lines[0][242].values[0], 4);
  // A new history answer replaces the held records: computed again.
  auto other =
      etf_test::FlowTable({Flow(Bj(2024, 3, 13, 9, 31), 0, 100), Flow(Bj(2024, 3, 14, 9, 31), 0, 700)});
  Give(*unit, Request(kHistory, 1), other.get());
  // 700 / 100 = 7 in place of the earlier 3. The flow unit gives up its finished history line when
  // new history arrives, unlike the IOPV unit in the next test.
  EXPECT_FLOAT_EQ(unit->result.lines[0][0].values[0], 7);
}

TEST_F(EtfUnits, IopvKeepsItsHistoryLineUntilInit) {
  auto unit = Make("ETFIOPV");
  auto first = etf_test::IopvTable({{Bj(2024, 3, 13, 9, 31), 1}, {Bj(2024, 3, 14, 9, 31), 2}});
  auto second = etf_test::IopvTable({{Bj(2024, 3, 13, 9, 31), 1}, {Bj(2024, 3, 14, 9, 31), 3}});
  Give(*unit, Request(kIopvHistory), first.get());
  ASSERT_EQ(unit->result.lines[0].size(), 240u);
  EXPECT_FLOAT_EQ(unit->result.lines[0][0].values[0], 2);
  Give(*unit, Request(kIopvHistory, 1), second.get());
  EXPECT_FLOAT_EQ(unit->result.lines[0][0].values[0], 2);  // kept as computed
  // Init drops the finished line but not the records. The second answer had already replaced
  // those, so Compute now reaches its price of 3 with no further answer.
  unit->Init();
  unit->Compute(context);
  EXPECT_FLOAT_EQ(unit->result.lines[0][0].values[0], 3);
}

}  // namespace
}  // namespace qor_chart
