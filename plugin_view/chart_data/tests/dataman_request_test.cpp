// The chart data manager's request texts, the records it keeps for what it
// sends, the value check at its entry points, its cancels and dispatch, its
// options and view helpers. No proxy runs here: every send is refused, and
// the records stay with their negative ids, which is what the order and
// refusal cases look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_view/chart_data/dataman.h"
#include "plugin_view/chart_data/dataman_requests_internal.h"
#include "plugin_view/chart_data/tests/answer_tables.h"

namespace {

using qor_chart::ChartOptions;
using qor_chart::IndiceTitle;
using qor_chart::PendingRequest;
using qor_chart::QorDataman;
using qor_chart::RequestTarget;

// Gives a test the manager with a working source of sequence numbers but no receiver. Kinds() and
// Find() read the pending list directly, so a test checks what would have been sent by looking at
// the records left behind.
class Manager : public QorDataman {
 public:
  // The sequence source has to be set before the first NewRequest, which throws without one. The
  // lambda captures this, so a copied Manager would keep drawing numbers from the original object.
  Manager() : QorDataman(false) { SetReceiver(nullptr, [this] { return ++seq_; }); }
  // Returns the kinds in list order with repeats kept, so one comparison checks order, number and
  // duplicates together.
  std::vector<int> Kinds() const {
    std::vector<int> out;
    for (const PendingRequest& r : pending) out.push_back(r.kind);
    return out;
  }
  // Returns the first record of the kind, or null if there is none; callers here dereference at
  // once, so the kind must be pending. The pointer leads into the pending list and should not be
  // held across a call that changes it.
  const PendingRequest* Find(int kind) const {
    for (const PendingRequest& r : pending)
      if (r.kind == kind) return &r;
    return nullptr;
  }

