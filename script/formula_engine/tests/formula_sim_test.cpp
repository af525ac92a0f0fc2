// Formula runs against the quote-server simulator: data that no chart hands
// in (the index's bars, the security's facts, and with the extra flag the
// security's own bars) is requested through feedhub by the run's data group,
// and the posted lines equal a computation over the same data fetched
// directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_support.h"
#include "feedhub/api/feedhub_api.h"
#include "feedhub/net/tests/quote_server.h"

namespace qor_engine_test {
namespace {

using qor_script_test::Eventually;
using qor_script_test::RecordingClient;

// One column of the first object's rows of an answer asked for directly.
std::vector<double> Column(const std::string& request, const char* column) {
  DSResponse answer;
  std::vector<double> values;
  if (syncReqData(0, request.c_str(), &answer) < 0 || !answer.data) return values;
  table_t* rows = answer.data;
  const int nested = table_col_index(rows, "data");
  if (nested != -1) rows = table_get_table(rows, 0, nested);
  const int col = table_col_index(rows, column);
  for (int i = 0; col != -1 && i < table_rows(rows); ++i)
    values.push_back(table_col_type(rows, col) == 5 ? table_get_float(rows, i, col)
                                                    : table_get_int(rows, i, col));
  return values;
}

std::string DayBars(const char* object) {
  return std::string("service=quote&type=kline&k_period=1d&field=time,open,high,low,close&where=obj=") +
         object + "&response_times=1";
}

class FormulaSimTest : public EngineTest {
 protected:
  static void RootHeard(DSResponse* response, void* user) {
    if (response->type == DSR_TYPE_ROOT_UP) static_cast<win::Event*>(user)->Set();
  }
  void SetUp() override {
    EngineTree();
    ASSERT_TRUE(server_.Start(std::string()));
    ASSERT_EQ(FeedHubInitialize(nullptr, 0), 0);
    const std::string config =
        "server_address=127.0.0.1&server_port=" + std::to_string(server_.Port("tcp")) + "&sync_connect=1";
    ASSERT_GE(proxyCreateRoot(config.c_str(), &RootHeard, &root_up_), 0);
    ASSERT_EQ(root_up_.Wait(30000), win::WAIT_OBJECT_0);
    EngineTest::SetUp();  // the centre over root proxy 0
  }
  void TearDown() override {
    EngineTest::TearDown();
    FeedHubUninitialize();
    server_.Stop();
  }
  long long Requests() {
    return quote_sim::QuoteServer::Number(server_.Control("{\"cmd\":\"status\"}"), "requests");
  }
  // The last delivery whose line `name` has a value at the end.
  std::vector<Line> LinesWith(const std::string& name) {
    std::vector<Line> found;
    Eventually(
        [&] {
          for (const Delivery& d : chart_.Deliveries()) {
            std::vector<Line> lines = Lines(d.table.get());
            const Line* line = Find(lines, name);
            if (line && !line->values.empty() && line->values.back() < 1e30) found = lines;
          }
          return !found.empty();
        },
        30);
    return found;
  }

