// The chart data manager's answer parsers, fed small tables made through the
// table API: minutes, minute history on the trading-minute grid, bars and
// trades, indicator results and drawings, the flat answers, the bounds on
// counts that answers carry, and the follow-up requests and hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_view/chart_data/dataman.h"
#include "plugin_view/chart_data/tests/answer_tables.h"

namespace {

using chart_test::Bars;
using chart_test::MakeTable;
using chart_test::Minutes;
using chart_test::Nested;
using chart_test::TablePtr;
using qor_chart::IndiceTitle;
using qor_chart::PendingRequest;
using qor_chart::QorDataman;
using qor_chart::QorSeries;

// 2024-03-15 in the market (UTC+8): its midnight and its 09:31 as instants.
constexpr int32_t kDay = 1710432000;
constexpr int32_t k0931 = kDay + 34260;

class Manager : public QorDataman {
 public:
  Manager() : QorDataman(false) { SetReceiver(nullptr, [this] { return ++seq_; }); }
  void OnSeriesGrown() override { ++grown; }
  void OnRawData(const PendingRequest& r, table_t*, const std::string& code) override {
    raw.push_back(std::to_string(r.kind) + ":" + code);
  }
  void RequestAuxiliaryData(int period, bool refresh) override {
    if (refresh) ++refreshes;
    QorDataman::RequestAuxiliaryData(period, refresh);
  }
  // An answer for a new record of the kind: first (clear) or a push.
  void Answer(int kind, table_t* table, const std::string& code = "SH600000", bool first = true,
              const IndiceTitle& title = IndiceTitle()) {
    PendingRequest& r = NewRequest(code, kind);
    r.indice = title;
    r.responseTimes = -1;
    r.answers = first ? 0 : 1;
    ASSERT_TRUE(DispatchResponse(r.seq, table));
  }
  const QorSeries& Line(int k, const std::string& code = "SH600000") {
    return dataSource.objectSeries[code].GetLine(k);
  }
  std::vector<int> Kinds() const {
    std::vector<int> out;
    for (const PendingRequest& r : pending) out.push_back(r.kind);
    return out;
  }

  int grown = 0;
  int refreshes = 0;
  std::vector<std::string> raw;

