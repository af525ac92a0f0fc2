// The common data manager: one unit per calc name the indicators list, each
// distinct request text sent once with the main security put in, answers
// routed to the units whose tag they carry, and configured indicators
// assembled from the units' lines. No proxy runs here: sends are refused and
// the records stay pending with negative ids, which is what is counted.
#include "plugin_view/chart_data/common_dataman.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_view/calc_units/calculate_unit.h"
#include "plugin_view/chart_data/tests/answer_tables.h"

namespace qor_chart {
namespace {

struct Seen {
  std::string unit;
  std::string code;
  bool first;
  bool history;
};
std::vector<Seen>& Records() {
  static std::vector<Seen> seen;
  return seen;
}
int& Created() {
  static int n = 0;
  return n;
}

// A unit of a calc name with one today text and one history text; Compute
// fills its line with `points` points at offset 3.
class RecordingUnit : public IDidCalculateUnit {
 public:
  RecordingUnit(const char* name, const char* today) {
    ++Created();
    output.calcName = name;
    output.name = std::string(name) + "_LINE";
    kind = 303;
    userOutput.reqs = {today};
    userOutput.hisReqs = {"history={obj}"};
    BuildRequests();
  }
  void Init() override {}
  void Compute(const UnitContext&) override {
    result.SetLineCount(1);
    for (int i = 0; i < points; ++i) result.lines[0].push_back(QorFloatData(i, static_cast<float>(i)));
    result.offsets[0] = 3;
  }
  void OnRecords(const std::string& code, table_t*, bool first, bool history) override {
    Records().push_back({GetName(), code, first, history});
  }
  int points = 4;
};

// Two texts that differ before the code is put in and are equal after.
ICalculateUnit* MakeSum() {
  return new RecordingUnit("TSUM", "o={obj}&s={shortobj}&response_times=5&x=1");
}
ICalculateUnit* MakeSum2() {
  return new RecordingUnit("TSUM2", "o=510050.SH&s={shortobj}&response_times=5&x=1");
}
// A unit whose text is empty: base answers carry no tag and must not reach it.
ICalculateUnit* MakeQuiet() { return new RecordingUnit("TQUIET", ""); }
std::string& TimesText() {
  static std::string text;
  return text;
}
ICalculateUnit* MakeTimes() { return new RecordingUnit("TTIMES", TimesText().c_str()); }
const int kRegistered = RegisterUnitClass("TTIMES", MakeTimes) + RegisterUnitClass("TSUM", MakeSum) +
                        RegisterUnitClass("TSUM2", MakeSum2) + RegisterUnitClass("TQUIET", MakeQuiet);

IndiceOutput Output(const char* calcName) {
  IndiceOutput o;
  o.calcName = calcName;
  o.name = "LIB";
  return o;
}

class Manager : public QorCommonDataman {
 public:
  Manager() : QorCommonDataman(false) {
    SetReceiver(nullptr, [this] { return ++seq_; });
    // IND1 lists TSUM; IND2 lists TSUM again, an unregistered name and TSUM2,
    // with three outputs of which only the middle one has a unit.
    AddIndicator("IND1", {"TSUM"}, {Output("TSUM")});
    AddIndicator("IND2", {"TSUM", "TNONE", "TSUM2"}, {Output("TNONE"), Output("TSUM"), Output("OTHER")});
    AddIndicator("IND3", {"TQUIET"}, {Output("TQUIET")});
  }
  void AddIndicator(const char* name, std::vector<std::string> units, std::vector<IndiceOutput> outputs) {
    IndiceDesc desc;
    desc.calcUnits = std::move(units);
    desc.outputs = std::move(outputs);
    dataSource.library.descs[name] = desc;
    dataSource.library.configuredDescs[name] = desc;
  }
  std::vector<const PendingRequest*> UnitRecords() const {
    std::vector<const PendingRequest*> out;
    for (const PendingRequest& r : pending)
      if (r.kind == 303) out.push_back(&r);
    return out;
  }

