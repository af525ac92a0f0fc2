// The ETF units end to end: a common data manager of an ETF's time trend,
// the real data-proxy client and feedhub against the quote-server
// simulator on loopback, the shipped catalogue's request texts (today's
// subscriptions, and the history texts sent as a host asking for earlier
// days would), today's records pushed by the control port's "tick". The
// oracle is the simulator's own record of what it sent: each indicator line
// must equal a plain computation over those records.
#include <gtest/gtest.h>
#include <jsoncpp/json/json.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/object/object_manager.h"
#include "plugin_view/calc_units/calculate_unit.h"
#include "plugin_view/chart_data/common_dataman.h"
#include "plugin_view/chart_data/tests/chart_tree.h"
#include "plugin_view/chart_data/tests/loopback_chart.h"

namespace {

using chart_test::WaitFor;
using qor_chart::IndiceTitle;
using qor_chart::QorSeries;

const char kCode[] = "510050.SH";

class Manager : public qor_chart::QorCommonDataman {
 public:
  Manager() : QorCommonDataman(true) {}
  // Every unit's history texts, as a host that asks for earlier days would.
  void SendHistory() {
    for (auto& entry : units)
      if (entry.second)
        for (const auto& request : entry.second->historyRequests)
          SendUnitRequest(request.first, request.second);
  }
};

std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(QOR_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// ---- the oracle: the lines computed plainly from the records sent ----------

struct Rec {
  int32_t t;
  double buy, sell, price;
  int64_t buyN, sellN;
};

// UpdateTime as the simulator describes it: the decimal 64-bit time word,
// seconds since 1900 in its low 44 bits.
int32_t TimeOfWord(const std::string& word) {
  const uint64_t w = std::stoull(word);
  return static_cast<int32_t>(static_cast<int64_t>(w & ((uint64_t(1) << 44) - 1)) - 2208988800LL);
}

// The records of every answer packet of the request whose text holds all
// of the parts, in the order sent.
std::vector<Rec> RecordsSent(const Json::Value& sent, const std::vector<std::string>& parts,
                             const std::string& without) {
  std::vector<Rec> out;
  for (const Json::Value& r : sent["requests"]) {
    const std::string text = r["text"].asString();
    bool match = without.empty() || text.find(without) == std::string::npos;
    for (const std::string& p : parts) match = match && text.find(p) != std::string::npos;
    if (!match) continue;
    for (const Json::Value& packet : r["tables"])
      for (const Json::Value& row : packet["table"]["rows"])
        for (const Json::Value& rec : row["data"]["rows"])
          out.push_back({TimeOfWord(rec["UpdateTime"].asString()), rec.get("EtfBuyAmount", 0).asDouble(),
                         rec.get("EtfSellAmount", 0).asDouble(), rec.get("Price", 0).asDouble(),
                         rec.get("EtfBuyNumber", 0).asInt64(), rec.get("EtfSellNumber", 0).asInt64()});
  }
  return out;
}

int64_t DayOf(int32_t t) { return (static_cast<int64_t>(t) + 28800) / 86400 * 86400 - 28800; }

// The grid times of a day: today from 09:30, history from 09:31.
std::vector<int32_t> GridTimes(int64_t day, bool today) {
  std::vector<int32_t> times;
  if (today) times.push_back(static_cast<int32_t>(day + 34200));
  for (int m = 1; m <= 120; ++m) times.push_back(static_cast<int32_t>(day + 34200 + 60 * m));
  for (int m = 1; m <= 120; ++m) times.push_back(static_cast<int32_t>(day + 46800 + 60 * m));
  return times;
}

struct Point {
  int32_t t;
  double v;
};

enum class Kind { kBuy, kBuyAvg, kSell, kSellAvg, kNet, kIopv };

// One day's points from its records (all at minute ends inside the sessions).
std::vector<Point> DayLine(const std::vector<Rec>& recs, int64_t day, bool today, Kind kind) {
  std::map<int32_t, Rec> inc;  // the increments of each point's record
  std::map<int32_t, double> price;
  const Rec* prev = nullptr;
  for (const Rec& r : recs) {
    if (DayOf(r.t) != day) continue;
    Rec d = r;
    if (prev)
      d = {r.t,     r.buy - prev->buy,   r.sell - prev->sell,
           r.price, r.buyN - prev->buyN, r.sellN - prev->sellN};
    inc[r.t] = d;
    price[r.t] = r.price;
    prev = &r;
  }
  std::vector<Point> out;
  double net = 0, last = 0;
  const int32_t lastTime = price.empty() ? 0 : price.rbegin()->first;
  bool started = false;
  for (int32_t t : GridTimes(day, today)) {
    if (today && (kind == Kind::kNet || kind == Kind::kIopv) && t > lastTime) break;
    const auto it = inc.find(t);
    const Rec d = it == inc.end() ? Rec{t, 0, 0, 0, 0, 0} : it->second;
    double v = 0;
    switch (kind) {
      case Kind::kBuy: v = std::max(0.0, d.buy / 100); break;
      case Kind::kSell: v = std::max(0.0, d.sell / 100); break;
      case Kind::kBuyAvg:
        v = d.buyN ? std::max(0.0, d.buy / 100) / static_cast<double>(d.buyN) : 0;
        break;
      case Kind::kSellAvg:
        v = d.sellN ? std::max(0.0, d.sell / 100) / static_cast<double>(d.sellN) : 0;
        break;
      case Kind::kNet:
        net += today ? (d.buy - d.sell) / 100 : std::max(0.0, d.buy / 100) - std::max(0.0, d.sell / 100);
        v = net;
        break;
      case Kind::kIopv:
        if (!started)
          last = price.empty() ? 0 : price.begin()->second;  // the day opens at its first price
        started = true;
        if (price.count(t) && price[t] > 0) last = price[t];
        v = last;
        break;
    }
    out.push_back({t, v});
  }
  return out;
}

struct Expected {
  std::vector<Point> points;
  int32_t offset = 0;
};

Expected Oracle(const std::vector<Rec>& today, const std::vector<Rec>& history, Kind kind) {
  Expected e;
  std::vector<int64_t> days;
  const int64_t todayStart = today.empty() ? INT64_MAX : DayOf(today.front().t);
  for (const Rec& r : history)
    if (DayOf(r.t) < todayStart && std::find(days.begin(), days.end(), DayOf(r.t)) == days.end())
      days.push_back(DayOf(r.t));
  std::sort(days.begin(), days.end());
  for (size_t k = 1; k < days.size(); ++k) {  // the earliest day has nothing before it
    const std::vector<Point> block = DayLine(history, days[k], false, kind);
    e.points.insert(e.points.end(), block.begin(), block.end());
  }
  e.offset = -static_cast<int32_t>(e.points.size());
  if (!today.empty()) {
    const std::vector<Point> line = DayLine(today, todayStart, true, kind);
    e.points.insert(e.points.end(), line.begin(), line.end());
  }
  return e;
}

// ---- the fixture -------------------------------------------------------------

class EtfLoopback : public chart_test::ChartTreeTest {
 protected:
  void SetUp() override {
    for (const char* name : {"indice", "UserNameOutput", "Indiceoutput"})
      chart_test::ChartTree::WriteCatalogue(
          name, ReadSource(std::string("demo/cfg/system/qor_indicenew/") + name + ".xml"));
    ASSERT_NO_FATAL_FAILURE(feed_.Start({"--start", "2024-03-15T10:30"}));
    ui_ = feed_.ui();
    ASSERT_TRUE(obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr),
                                                                  &view_, "etfchart"));
    ui_->Run([&] {
      view_.dataman = std::make_unique<Manager>();
      Manager& m = *view_.dataman;
      m.SetReceiver(&view_, [n = 0]() mutable { return ++n; });
      m.dataSource.period = qor_chart::kPeriodTrend;
      m.dataSource.objects = {kCode};
      m.SetIndices(titles_);
    });
  }
  void TearDown() override {
    if (ui_) ui_->Run([&] { view_.dataman.reset(); });
    obj_system::ObjectManager::GetInstance()->DelNode(&view_);
    feed_.Stop();
  }