  quote_sim::QuoteServer server_;
  win::Event root_up_{true, false};
};

TEST_F(FormulaSimTest, IndexAndFactsTheChartDoesNotHandInAreRequested) {
  // The chart's own bars, as its K-line answer gives them.
  DSResponse bars;
  ASSERT_GE(syncReqData(0, DayBars("SZ000001").c_str(), &bars), 0);
  ASSERT_NE(bars.data, nullptr);
  qor_formula::DataCenter::GetInstance()->SetData(4001, "SZ000001", kPeriodDay, bars.data, false, -1);
  const std::vector<double> close = Column(DayBars("SZ000001"), "close");
  const std::vector<double> times = Column(DayBars("SZ000001"), "time");
  ASSERT_GT(close.size(), 20u);
  const long long before = Requests();

  qor_calculate::EnvironmentInfo info = Info("FACTS", "SZ000001");
  info.runType = 0;
  info.scriptText = "IC: INDEXC;\nCP: CAPITAL;\nM5: MA(CLOSE, 5);\n";
  info.market = "SH000001";
  info.cycleStart = static_cast<int32_t>(times.front());
  RecordingClient client;
  const unsigned id = Center()->RunFormulaAsync_v2(Center()->GetIndiEnvironment(info), &client, &chart_);
  ASSERT_NE(id, 0u);
  // CAPITAL knows its share class once the object information is there:
  // a later pass has it.
  const std::vector<Line> lines = LinesWith("CP");
  ASSERT_FALSE(lines.empty());
  EXPECT_GT(Requests(), before) << "asked through feedhub";

  const std::vector<double> index = Column(DayBars("SH000001"), "close");
  ASSERT_EQ(index.size(), close.size()) << "the index trades on the same days";
  ExpectLine(lines, "IC", index);
  ExpectLine(lines, "M5", Ma(close, 5));
  const double ashare =
      Column("service=finance&type=basic_finance&where=obj=SZ000001;&response_times=1", "ashare").at(0);
  const double unit =
      Column("service=objinfo&type=base&field=volunit&where=obj=SZ000001;&response_times=1", "volunit")
          .at(0);
  ExpectLine(lines, "CP", std::vector<double>(close.size(), ashare * 10000.0 / unit));
  EXPECT_TRUE(Center()->Cancel(id));
  ASSERT_TRUE(client.WaitReleased());
}

TEST_F(FormulaSimTest, WithTheExtraFlagTheBarsAreRequestedToo) {
  qor_calculate::EnvironmentInfo info = Info("MA", "SH600000");
  info.extraFlag = 1;
  info.cycleStart = -1;
  RecordingClient client;
  const unsigned id = Center()->RunFormulaAsync_v2(Center()->GetIndiEnvironment(info), &client, &chart_);
  ASSERT_NE(id, 0u);
  const std::vector<Line> lines = LinesWith("MA1");
  ASSERT_FALSE(lines.empty());
  const std::vector<double> close = Column(DayBars("SH600000"), "close");
  ASSERT_GT(close.size(), 60u);
  ExpectLine(lines, "MA1", Ma(close, 5));
  ExpectLine(lines, "MA4", Ma(close, 60));
  EXPECT_TRUE(Center()->Cancel(id));
  ASSERT_TRUE(client.WaitReleased());
}

// The index's bars as no chart hands them in, over the chart's own bars of
// the object.
qor_calculate::EnvironmentInfo IndexRun(int32_t sync) {
  qor_calculate::EnvironmentInfo info = EngineTest::Info("INDEX", "600000");
  info.runType = 0;
  info.scriptText = "IC: INDEXC;\n";
  info.market = "SH000001";
  info.sync = sync;
  return info;
}

TEST_F(FormulaSimTest, AWaitForDataThatNeverComesEndsOnCancel) {
  HandBars("600000", 0, 30);
  ASSERT_NE(server_.Control(R"({"cmd":"set","switches":{"drop":-1}})").find("\"ok\":true"),
            std::string::npos);
  RecordingClient client;
  const unsigned id =
      Center()->RunFormulaAsync_v2(Center()->GetIndiEnvironment(IndexRun(1)), &client, &chart_);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(Eventually([&] { return Requests() > 0; }));
  EXPECT_FALSE(client.WaitReleased(300)) << "it waits for the index";
  EXPECT_TRUE(Center()->Cancel(id));
  ASSERT_TRUE(client.WaitReleased(5000)) << "ended by the cancel, not the time-out";
  const std::vector<std::string> want = {"CompileBegin", "CompileEnd:1", "RunEnd:0", "Release"};
  EXPECT_EQ(client.Notices(), want);
}

TEST_F(FormulaSimTest, ARequestThatFailsEndsTheRun) {
  // 300-minute bars: the chart has them, the simulator refuses the index's.
  const DataPeriod period = static_cast<DataPeriod>(1300);
  HandBars("600000", 0, 30, -1, period);
  for (int32_t sync : {0, 1}) {
    RecordingClient client;
    qor_calculate::EnvironmentInfo info = IndexRun(sync);
    info.period = period;
    const unsigned id =
        Center()->RunFormulaAsync_v2(Center()->GetIndiEnvironment(info), &client, &chart_);
    ASSERT_NE(id, 0u);
    if (!client.WaitReleased(20000)) Center()->Cancel(id);
    ASSERT_TRUE(client.WaitReleased(20000)) << sync;
    // After the compile of the first: the failure, with no pass.
    std::vector<std::string> got = client.Notices();
    while (!got.empty() && got.front().rfind("Compile", 0) == 0) got.erase(got.begin());
    const std::vector<std::string> want = {"Output:公式引擎：数据请求失败@-1,-1", "RunEnd:0", "Release"};
    EXPECT_EQ(got, want) << sync;
  }
  Drain();
  EXPECT_TRUE(chart_.Deliveries().empty());
}

}  // namespace
}  // namespace qor_engine_test
