// The request tasks of a view's top panel through the real data proxy
// against the quote-server simulator: names, expected answers, the filled
// templates as the server received them, task ids, answer counting,
// cancelling, and object codes that would change the request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/crypto/crpty.h"
#include "core/client/feed_hub.h"
#include "feedhub/api/feedhub_api.h"
#include "feedhub/net/tests/quote_server.h"
#include "skin/controls/qor_panel.h"
#include "skin/controls/tests/control_harness.h"
#include "skin/data/qor_panel_dataman.h"

namespace {

using qor_skin::QorPanelDataman;

class PanelDatamanTest : public skin_test::ControlHarness {
 protected:
  PanelDatamanTest() {
    EXPECT_TRUE(server_.Start(std::string()));
    const std::string config =
        "server_address=127.0.0.1&server_port=" + std::to_string(server_.Port("tcp")) +
        "&sync_connect=1&callback_window=" + std::to_string(qor_platform::HandleIdOf(window_)) +
        "&callback_message=" + std::to_string(kFeedHubMessage);
    EXPECT_TRUE(qor_core::FeedHubHlp::GetInstance()->Init(config.c_str()));
    EXPECT_TRUE(PumpUntil(
        [] { return qor_core::FeedHubHlp::GetInstance()->GetRootState() == DSR_TYPE_ROOT_UP; }));
  }
  ~PanelDatamanTest() override {
    top_.reset();  // its manager cancels through the client
    qor_core::FeedHubHlp::ReleaseInstance();
    FeedHubUninitialize();
    server_.Stop();
  }

  QorPanelDataman& Dataman() { return top_->Dataman(); }

  // The request texts the server received since the last call.
  std::vector<std::string> Received() {
    const std::string answer = server_.Control("{\"cmd\":\"received\",\"clear\":true}");
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = answer.find("\"bytes\":\"", at)) != std::string::npos) {
      at += 9;
      const size_t end = answer.find('"', at);
      const std::string text = answer.substr(at, end - at);
      std::string packet(text.size(), '\0');
      packet.resize(static_cast<size_t>(qor_base::crpty::Base64Decode(
          text.data(), static_cast<int>(text.size()), reinterpret_cast<unsigned char*>(&packet[0]),
          static_cast<int>(packet.size()))));
      // A request packet (type 1): the 13-byte head, the request id and length, the text.
      if (packet.size() > 21 && packet[5] == 1) {
        std::string request = packet.substr(21);
        while (!request.empty() && request.back() == '\0') request.pop_back();
        out.push_back(request);
      }
      at = end;
    }
    return out;
  }
  // The next request text the server receives (feedhub writes it in its own
  // order, with its own keys added).
  std::string NextReceived() {
    std::vector<std::string> got;
    PumpUntil([&] {
      if (got.empty()) got = Received();
      return !got.empty();
    });
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? std::string() : got[0];
  }
  static bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  long long Stat(const std::string& name) {
    return quote_sim::QuoteServer::Number(server_.Control("{\"cmd\":\"status\"}"), name);
  }

  quote_sim::QuoteServer server_;
};

TEST_F(PanelDatamanTest, UnnamedTasksTheirExpectedAnswersAndIds) {
  Dataman().AddTask("", "/quote/dyna?where=obj={obj}& Response_Times = 0 ");
  Dataman().AddTask("", "/quote/dyna?where=obj={obj}&response_mode=0");
  Dataman().Request("SH600000", "");
  EXPECT_EQ(Dataman().Search(1000000), std::make_pair(mfc::CString("UNNAMED0"), 0));
  EXPECT_EQ(Dataman().Search(1000001), std::make_pair(mfc::CString("UNNAMED1"), 1));
  EXPECT_EQ(Dataman().Search(1000002), std::make_pair(mfc::CString(), 0));
  EXPECT_EQ(Dataman().NextTask(), 1000002);
}

TEST_F(PanelDatamanTest, NamesIgnoreCaseAndTheShortCodeDropsTheMarket) {
  Dataman().AddTask("Dyna", "/quote/dyna?where=obj=SH{shortobj}&x={obj}&y={where}&response_times=1");
  Dataman().AddTask("Other", "/quote/dyna?where=obj=SZ000001&response_times=1");
  Received();
  Dataman().Request("dyna", "600000.SH", "z>1");
  const std::string sent = NextReceived();
  EXPECT_TRUE(Holds(sent, "where=obj=SH600000&")) << sent;
  EXPECT_TRUE(Holds(sent, "x=600000.SH&y=z>1&")) << sent;
  ASSERT_TRUE(PumpUntil([&] { return !view_.answers.empty(); }));
  EXPECT_TRUE(view_.answers[0].first);
  EXPECT_EQ(view_.answers[0].user, 1000000);
  EXPECT_EQ(Dataman().Search(1000000).first, "DYNA");
  EXPECT_EQ(Dataman().GetReceivedTimes("OTHER", false), -1);  // never sent

  // A code without a dot is its own short code.
  Dataman().Request("DYNA", "600000", "");
  EXPECT_TRUE(Holds(NextReceived(), "x=600000&y=&"));
  // What a condition holds is never read as a placeholder (a code with
  // braces is refused before it gets here).
  Dataman().Request("DYNA", "600000", "{obj}");
  const std::string literal = NextReceived();
  EXPECT_TRUE(Holds(literal, "x=600000&y={obj}&")) << literal;
}