  // Waits until the simulator has sent `packets` answer packets in all and
  // the chart has taken as many.
  bool WaitForAnswers(int packets) {
    return WaitFor([&] {
      const Json::Value sent = feed_.SentRecord();
      int n = 0;
      for (const Json::Value& r : sent["requests"]) n += static_cast<int>(r["tables"].size());
      int taken = 0;
      ui_->Run([&] { taken = view_.delivered; });
      return n == packets && taken == packets;
    });
  }

  // Compares every line of the four indicators with the oracle.
  void CheckLines() {
    const Json::Value sent = feed_.SentRecord();
    const std::vector<Rec> flowToday = RecordsSent(sent, {"did=100130"}, "history_days");
    const std::vector<Rec> flowHistory = RecordsSent(sent, {"did=100130", "history_days"}, "");
    const std::vector<Rec> iopvToday = RecordsSent(sent, {"did=100102"}, "history_days");
    const std::vector<Rec> iopvHistory = RecordsSent(sent, {"did=100102", "history_days"}, "");
    ASSERT_FALSE(flowToday.empty());
    ASSERT_FALSE(flowHistory.empty());
    struct Line {
      const char* indicator;
      size_t index;
      Kind kind;
    } lines[] = {{"ETFPR", 0, Kind::kBuy},       {"ETFPR", 1, Kind::kSell},
                 {"ETFPRAVG", 0, Kind::kBuyAvg}, {"ETFPRAVG", 1, Kind::kSellAvg},
                 {"ETFNET", 0, Kind::kNet},      {"IOPV", 0, Kind::kIopv}};
    for (const Line& l : lines) {
      const bool iopv = l.kind == Kind::kIopv;
      const Expected want =
          Oracle(iopv ? iopvToday : flowToday, iopv ? iopvHistory : flowHistory, l.kind);
      QorSeries got;
      int32_t offset = 1;
      ui_->Run([&] {
        auto& results = view_.dataman->dataSource.indiceResults;
        auto it = results.find(*std::find_if(
            titles_.begin(), titles_.end(), [&](const IndiceTitle& t) { return t.name == l.indicator; }));
        if (it == results.end() || it->second.lines.size() <= l.index) return;
        got = it->second.lines[l.index];
        offset = it->second.offsets[l.index];
      });
      SCOPED_TRACE(std::string(l.indicator) + " line " + std::to_string(l.index));
      EXPECT_EQ(offset, want.offset);
      ASSERT_EQ(got.size(), want.points.size());
      int wrong = 0;
      for (size_t i = 0; i < got.size() && wrong < 5; ++i) {
        const double tolerance = 1e-4 * std::max(1.0, std::fabs(want.points[i].v));
        if (got[i].time != want.points[i].t ||
            std::fabs(got[i].values[0] - want.points[i].v) > tolerance) {
          ADD_FAILURE() << "point " << i << ": " << got[i].time << " " << got[i].values[0] << ", want "
                        << want.points[i].t << " " << want.points[i].v;
          ++wrong;
        }
      }
    }
  }