 private:
  // Incremented before use, so the first number handed out is 101. It has nothing to do with the
  // request kind 101.
  int32_t seq_ = 100;
};

// Compares whole request texts, so a changed field order or a missing field fails as well as a
// wrong value. For the tick and kline forms a count is doubled and reaches back from the end: 200
// gives start=-400&count=400, while -1 leaves both fields out.
TEST(DatamanRequest, TextsOfEveryKind) {
  ChartOptions o;
  // The minute count shows up in period 14 alone among these cases: 60 gives k_period=60m.
  ChartOptions n60;
  n60.minuteN = 60;
  ChartOptions split;
  split.kSplit = 1;
  split.getPrefix = true;
  // The second member is copied into response_times: "-1" marks a subscription, "1" a single
  // answer.
  const RequestTarget sub{"SH600000", "-1"};
  // The parameters are joined with commas, and an empty list still leaves "parameter=" in the
  // text. The second argument, 3 here and -1 below, does not appear in the request.
  const IndiceTitle macd("MACD", 3, {12, 26, 9});
  struct Case {
    std::string text;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {qor_chart::KlineRequest(sub, 1, 200, o),
       "service=quote&type=tick&where=obj=SH600000&start=-400&count=400&response_times=-1&response_mode=0"},
      {qor_chart::KlineRequest(sub, 7, -1, o),
       "service=quote&type=kline&k_period=1d&k_split=0&where=obj=SH600000&response_times=-1&response_mode=0"},
      {qor_chart::KlineRequest(sub, 7, 150, split),
       "service=quote&type=kline&k_period=1d&k_split=1&where=obj=SH600000&start=-400&count=400"
       "&response_times=-1&response_mode=0"},
      {qor_chart::KlineRequest(sub, 3, 250, o),
       "service=quote&type=kline&k_period=5m&k_split=0&where=obj=SH600000&start=-500&count=500"
       "&response_times=-1&response_mode=0"},
      {qor_chart::KlineRequest(sub, 14, -1, n60),
       "service=quote&type=kline&k_period=60m&k_split=0&where=obj=SH600000&response_times=-1&response_mode=0"},
      {qor_chart::KlineRequest(sub, 10, -1, o),
       "service=quote&type=kline&k_period=65d&k_split=0&where=obj=SH600000&response_times=-1&response_mode=0"},
      {qor_chart::KlineRequest(sub, 15, -1, o),
       "service=quote&type=kline&k_period=30d&k_split=0&where=obj=SH600000&response_times=-1&response_mode=0"},
      {qor_chart::MinRequest(sub, split),
       "service=quote&type=min&get_prefix=1&where=obj=SH600000&response_times=-1&response_mode=0"},
      {qor_chart::ObjInfoRequest("SH600000"), "service=objinfo&type=base&where=obj=SH600000"},
      {qor_chart::FinanceRequest("SH600000"), "service=finance&type=basic_finance&where=obj=SH600000"},
      {qor_chart::MarketInfoRequest("SZ000001"), "service=marketinfo&type=base&where=market=SZ,SH"},
      {qor_chart::DynaRequest(sub),
       "service=quote&type=dyna&where=obj=SH600000&field=obj,lastclose,advstop,decstop,open,high,low,new,"
       "settleprice&response_times=-1&response_mode=0"},
      {qor_chart::IndiceQueryRequest("MACD"), "service=indicator&type=query&where=name=MACD;type=ind"},
      {qor_chart::IndiceDataRequest({"SH600000", "1"}, macd, 10, qor_chart::IndiceTimePart(0, 0), o),
       "service=indicator&type=ind&title=MACD&parameter=12,26,9&where=obj=SH600000&k_period=65d&k_split=0"
       "&get_prefix=0&response_times=1&cache_timeout=0"},
      {qor_chart::IndiceDataRequest({"SH600000", "1"}, macd, 7, qor_chart::IndiceTimePart(-30, 0), split),
       "service=indicator&type=ind&title=MACD&parameter=12,26,9&where=obj=SH600000&k_period=1d&k_split=1"
       "&get_prefix=1&response_times=1&cache_timeout=0&start=-30"},
      {qor_chart::IndiceDataRequest({"SH600000", "1"}, IndiceTitle("MA", -1, {}), 1,
                                    qor_chart::IndiceTimePart(0, 1), o),
       "service=indicator&type=ind&title=MA&parameter=&where=obj=SH600000&k_period=t&k_split=0"
       "&get_prefix=0&response_times=1&cache_timeout=0&start=0&count=1"},
      {qor_chart::IndiceDataRequest({"SH600000", "1"}, IndiceTitle("MA", -1, {}), 99,
                                    qor_chart::IndiceTimePart(-5, 10), o),
       "service=indicator&type=ind&title=MA&parameter=&where=obj=SH600000&k_period=T&k_split=0"
       "&get_prefix=0&response_times=1&cache_timeout=0&start=-5&count=10"},
      {qor_chart::InfoMineRequest({"SH600000", "1"}),
       "service=infomine&type=historytitle&where=obj=SH600000&response_times=1&response_mode=0"},
      {qor_chart::L2MinRequest(sub), "service=quote&type=l2min&where=obj=SH600000&response_times=-1&response_mode=0"},
      // 2024-03-15 09:31 in the market is 01:31 in universal time.
      {qor_chart::LiveMinuteRequest("SH600000", 1710466260),
       "service=quote&type=kline&k_period=1m&get_prefix=1&where=obj=SH600000;time>=20240315013100"
       "&response_times=-1&response_mode=0"},
      // The watch list "自选股1" goes out in GBK.
      {qor_chart::BlockInfoRequest(),
       "service=blockinfo&type=leaf&source=local&block=\xD7\xD4\xD1\xA1\xB9\xC9" "1&response_times=1"
       "&response_mode=0&cache_timeout=0"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

// A refused value makes the whole result an empty string, not a text with a gap in it, so a caller
// can tell refusal by emptiness.
TEST(DatamanRequest, ValuesAreCheckedAndPlaceholdersReplacedInOnePass) {
  // A value is copied as it stands: "{2}" in a value would be the next
  // placeholder's if the text were read again, so the value check refuses it.
  EXPECT_EQ(qor_chart::FillTemplate("a={0}&b={1}", {{"{0}", "x"}, {"{1}", "{0}"}}), "");
  // A placeholder may occur more than once: {0} is filled at both places, giving "yx" at the end.
  // The "&" stands in the template, not in a value, and so passes.
  EXPECT_EQ(qor_chart::FillTemplate("a={0}&b={1}{0}", {{"{0}", "x"}, {"{1}", "y"}}), "a=x&b=yx");
  // The manager's own fragments carry the grammar's characters on purpose.
  EXPECT_EQ(qor_chart::FillTemplate("a={0}{t}", {{"{0}", "x"}, {"{t}", "&s=1", true}}), "a=x&s=1");
  // A GBK name whose trail byte is "{" is one character, not a placeholder.
  EXPECT_EQ(qor_chart::IndiceQueryRequest("\xB9\x7B"), "service=indicator&type=query&where=name=\xB9\x7B;type=ind");
  // An "&" inside a code would begin a new field of the request, so no text is built at all.
  EXPECT_EQ(qor_chart::ObjInfoRequest("A&B"), "");
}

TEST(DatamanRequest, ADayChartAsksForItsSecurityInOrder) {
  Manager m;
  // Written straight into the data source, so it sends nothing itself. It must come before
  // SetObjects, whose requests depend on the period: 107 for a day chart, 105 for the time trend.
  m.dataSource.period = qor_chart::kPeriodDay;
  // The part from the dot on is cut off before the code is stored and requested.
  m.SetObjects({"SH600000.stk", "SZ000001"});
  EXPECT_EQ(m.objects, (std::vector<std::string>{"SH600000", "SZ000001"}));
  // The watch list once for the first security only: it is not answered yet,
  // so the second asks again.
  EXPECT_EQ(m.Kinds(), (std::vector<int>{108, 101, 102, 103, 104, 107, 108, 101, 102, 103, 104, 107}));
  EXPECT_EQ(m.Find(104)->responseTimes, -1);
  EXPECT_EQ(m.Find(107)->responseTimes, -1);
  EXPECT_EQ(m.Find(101)->responseTimes, 1);
  EXPECT_LT(m.Find(101)->requestId, 0) << "no proxy: refused, and kept";
  // Each security has six records and the first security's come first, so positions 0 to 5 carry
  // SH600000 and the rest SZ000001.
  int k = 0;
  for (const PendingRequest& r : m.pending) EXPECT_EQ(r.code, k++ < 6 ? "SH600000" : "SZ000001");

  // Without quote requests no finance and no quote; with the watch list
  // loaded it is not asked again; the time trend asks for minutes.
  m.CancelAll();
  // Turning quote requests off drops 102 and 104 from the day chart's six kinds, and the loaded
  // watch list drops 108.
  m.dataSource.options.quoteRequests = 0;
  m.blockListLoaded = 1;
  // SetPeriod asks again for both securities by itself; the list was emptied before, so the kinds
  // below all come from this call.
  m.SetPeriod(qor_chart::kPeriodTrend);
  EXPECT_EQ(m.Kinds(), (std::vector<int>{101, 103, 105, 101, 103, 105}));

  // An empty list sends nothing at all.
  Manager empty;
  empty.RequestObjectData(7, false);
  empty.RequestAuxiliaryData(7, false);
  EXPECT_TRUE(empty.pending.empty());
}

TEST(DatamanRequest, RefusedCodesAndNamesSendNothingAndChangeNothing) {
  Manager m;
  m.dataSource.period = qor_chart::kPeriodDay;
  m.SetObjects({"SH600000"});
  // Taken after an accepted list, so the loop can show that a refusal neither adds records nor
  // cancels the ones already there.
  const size_t before = m.pending.size();
  for (const char* code : {"A&B", "A;B", "A=B", "A?B", "A{3}", "F('x')", "A\x01", "\xD7"}) {
    // The good code stands first on purpose: if codes were stored or sent one by one, SZ000001
    // would get through before the bad one was met. The whole list must be checked first.
    m.SetObjects({"SZ000001", code});
    EXPECT_EQ(m.objects, std::vector<std::string>{"SH600000"}) << code;
    EXPECT_EQ(m.pending.size(), before) << code;
    m.SetIndices({IndiceTitle(code, -1, {})});
    EXPECT_TRUE(m.indices.empty()) << code;
    EXPECT_EQ(m.pending.size(), before) << code;
  }
  // Code lists, the GBK block name and a name whose trail byte is "\" pass.
  m.SetObjects({"600000.SH,000001.SZ"});
  // The comma list is one entry, and cutting it at its first dot leaves 600000.
  EXPECT_EQ(m.objects, std::vector<std::string>{"600000"});
  m.SetIndices({IndiceTitle("\xD7\xD4\xD1\xA1\xB9\xC9" "1", -1, {}), IndiceTitle("\xB6\x5C", -1, {})});
  EXPECT_EQ(m.indices.size(), 2u);
}

TEST(DatamanRequest, IndicatorRequestsAndTheirWindow) {
  Manager m;
  m.dataSource.period = qor_chart::kPeriodDay;
  m.SetObjects({"SH600000"});
  // Drops the chart's own requests, so that the kinds below are the indicator's alone.
  m.CancelAll();
  m.dataSource.visibleCount = 100;
  m.dataSource.lastVisibleIndex = 30;
  const IndiceTitle ma("MA", 2, {5, 10});
  m.SetIndices({ma});
  // An indicator takes two requests: 201 asks about it by name, 202 asks for its data for the
  // security.
  EXPECT_EQ(m.Kinds(), (std::vector<int>{201, 202}));
  const PendingRequest* data = m.Find(202);
  EXPECT_FALSE(qor_chart::IndiceTitleDiffers(data->indice, ma));
  EXPECT_EQ(data->code, "SH600000");
  // The query concerns the indicator's name and belongs to no security, so its code stays empty.
  EXPECT_EQ(m.Find(201)->code, "");

  // The indicator-section panel's form: once per list and start.
  m.CancelAll();
  m.RequestIndices({ma}, 0, 7);
  EXPECT_EQ(m.Kinds(), (std::vector<int>{201, 202}));
  m.RequestIndices({ma}, 0, 7);
  EXPECT_EQ(m.pending.size(), 2u) << "the same titles and start";
  // A different start counts as a new request even for the same titles, so a second pair joins the
  // first.
  m.RequestIndices({ma}, -3, 7);
  EXPECT_EQ(m.pending.size(), 4u);

  // Computed locally: no server-side indicator data.
  Manager local;
  local.localIndices = true;
  local.dataSource.period = 7;
  local.SetObjects({"SH600000"});
  local.CancelAll();
  local.SetIndices({ma});
  // The query by name still goes out; local computing saves the 202 request.
  EXPECT_EQ(local.Kinds(), std::vector<int>{201});
}

TEST(DatamanRequest, TheKlineWindowOfALocalIndicatorChart) {
  Manager m;
  m.localIndices = true;
  m.dataSource.period = 7;
  m.blockListLoaded = 1;
  m.dataSource.options.quoteRequests = 0;
  m.SetObjects({"SH600000"});
  EXPECT_EQ(m.Kinds(), (std::vector<int>{101, 103, 107}));
  m.requestAll = true;
  // Asking again for the same security must leave three records, not six.
  m.RequestObjectData(7, false);
  EXPECT_EQ(m.Kinds(), (std::vector<int>{101, 103, 107}));
}

// A manager whose parser cancels what it is given, as a derived manager may.
class Cancelling : public Manager {
 public:
  // The base class handles the answer first; the flags then change the pending list while
  // DispatchResponse is still running. With both set, the cancel comes before the new record,
  // which would survive.
  void OnData(const PendingRequest& request, table_t* table) override {
    Manager::OnData(request, table);
    if (cancel) CancelAll();
    if (add) NewRequest("X", 203);
  }
  bool cancel = false;
  bool add = false;
};

// Follows records from creation through dispatch to removal. An answered one-shot leaves the list,
// while a subscription, with responseTimes -1, stays and counts its answers.
TEST(DatamanRequest, DispatchFinishesOneShotsCountsSubscriptionsAndSurvivesChanges) {
  Cancelling m;
  chart_test::TablePtr table = chart_test::MakeTable("x:i", 0);
  // Just the number is kept, since the record itself goes away once it is answered.
  const int32_t once = m.NewRequest("SH600000", 101).seq;
  PendingRequest& sub = m.NewRequest("SH600000", 104);
  sub.responseTimes = -1;
  const int32_t subSeq = sub.seq;
  // A null table returns false and leaves the record waiting, as the count of two below shows. An
  // unknown number also returns false.
  EXPECT_FALSE(m.DispatchResponse(once, nullptr));
  EXPECT_FALSE(m.DispatchResponse(9999, table.get()));
  EXPECT_EQ(m.pending.size(), 2u);
  EXPECT_TRUE(m.DispatchResponse(once, table.get()));
  EXPECT_EQ(m.Kinds(), std::vector<int>{104});
  EXPECT_TRUE(m.DispatchResponse(subSeq, table.get()));
  EXPECT_TRUE(m.DispatchResponse(subSeq, table.get()));
  EXPECT_EQ(m.pending.front().answers, 2);

  // The parser cancelled the record, or added records before it.
  m.cancel = true;
  // Still true, although the record vanished during OnData. Dispatch therefore must not touch a
  // record through a reference held across that call.
  EXPECT_TRUE(m.DispatchResponse(subSeq, table.get()));
  EXPECT_TRUE(m.pending.empty());
  m.cancel = false;
  m.add = true;
  const int32_t again = m.NewRequest("SH600000", 101).seq;
  // The answered 101 must be the record removed, and the 203 added during the call must stay.
  EXPECT_TRUE(m.DispatchResponse(again, table.get()));
  EXPECT_EQ(m.Kinds(), std::vector<int>{203});

  // The two ranges cancel apart; keep spares the subscriptions.
  m.CancelAll();
  // One single-answer record and one subscription in each range, 10x and 20x, so that each cancel
  // shows both what it takes and what it spares.
  m.NewRequest("a", 101);
  m.NewRequest("a", 105).responseTimes = -1;
  m.NewRequest("a", 202);
  m.NewRequest("a", 204).responseTimes = -1;
  m.CancelObjectRequests(true);
  EXPECT_EQ(m.Kinds(), (std::vector<int>{105, 202, 204}));
  m.CancelAuxiliaryRequests(true);
  EXPECT_EQ(m.Kinds(), (std::vector<int>{105, 204}));
  // A number that matches no record is ignored.
  m.CancelBySeq(12345);
  m.CancelObjectRequests(false);
  EXPECT_EQ(m.Kinds(), std::vector<int>{204});

  // With no SetReceiver call the sequence source is an empty std::function, and calling that
  // throws.
  QorDataman noSource(false);
  EXPECT_THROW(noSource.NewRequest("a", 101), std::bad_function_call);
}

TEST(DatamanRequest, Options) {
  Manager m;
  m.dataSource.period = 7;
  m.SetObjects({"SH600000"});
  m.CancelAll();
  m.SetOption("cross", "2");
  // The given number is not stored as it stands: "2" turns the cross on as 1.
  EXPECT_EQ(m.dataSource.options.showCross, 1);
  m.SetOption("10%", "1");
  EXPECT_TRUE(m.dataSource.options.tenPercent);
  m.SetOption("nosuch", "1");
  EXPECT_TRUE(m.pending.empty()) << "neither re-requests";
  m.SetOption("get_prefix", "1");
  EXPECT_TRUE(m.dataSource.options.getPrefix);
  EXPECT_TRUE(m.pending.empty()) << "only the time trend re-requests";
  // The upper-case name is accepted too. The split is part of the kline request text, so the data
  // has to be asked for again, and the full day set goes out.
  m.SetOption("K_SPLIT", "1");
  EXPECT_EQ(m.dataSource.options.kSplit, 1);
  EXPECT_EQ(m.Kinds(), (std::vector<int>{108, 101, 102, 103, 104, 107}));
}

TEST(DatamanRequest, BarTimesTrendDaysAndLabelSpace) {
  Manager m;
  // The time shown shortens with the chart: a one-day trend needs no date, several days or minute
  // bars add month and day, and day bars show the date alone. A time of 0 has no date to show and
  // gives "N/A".
  struct Case {
    int period;
    int trendDays;
    int32_t time;
    const char* expected;
  };
  // 2024-03-15 09:31 in the market.
  const Case cases[] = {
      {0, 1, 1710466260, "09:31"},       {0, 2, 1710466260, "03/15,09:31"}, {3, 1, 1710466260, "03/15,09:31"},
      {14, 1, 1710466260, "03/15,09:31"}, {7, 1, 1710466260, "2024/03/15"}, {7, 1, 0, "N/A"},
  };
  for (const Case& c : cases) {
    m.dataSource.period = c.period;
    m.dataSource.trendDays = c.trendDays;
    std::pair<std::string, std::string> out;
    m.FormatBarTime({c.time, "12.5"}, out);
    EXPECT_EQ(out.first, c.expected) << c.period;
    EXPECT_EQ(out.second, "12.5");
  }
  std::pair<std::string, std::string> out;
  // The value text is replaced separately from the time: an empty one becomes "N/A" even beside a
  // good time.
  m.FormatBarTime({1710466260, ""}, out);
  EXPECT_EQ(out.second, "N/A");

  m.dataSource.period = 0;
  m.SetTrendDays(5);
  EXPECT_EQ(m.dataSource.trendDays, 1) << "no more days than the data holds";
  m.dataSource.period = 7;
  m.SetTrendDays(0);
  EXPECT_EQ(m.dataSource.trendDays, 1);

  // Assigned directly instead of through SetObjects, so no requests are made.
  m.objects = {"SH600000", "SZ000001"};
  m.dataSource.visibleCount = 90;
  m.UpdateLabelSpace(50, 360);  // min(50, 300 / 3) x 90 / 300
  EXPECT_FLOAT_EQ(m.dataSource.options.labelSpace, 15.0f);
  // The label is capped at a third of the 300 left: min(500, 100) x 90 / 300 = 30.
  m.UpdateLabelSpace(500, 360);
  EXPECT_FLOAT_EQ(m.dataSource.options.labelSpace, 30.0f);
  // A width of 60 leaves 0 after the margin, which would be the divisor, so the space has to come
  // out as 0.
  m.UpdateLabelSpace(50, 60);
  EXPECT_FLOAT_EQ(m.dataSource.options.labelSpace, 0.0f);
  m.objects = {"SH600000"};
  // A single security gets no label space, with the same sizes that gave 15 for two.
  m.UpdateLabelSpace(50, 360);
  EXPECT_FLOAT_EQ(m.dataSource.options.labelSpace, 0.0f);
}

}  // namespace