TEST_F(PanelDatamanTest, AnswersAreCountedPerTaskInFlight) {
  Dataman().AddTask("k", "/quote/kline?where=obj={obj}&k_period=1d&start=-5&count=5&response_times=3");
  Dataman().Request("k", "SH600000", "");
  ASSERT_TRUE(PumpUntil([&] { return !view_.answers.empty(); }));
  const std::pair<mfc::CString, int> task = Dataman().Search(static_cast<int>(view_.answers[0].user));
  EXPECT_EQ(task, std::make_pair(mfc::CString("K"), 3));
  EXPECT_EQ(Dataman().GetReceivedTimes(task.first, true), 0);
  EXPECT_EQ(Dataman().GetReceivedTimes("K", true), 1);
  EXPECT_EQ(Dataman().GetReceivedTimes("k", false), 2);
  EXPECT_EQ(Dataman().GetReceivedTimes("", true), -1);

  // Cancelled: nothing in flight, the count kept for the next request.
  const long long cancels = Stat("cancels");
  Dataman().Cancel("K");
  EXPECT_EQ(Dataman().Search(1000000).first, "");
  EXPECT_EQ(Dataman().GetReceivedTimes("K", false), -1);
  EXPECT_TRUE(PumpUntil([&] { return Stat("cancels") == cancels + 1; }));
  Dataman().Request("K", "SH600000", "");
  EXPECT_EQ(Dataman().Search(1000001).first, "K");
  EXPECT_EQ(Dataman().GetReceivedTimes("K", false), 2);

  // A request again cancels the one in flight.
  Dataman().Request("K", "SH600001", "");
  EXPECT_TRUE(PumpUntil([&] { return Stat("cancels") == cancels + 2; }));
  EXPECT_EQ(Dataman().Search(1000001).first, "");
  EXPECT_EQ(Dataman().Search(1000002).first, "K");
}

TEST_F(PanelDatamanTest, CodesThatWouldChangeTheRequestAreNotSent) {
  Dataman().AddTask("d", "/quote/dyna?where=obj={obj}&response_times=1");
  Received();
  for (const char* code :
       {"SH600000&type=kline", "SH600000;x", "a=b", "SH600000?", "<x>", "SH60\n0000", "SH\x7F", "{where}"}) {
    Dataman().Request("d", code, "");
    EXPECT_EQ(Dataman().GetReceivedTimes("d", false), -1) << code;
  }
  Dataman().Request("d", "SH600000,SZ000001", "");
  EXPECT_EQ(Dataman().GetReceivedTimes("d", false), 0);
  EXPECT_EQ(Dataman().Search(1000000).first, "D") << "refused codes take no task id";
  EXPECT_TRUE(Holds(NextReceived(), "where=obj=SH600000,SZ000001&"));
  ASSERT_TRUE(PumpUntil([&] { return !view_.answers.empty(); }));
}

TEST_F(PanelDatamanTest, ARefusedRequestLeavesNothingInFlight) {
  Dataman().AddTask("bad", "");  // feedhub refuses an empty request
  Dataman().Request("bad", "SH600000", "");
  EXPECT_EQ(Dataman().GetReceivedTimes("bad", false), -1);
  EXPECT_EQ(Dataman().Search(1000000).first, "");
}

TEST_F(PanelDatamanTest, WithoutAViewNothingIsSent) {
  qor_skin::QorPanel loose;  // no view: the shared manager
  QorPanelDataman& shared = loose.Dataman();
  EXPECT_NE(&shared, &Dataman());
  shared.AddTask("d", "/quote/dyna?where=obj={obj}");
  shared.Request("d", "SH600000", "");
  EXPECT_EQ(shared.GetReceivedTimes("d", false), -1);

  QorPanelDataman own(nullptr);
  own.SetTaskRange(5, 7);
  EXPECT_EQ(own.NextTask(), 5);
  EXPECT_EQ(own.NextTask(), 6);
  EXPECT_EQ(own.NextTask(), 6);
}

TEST_F(PanelDatamanTest, TheTopPanelCancelsItsRequestsWhenItGoes) {
  Dataman().AddTask("a", "/quote/kline?where=obj={obj}&k_period=1d&start=-5&count=5&response_times=3");
  Dataman().AddTask("b", "/quote/kline?where=obj={obj}&k_period=1d&start=-5&count=5&response_times=3");
  Dataman().Request("SH600000", "");
  ASSERT_TRUE(PumpUntil([&] { return view_.answers.size() >= 2; }));
  const long long cancels = Stat("cancels");
  top_.reset();
  EXPECT_TRUE(PumpUntil([&] { return Stat("cancels") == cancels + 2; }));
}

}  // namespace