 private:
  int32_t seq_ = 500;
};

const std::vector<IndiceTitle> kTitles = {IndiceTitle("IND1", 1), IndiceTitle("IND2", 2)};

TEST(CommonDataman, OneUnitPerCalcNameAndOneRequestPerDistinctText) {
  ASSERT_EQ(kRegistered, 0);
  Created() = 0;
  Manager m;
  m.dataSource.objects = {"510050.SH"};
  m.SetIndices(kTitles);
  EXPECT_EQ(Created(), 2) << "TSUM listed twice is made once";
  ASSERT_EQ(m.units.size(), 3u);
  EXPECT_NE(m.units["TSUM"], nullptr);
  EXPECT_NE(m.units["TSUM2"], nullptr);
  EXPECT_EQ(m.units["TNONE"], nullptr);  // no class: held as null
  EXPECT_EQ(m.units["TSUM"]->chart, m.receiver);
  const auto sent = m.UnitRecords();
  ASSERT_EQ(sent.size(), 1u) << "the two texts are equal once the code is in";
  EXPECT_EQ(sent[0]->requestText, "o=510050.SH&s=510050&response_times=5&x=1");
  EXPECT_EQ(sent[0]->tag,
            "o={obj}&s={shortobj}&response_times=5&x=1");  // the first unit's, unsubstituted
  EXPECT_EQ(sent[0]->responseTimes, 5);
  EXPECT_EQ(sent[0]->code, "510050.SH");
  EXPECT_EQ(m.unitRequests, std::list<int32_t>{sent[0]->seq});
  EXPECT_EQ(m.indices.size(), 2u);

  // A rebuild cancels the old request and sends the text again.
  const int32_t old_seq = sent[0]->seq;
  m.OnMainObject("510050.SH");
  const auto again = m.UnitRecords();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NE(again[0]->seq, old_seq);
  EXPECT_EQ(Created(), 4);
}

TEST(CommonDataman, NoUnitsWithoutMainSecurityAndNoRequestsForARefusedCode) {
  Manager empty;
  empty.SetIndices(kTitles);
  EXPECT_TRUE(empty.units.empty());
  EXPECT_EQ(empty.indices.size(), 2u) << "the list is still taken";

  Manager refused;
  refused.dataSource.objects = {"SH&service=x"};
  refused.SetIndices(kTitles);
  EXPECT_NE(refused.units["TSUM"], nullptr);
  EXPECT_TRUE(refused.UnitRecords().empty()) << "a code that fails the value check sends nothing";
}

TEST(CommonDataman, ResponseCountsOfTheTexts) {
  // clang-format off
  struct Case { const char* text; int times; } cases[] = {
      {"a={obj}&response_times=5&b=1", 5},
      {"a={obj}&response_times=",      0},  // the value ends the text: 0, as the key reads
      {"a={obj}",                      1},  // no key: one answer
      {"a={obj}&response_times=-1&",  -1},
  };
  // clang-format on
  for (const Case& c : cases) {
    TimesText() = c.text;
    Manager m;
    m.AddIndicator("INDT", {"TTIMES"}, {Output("TTIMES")});
    m.dataSource.objects = {"SH600000"};
    m.SetIndices({IndiceTitle("INDT", 1)});
    const auto sent = m.UnitRecords();
    ASSERT_EQ(sent.size(), 1u) << c.text;
    EXPECT_EQ(sent[0]->responseTimes, c.times) << c.text;
    // A one-shot record is freed by its answer; the rebuild's cancel then
    // finds its sequence number gone (under ASan a kept reference would be
    // read after free).
    chart_test::TablePtr answer = chart_test::Nested({{"SH600000", nullptr}});
    ASSERT_TRUE(m.DispatchResponse(sent[0]->seq, answer.get()));
    EXPECT_EQ(m.UnitRecords().size(), c.times == 1 ? 0u : 1u) << c.text;
    m.SetIndices({IndiceTitle("INDT", 1)});
    EXPECT_EQ(m.UnitRecords().size(), 1u) << c.text;
  }
}

TEST(CommonDataman, AnswersReachTheUnitsOfTheirTagAndIndicatorsTakeTheUnitsLines) {
  Records().clear();
  Manager m;
  m.dataSource.objects = {"510050.SH"};
  m.SetIndices({IndiceTitle("IND2", 2), IndiceTitle("IND3", 3)});
  const auto sent = m.UnitRecords();
  ASSERT_EQ(sent.size(), 1u);  // TQUIET's empty text is never sent
  const PendingRequest* sum = sent[0];

  chart_test::TablePtr records = chart_test::MakeTable("time:T;v:i", 1);
  chart_test::TablePtr answer = chart_test::Nested({{"510050.SH", records.get()}, {"", records.get()}});
  ASSERT_TRUE(m.DispatchResponse(sum->seq, answer.get()));
  // Only TSUM carries that tag; TSUM2 sent nothing of its own. The row
  // without a code is skipped.
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].unit, "TSUM");
  EXPECT_EQ(Records()[0].code, "510050.SH");
  EXPECT_TRUE(Records()[0].first);
  EXPECT_FALSE(Records()[0].history);

  // The assembly of IND2: line 1 from TSUM, lines 0 and 2 empty at offset 0,
  // and the description of output 1 taken from the unit.
  const QorIndiceData& result = m.dataSource.indiceResults[IndiceTitle("IND2", 2)];
  ASSERT_EQ(result.lines.size(), 3u);
  EXPECT_TRUE(result.lines[0].empty());
  ASSERT_EQ(result.lines[1].size(), 4u);
  EXPECT_FLOAT_EQ(result.lines[1][3].values[0], 3.0f);
  EXPECT_TRUE(result.lines[2].empty());
  EXPECT_EQ(result.offsets, (std::vector<int32_t>{0, 3, 0}));
  const std::vector<IndiceOutput>& outputs = m.dataSource.library.FindIndice("IND2").outputs;
  EXPECT_EQ(outputs[1].name, "TSUM_LINE");
  EXPECT_EQ(outputs[0].name, "LIB");

  // A base answer (no tag) does not reach TQUIET, whose label is empty too.
  Records().clear();
  PendingRequest kline;
  kline.kind = kReqKline;
  kline.code = "510050.SH";
  m.OnData(kline, answer.get());
  EXPECT_TRUE(Records().empty());

  // Configured indicators are assembled, never asked of the server.
  const size_t before = m.pending.size();
  m.RequestIndiceData(7, "510050.SH", IndiceTitle("IND2", 2));
  m.QueryIndice("IND2");
  EXPECT_EQ(m.pending.size(), before);
  m.QueryIndice("NOTCONFIGURED");
  EXPECT_EQ(m.pending.size(), before + 1);
}

}  // namespace
}  // namespace qor_chart