  const std::vector<IndiceTitle> titles_ = {IndiceTitle("ETFPR", 0), IndiceTitle("ETFPRAVG", 0),
                                            IndiceTitle("ETFNET", 0), IndiceTitle("IOPV", 0)};
  chart_test::LoopbackFeed feed_;
  qor_core_test::UiThread* ui_ = nullptr;
  qor_chart::ChartReceiver<Manager> view_{"CTestEtfChart"};
};

TEST_F(EtfLoopback, LinesOfTodayAndEarlierDaysFollowTheRecords) {
  // Today's two subscriptions (one per data id; six units share them).
  ASSERT_TRUE(WaitForAnswers(2));
  ui_->Run([&] { view_.dataman->SendHistory(); });
  ASSERT_TRUE(WaitForAnswers(4));  // and one answer to each history text
  CheckLines();

  // Three steps of the clock push three minutes to both subscriptions.
  feed_.Control("{\"cmd\":\"tick\",\"n\":3}");
  ASSERT_TRUE(WaitForAnswers(4 + 6));
  CheckLines();
  QorSeries purchase;
  ui_->Run([&] { purchase = view_.dataman->dataSource.indiceResults[titles_[0]].lines.at(0); });
  EXPECT_EQ(purchase.size(), 8u * 240u + 241u);  // nine days asked, the earliest left out
}

}  // namespace