 private:
  int32_t seq_ = 0;
};

std::vector<float> Values(const QorSeries& s, int k = 0) {
  std::vector<float> out;
  for (const auto& e : s) out.push_back(e.values[k]);
  return out;
}
std::vector<int32_t> Times(const QorSeries& s) {
  std::vector<int32_t> out;
  for (const auto& e : s) out.push_back(e.time);
  return out;
}

TEST(DatamanParse, MinutesReplaceTheirMinuteAndDifferTheCumulativeVolume) {
  Manager m;
  m.dataSource.period = 0;
  m.objects = {"SH600000"};
  m.dataSource.objects = m.objects;
  TablePtr first = Minutes({{k0931, 10, 100, 1000}, {k0931 + 40, 11, 250, 2600}, {k0931 + 60, 12, 300, 3200}});
  TablePtr answer = Nested({{"SH600000.stk", first.get()}});
  m.Answer(105, answer.get());
  EXPECT_EQ(Times(m.Line(0)), (std::vector<int32_t>{k0931, k0931 + 60}));
  EXPECT_EQ(Values(m.Line(0)), (std::vector<float>{11, 12})) << "the second row of the minute wins";
  EXPECT_EQ(Values(m.Line(2)), (std::vector<float>{250, 50}));
  EXPECT_EQ(Values(m.Line(3)), (std::vector<float>{2600, 600}));
  EXPECT_EQ(Values(m.Line(4)), (std::vector<float>{15, 15}));
  EXPECT_EQ(Values(m.Line(5)), (std::vector<float>{150, 150}));
  EXPECT_EQ(Values(m.Line(6)), (std::vector<float>{7, 7}));
  EXPECT_EQ(m.raw, std::vector<std::string>{"105:SH600000"}) << "the code is cut at its dot";

  // A push: an older row is dropped, the last minute replaced, a new one
  // grows the main series and refreshes the auxiliary data.
  TablePtr push = Minutes({{k0931, 1, 1, 1}, {k0931 + 60, 13, 320, 3500}, {k0931 + 120, 14, 400, 4700}});
  TablePtr pushed = Nested({{"SH600000", push.get()}});
  m.Answer(105, pushed.get(), "SH600000", false);
  EXPECT_EQ(Values(m.Line(0)), (std::vector<float>{11, 13, 14}));
  EXPECT_EQ(Values(m.Line(2)), (std::vector<float>{250, 70, 80}));
  EXPECT_EQ(m.grown, 1);
  EXPECT_EQ(m.refreshes, 1);

  // History before today: when line 1 holds only history, today's first
  // minute starts from 0.
  qor_chart::QorIndiceData& s = m.dataSource.objectSeries["SH600000"];
  s.SetLineCount(7);
  for (auto& line : s.lines) line.emplace_back(kDay - 86400 + 54000, 5, 900, 9000);
  s.historyCount = 1;
  TablePtr today = Minutes({{k0931, 10, 100, 1000}, {k0931 + 60, 11, 250, 2500}});
  m.ParseMin("SH600000", today.get(), false);
  EXPECT_EQ(Values(m.Line(2)), (std::vector<float>{5, 100, 150}));

  // In a bar period minute answers are ignored.
  m.dataSource.period = 7;
  m.Answer(105, answer.get());
  EXPECT_EQ(m.Line(0).size(), 3u);
}

TEST(DatamanParse, TheFirstMinuteAnswerAsksForHistoryAndTheLiveMinute) {
  Manager m;
  m.dataSource.period = 0;
  m.objects = {"SH600000"};
  m.dataSource.objects = m.objects;
  qor_chart::MarketInfo sh;
  sh.prefixmin = 15;
  m.dataSource.SetMarketInfo(sh, "SH");
  TablePtr first = Minutes({{k0931, 10, 100, 1000}});
  TablePtr answer = Nested({{"SH600000", first.get()}});
  m.Answer(105, answer.get());
  // The answered record is a subscription and stays; the follow-ups come after.
  EXPECT_EQ(m.Kinds(), (std::vector<int>{105, 106, 109}));
  EXPECT_EQ(m.pending.back().responseTimes, -1);

  // Without the columns, the multi-day trend counts the history as done.
  Manager bare;
  bare.dataSource.period = 0;
  bare.dataSource.options.multiDayTrend = 1;
  TablePtr nothing = MakeTable("x:i", 1);
  bare.Answer(105, nothing.get());
  EXPECT_EQ(bare.dataSource.options.trendHistoryDone, 1);
  EXPECT_EQ(bare.Kinds(), std::vector<int>{105});
}

TEST(DatamanParse, BarsAreClampedAveragedAndReplacedButTradesAreNot) {
  struct Case {
    int mode;
    float average;
  };
  // h 12, l 8, c 10, o 9.
  for (const Case c : {Case{0, 10}, Case{1, 10}, Case{2, 9.75f}, Case{5, 10}}) {
    Manager m;
    m.dataSource.period = 7;
    m.dataSource.options.priceMode = c.mode;
    TablePtr bars = Bars({{kDay, 9, 10, 12, 8, 500, 5000}});
    m.ParseKline("SH600000", bars.get(), true);
    EXPECT_FLOAT_EQ(m.Line(1)[0].values[1], c.average) << c.mode;
  }
  Manager m;
  m.dataSource.period = 7;
  m.objects = {"SH600000"};
  m.dataSource.objects = m.objects;
  TablePtr bars = Bars({{kDay, 9, 13, 12, 8, 500, 5000},     // high below close
                        {kDay + 86400, 7, 10, 12, 8, 1, 1},  // open below low
                        {kDay + 86400, 9, 9, 9, 9, 2, 2}});  // same bar again
  TablePtr answer = Nested({{"SH600000", bars.get()}});
  m.Answer(107, answer.get());
  ASSERT_EQ(m.Line(0).size(), 2u);
  EXPECT_FLOAT_EQ(m.Line(0)[0].values[1], 12) << "close = high";
  EXPECT_EQ(m.Line(0)[1].time, kDay + 86400);
  EXPECT_EQ(Values(m.Line(1)), (std::vector<float>{500, 2})) << "the repeated bar replaced the last";
  EXPECT_EQ(m.Line(1)[0].time, 0) << "only line 0 carries the time";
  EXPECT_EQ(Values(m.Line(3)), (std::vector<float>{1, 1})) << "no tick counts for this type";

  TablePtr open = Bars({{kDay, 7, 10, 12, 8, 1, 1}});
  m.ParseKline("X", open.get(), true);
  EXPECT_FLOAT_EQ(m.Line(0, "X")[0].values[0], 8) << "open = low";

  // A push of an older bar is dropped; a new one grows the main series.
  TablePtr push = Bars({{kDay, 1, 1, 1, 1, 1, 1}, {kDay + 2 * 86400, 9, 10, 11, 8, 3, 3}});
  TablePtr pushed = Nested({{"SH600000", push.get()}});
  m.Answer(107, pushed.get(), "SH600000", false);
  EXPECT_EQ(m.Line(0).size(), 3u);
  EXPECT_EQ(m.grown, 1);

  // Trades: one price for all four, two rows of one second both stay.
  Manager t;
  t.dataSource.period = 1;
  TablePtr ticks = MakeTable("time:i;price:f;volume:f;amount:f;tickcount:i", 2);
  for (int row = 0; row < 2; ++row) {
    table_set_int(ticks.get(), row, 0, k0931);
    table_set_float(ticks.get(), row, 1, 10.0f + row);
    table_set_int(ticks.get(), row, 4, 1);
  }
  t.ParseKline("SH600000", ticks.get(), true);
  ASSERT_EQ(t.Line(0).size(), 2u);
  EXPECT_FLOAT_EQ(t.Line(0)[1].values[2], 11);

  // Types 7, 8 and 16 count their ticks; without the column nothing is read.
  Manager typed;
  typed.dataSource.period = 7;
  qor_chart::ObjectInfo info;
  info.type = 8;
  typed.dataSource.SetObjInfo("SH600000", info);
  TablePtr plain = Bars({{kDay, 9, 10, 12, 8, 500, 5000}});
  typed.ParseKline("SH600000", plain.get(), true);
  EXPECT_TRUE(typed.Line(0).empty());
  TablePtr counted = Bars({{kDay, 9, 10, 12, 8, 500, 5000}}, true);
  typed.ParseKline("SH600000", counted.get(), true);
  EXPECT_EQ(Values(typed.Line(3)), std::vector<float>{3});
}

// A minute history table of rows {time, close, volume, amount}.
struct HistoryRow {
  int32_t time;
  float close, volume, amount;
};
TablePtr History(const std::vector<HistoryRow>& rows) {
  TablePtr t = MakeTable("time:i;close:f;volume:f;amount:f", static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const HistoryRow& h = rows[static_cast<size_t>(r)];
    table_set_int(t.get(), r, 0, h.time);
    table_set_float(t.get(), r, 1, h.close);
    table_set_float(t.get(), r, 2, h.volume);
    table_set_float(t.get(), r, 3, h.amount);
  }
  return t;
}

TEST(DatamanParse, MinuteHistoryIsRebuiltOnTheMarketsMinuteGrid) {
  Manager m;
  m.dataSource.period = 0;
  // Two sessions of two minutes each: 09:30-09:32 and 13:00-13:02.
  qor_chart::ObjectInfo info;
  info.open_close_num = 2;
  const int32_t sessions[] = {34200, 34320, 46800, 46920};
  std::copy(std::begin(sessions), std::end(sessions), info.open_close_time);
  m.dataSource.SetObjInfo("SH600000", info);
  // Today has begun: its first minute bounds the history.
  qor_chart::QorIndiceData& s = m.dataSource.objectSeries["SH600000"];
  s.SetLineCount(7);
  for (auto& line : s.lines) line.emplace_back(k0931, 20);
  // Yesterday in real answer times (universal seconds): 09:31 and 13:02,
  // 09:32 and 13:01 missing; a record between grid times; one at today.
  const int32_t y = kDay - 86400;
  TablePtr h = History({{y + 34260, 10, 100, 1000},
                        {y + 34290, 99, 1, 1},
                        {y + 46920, 11, 50, 550},
                        {k0931, 1, 1, 1}});
  m.ParseMinHistory("SH600000", h.get());
  const std::vector<int32_t> grid = {kDay - 86400 + 34260, kDay - 86400 + 34320, kDay - 86400 + 46860,
                                     kDay - 86400 + 46920};
  std::vector<int32_t> times = Times(m.Line(0));
  ASSERT_EQ(times.size(), 5u);
  EXPECT_EQ(std::vector<int32_t>(times.begin(), times.begin() + 4), grid);
  EXPECT_EQ(times[4], k0931) << "today follows the history";
  EXPECT_EQ(m.dataSource.objectSeries["SH600000"].historyCount, 4);
  EXPECT_EQ(Values(m.Line(0)), (std::vector<float>{10, 10, 10, 11, 20})) << "fillers carry the last price";
  EXPECT_EQ(Values(m.Line(1)), (std::vector<float>{100, 0, 0, 151, 20})) << "cumulative within the day";
  EXPECT_EQ(Values(m.Line(2)), (std::vector<float>{100, 0, 0, 50, 20}));

  // Whole days stay as they came; a new day restarts the day's sums.
  Manager whole;
  whole.dataSource.period = 0;
  whole.dataSource.SetObjInfo("SH600000", info);
  whole.dataSource.objectSeries["SH600000"].SetLineCount(7);
  const int32_t d2 = kDay;
  TablePtr days = History({{y + 34260, 1, 10, 0}, {y + 34320, 1, 10, 0}, {y + 46860, 1, 10, 0},
                           {y + 46920, 1, 10, 0}, {d2 + 34260, 2, 5, 0}, {d2 + 34320, 2, 5, 0},
                           {d2 + 46860, 2, 5, 0}, {d2 + 46920, 2, 5, 0}});
  whole.ParseMinHistory("SH600000", days.get());
  EXPECT_EQ(Values(whole.Line(1)), (std::vector<float>{10, 20, 30, 40, 5, 10, 15, 20}));

  // Sessions that would make the grid walk without end leave the records as
  // they came: the walk is bounded by a day's minutes.
  Manager wide;
  wide.dataSource.period = 0;
  qor_chart::ObjectInfo huge;
  huge.open_close_num = 2;
  const int32_t wild[] = {0, 2000000000, 2000000000, 0};
  std::copy(std::begin(wild), std::end(wild), huge.open_close_time);
  wide.dataSource.SetObjInfo("SH600000", huge);
  wide.dataSource.objectSeries["SH600000"].SetLineCount(7);
  TablePtr few = History({{y + 34260, 1, 1, 1}, {y + 34290, 1, 1, 1}});
  wide.ParseMinHistory("SH600000", few.get());
  EXPECT_EQ(wide.Line(0).size(), 2u);
}

TEST(DatamanParse, IndicatorResultsReplaceOrExtendFromTheirOffset) {
  Manager m;
  const IndiceTitle ma("MA", 1, {5});
  auto line = [](int32_t offset, std::vector<float> values) {
    TablePtr inner = MakeTable(("name:16c;offset:i;value:" + std::to_string(values.size()) + "f").c_str(), 1);
    chart_test::SetText(inner.get(), 0, "name", "MA1");
    table_set_int(inner.get(), 0, 1, offset);
    table_set_buff(inner.get(), 0, 2, values.data(), static_cast<int>(values.size() * 4), 0);
    TablePtr result = MakeTable("line:t", 1);
    table_set_table(result.get(), 0, 0, inner.get(), 1);
    return result;
  };
  TablePtr ten = line(90, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  m.SetIndiceResult(ten.get(), true, ma);
  const qor_chart::QorIndiceData& set = m.dataSource.indiceResults[ma];
  ASSERT_EQ(set.lines.size(), 1u);
  EXPECT_EQ(set.offsets[0], 90);
  EXPECT_EQ(set.lines[0].size(), 10u);

  // A push at offset 95 keeps the first five and appends.
  TablePtr push = line(95, {50, 60});
  m.SetIndiceResult(push.get(), false, ma);
  EXPECT_EQ(Values(set.lines[0]), (std::vector<float>{0, 1, 2, 3, 4, 50, 60}));
  // A push from before the line's start removes no more than it holds.
  TablePtr early = line(10, {7});
  m.SetIndiceResult(early.get(), false, ma);
  EXPECT_EQ(Values(set.lines[0]), std::vector<float>{7});
  EXPECT_EQ(set.offsets[0], 10);

  // Without replace, a row beyond the lines is skipped; a table whose one
  // column is no table changes nothing.
  TablePtr two = MakeTable("line:t", 2);
  table_set_table(two.get(), 0, 0, table_get_table(push.get(), 0, 0), 1);
  table_set_table(two.get(), 1, 0, table_get_table(push.get(), 0, 0), 1);
  m.SetIndiceResult(two.get(), false, ma);
  EXPECT_EQ(set.lines.size(), 1u);
  TablePtr flat = MakeTable("line:i", 1);
  m.SetIndiceResult(flat.get(), true, ma);
  EXPECT_EQ(set.lines.size(), 1u);

  // The server's answer through the data handler, with its drawing.
  TablePtr answer = MakeTable("obj:s;result:t;draw:t", 1);
  table_set_table(answer.get(), 0, 1, ten.get(), 1);
  TablePtr draw = MakeTable("type:i;width:h;attrib:h;instdata:h;lastcalc:h;color:i;textdata:t;drawdata:t", 1);
  table_set_int(draw.get(), 0, 0, 3);
  table_set_int(draw.get(), 0, 5, 0xFF);
  TablePtr texts = MakeTable("text:s", 2);
  table_set_str(texts.get(), 0, 0, "buy  ", 1);
  table_set_str(texts.get(), 1, 0, "sell", 1);
  table_set_table(draw.get(), 0, 6, texts.get(), 1);
  TablePtr points = MakeTable("pos:i;value:f;data:i", 1);
  table_set_int(points.get(), 0, 0, 199);
  table_set_float(points.get(), 0, 1, 10.5f);
  table_set_table(draw.get(), 0, 7, points.get(), 1);
  table_set_table(answer.get(), 0, 2, draw.get(), 1);
  m.Answer(202, answer.get(), "SH600000", true, ma);
  EXPECT_EQ(set.lines[0].size(), 10u);
  const qor_chart::IndiceDrawings& drawings = m.dataSource.indiceDraws[ma];
  ASSERT_EQ(drawings.size(), 1u);
  EXPECT_EQ(drawings[0].type, 3);
  EXPECT_EQ(drawings[0].color, 0xFFu);
  EXPECT_EQ(drawings[0].texts, (std::vector<std::string>{"buy", "sell"}));
  ASSERT_EQ(drawings[0].points.size(), 1u);
  EXPECT_EQ(drawings[0].points[0].pos, 199);
  EXPECT_FLOAT_EQ(drawings[0].points[0].value, 10.5f);
}

TEST(DatamanParse, CountsFromAnswersAreBoundedByTheirCells) {
  Manager m;
  // Trading periods: at most min(2n, 12) words, within what the cell holds.
  struct Sessions {
    int32_t count;
    const char* schema;
    int32_t stored;
  };
  for (const Sessions c : {Sessions{8, "open_close_time:12i", 6}, Sessions{3, "open_close_time:12i", 3},
                           Sessions{6, "open_close_time:4i", 2}, Sessions{-5, "open_close_time:12i", 0},
                           Sessions{2, "open_close_time:s", 0}}) {
    const std::string schema = std::string("label:12c;name:32c;type:i;attr:i;pricedigit:i;volunit:i;"
                                           "open_close_num:i;typename:16c;") + c.schema;
    TablePtr t = MakeTable(schema.c_str(), 1);
    chart_test::SetText(t.get(), 0, "name", "Name");
    table_set_int(t.get(), 0, chart_test::Col(t.get(), "open_close_num"), c.count);
    if (table_col_type(t.get(), chart_test::Col(t.get(), "open_close_time")) != 7) {
      std::vector<int32_t> words;
      for (int k = 0; k < table_col_size(t.get(), chart_test::Col(t.get(), "open_close_time")) / 4; ++k)
        words.push_back(1000 * (k + 1));
      chart_test::SetWords(t.get(), 0, "open_close_time", words);
    }
    m.Answer(101, t.get(), "SZ000001");
    const qor_chart::ObjectInfo& info = m.dataSource.GetObjInfo("SZ000001");
    EXPECT_EQ(info.open_close_num, c.stored) << c.count << " " << c.schema;
    EXPECT_EQ(info.open_close_time[2 * c.stored - (c.stored ? 1 : 0)], c.stored ? 2000 * c.stored : 0);
    EXPECT_EQ(info.market, "SZ");
    EXPECT_EQ(info.name, "Name");
  }

  // Extra data: at most min(extranum, 7) words; a negative count is 0.
  for (const auto& [extra, stored] : {std::pair{9, 7}, std::pair{2, 2}, std::pair{-1, 0}}) {
    TablePtr q = MakeTable("name:32c;parameter:64c;inditype:i;attrib:i;extranum:i;extradata:7i;export:t", 1);
    chart_test::SetText(q.get(), 0, "name", "MA");
    chart_test::SetText(q.get(), 0, "parameter", "5,10");
    table_set_int(q.get(), 0, 4, extra);
    std::vector<int32_t> words(7);
    for (int k = 0; k < 7; ++k) {
      const float f = static_cast<float>(k + 1);
      std::memcpy(&words[static_cast<size_t>(k)], &f, 4);
    }
    chart_test::SetWords(q.get(), 0, "extradata", words);
    TablePtr outputs = MakeTable("type:i;move:i;attrib:i;color:i;name:16c;varpos:i;attribex:i", 2);
    chart_test::SetText(outputs.get(), 0, "name", "MA1");
    chart_test::SetText(outputs.get(), 1, "name", "MA2");
    table_set_int(outputs.get(), 1, 0, 0x102);
    table_set_table(q.get(), 0, 6, outputs.get(), 1);
    m.Answer(201, q.get(), "");
    const qor_chart::IndiceDesc& desc = m.dataSource.library.descs["MA"];
    EXPECT_EQ(desc.extraData.size(), static_cast<size_t>(stored)) << extra;
    ASSERT_EQ(desc.outputs.size(), 2u);
    EXPECT_EQ(desc.outputs[1].name, "MA2");
    EXPECT_EQ(desc.outputs[1].lineType, 2) << "the low byte";
  }

  // Book volumes: at most five words of each cell.
  Manager t;
  TablePtr wide = MakeTable("time:i;price:f;volume:f;amount:f;buyvol:8i;sellvol:2i;tickcount:i", 1);
  table_set_int(wide.get(), 0, 0, k0931);
  chart_test::SetWords(wide.get(), 0, "buyvol", {1, 1, 1, 1, 1, 100, 100, 100});
  chart_test::SetWords(wide.get(), 0, "sellvol", {4, 4});
  t.ParseMin("SH600000", wide.get(), true);
  EXPECT_EQ(Values(t.Line(4)), std::vector<float>{5});
  EXPECT_EQ(Values(t.Line(5)), std::vector<float>{8});
}

TEST(DatamanParse, FlatAnswers) {
  Manager m;
  TablePtr market =
      MakeTable("marketlabel:i;name:32c;delay:i;time_zone_bias:i;shlevel2:i;prefixmin:i;minbasetime:i", 1);
  table_set_int(market.get(), 0, 0, 'S' | ('Z' << 8));
  table_set_int(market.get(), 0, 3, -480);
  table_set_int(market.get(), 0, 5, 30);
  m.Answer(103, market.get());
  EXPECT_EQ(m.dataSource.GetMarketInfo("SZ000001").prefixmin, 30);
  EXPECT_EQ(m.dataSource.GetMarketInfo("sz").time_zone_bias, -480);

  TablePtr dyna = MakeTable("obj:32c;lastclose:f;advstop:f;decstop:f;open:d;high:f;low:f;new:f;settleprice:f", 1);
  chart_test::SetText(dyna.get(), 0, "obj", "SH600000.stk");
  table_set_float(dyna.get(), 0, 1, 10);
  table_set_double(dyna.get(), 0, 4, 10.5);
  table_set_float(dyna.get(), 0, 7, 11);
  m.Answer(104, dyna.get());
  const qor_chart::QuoteInfo& q = m.dataSource.quotes["SH600000"];
  EXPECT_FLOAT_EQ(q.lastclose, 10);
  EXPECT_FLOAT_EQ(q.open, 10.5f) << "a double column by its value";
  EXPECT_FLOAT_EQ(q.newPrice, 11);

  TablePtr mines = MakeTable("obj:32c;time:i;type:i;titleid:q;titletext:s", 2);
  for (int r = 0; r < 2; ++r) {
    table_set_int(mines.get(), r, 1, kDay + r);
    table_set_int64(mines.get(), r, 3, 7 + r);
    table_set_str(mines.get(), r, 4, "title", 1);
  }
  m.Answer(203, mines.get());
  EXPECT_EQ(m.dataSource.infoMines.size(), 2u);
  table_delete(mines.get(), 1, 1);
  m.Answer(203, mines.get());
  ASSERT_EQ(m.dataSource.infoMines.size(), 1u) << "the first row clears the marks";
  EXPECT_EQ(m.dataSource.infoMines.begin()->second.at(0).titleid, 7);

  // Finance: integer, float and unsigned cells; texts are not stored; the
  // last row wins.
  TablePtr fields = MakeTable("a:i;b:f;c:I;d:s;e:h", 2);
  table_set_int(fields.get(), 0, 0, 1);
  table_set_int(fields.get(), 1, 0, 2);
  table_set_float(fields.get(), 1, 1, 1.5f);
  table_set_uint(fields.get(), 1, 2, 4000000000u);
  table_set_int(fields.get(), 1, 4, -3);
  TablePtr finance = Nested({{"SH600000", fields.get()}, {"", fields.get()}});
  m.Answer(102, finance.get());
  const qor_chart::FinanceFields& f = m.dataSource.GetFinance("SH600000");
  EXPECT_EQ(f.at("a"), 2u);
  float b = 0;
  const uint32_t bits = f.at("b");
  std::memcpy(&b, &bits, 4);
  EXPECT_FLOAT_EQ(b, 1.5f);
  EXPECT_EQ(f.at("c"), 4000000000u);
  EXPECT_EQ(f.at("e"), static_cast<uint32_t>(-3));
  EXPECT_EQ(f.count("d"), 0u);
  EXPECT_EQ(m.dataSource.finances.size(), 1u) << "a row without a code is skipped";

  // Level-2 minutes: the first row's "allvol" of each side.
  m.dataSource.period = 0;
  TablePtr side = MakeTable("allvol:f", 1);
  table_set_float(side.get(), 0, 0, 900);
  TablePtr l2 = MakeTable("time:i;allorder_buy:t;allorder_sell:t", 2);
  table_set_int(l2.get(), 0, 0, k0931 + 5);
  table_set_table(l2.get(), 0, 1, side.get(), 1);
  table_set_int(l2.get(), 1, 0, k0931 + 65);
  TablePtr l2answer = Nested({{"SH600000", l2.get()}});
  m.Answer(204, l2answer.get());
  const QorSeries& level2 = m.dataSource.level2Series.GetLine(0);
  EXPECT_EQ(Times(level2), (std::vector<int32_t>{k0931, k0931 + 60}));
  EXPECT_EQ(Values(level2, 0), (std::vector<float>{900, 0}));

  // The watch list: rows need an id and a name; without the columns the
  // list is emptied and nothing else happens.
  m.dataSource.watchList = {{"x", "y", "z"}};
  TablePtr none = MakeTable("stockid:16c", 0);
  m.Answer(108, none.get());
  EXPECT_TRUE(m.dataSource.watchList.empty());
  EXPECT_EQ(m.blockListLoaded, 0);
}

}  // namespace
