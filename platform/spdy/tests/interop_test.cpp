// Interoperability with npm spdy-transport 3.0.0, on fixtures captured once
// by tests/interop/capture.js (which says how): its client's and server's
// bytes go through our sessions, and the bytes of ours that it decoded are
// still the bytes we write.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "interop/interop_scenario.h"
#include "spdy_test_support.h"

namespace {

using spdy::Headers;
using spdy::Side;
using spdy_test::Endpoint;
using spdy_test::Event;

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(QOR_SOURCE_DIR) + "/platform/spdy/tests/interop/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Suffix(uint16_t v, const char* ext) { return "_v" + std::to_string(v) + ext; }

// The value of a header, "(none)" when absent.
std::string Value(const Headers& h, const std::string& name) {
  for (const auto& nv : h)
    if (nv.name == name) return nv.value;
  return "(none)";
}

class SpdyInterop : public ::testing::TestWithParam<uint16_t> {
 protected:
  uint16_t v() const { return GetParam(); }
  // Pseudo-header names: version 2 writes them bare.
  std::string H(const char* name) const { return v() == 2 ? std::string(name + 1) : std::string(name); }
};

// spdy-transport's client: SETTINGS, then the request in three DATA frames
// and an empty one with FIN.
TEST_P(SpdyInterop, OurServerTakesItsClientsRequest) {
  Endpoint server(Side::kServer, v());
  const std::string in = Fixture("transport_client" + Suffix(v(), ".bin"));
  ASSERT_EQ(server.Feed(in), static_cast<ssize_t>(in.size()));
  const auto ctrl = server.Of(Event::kControl);
  ASSERT_EQ(ctrl.size(), 2u);
  EXPECT_EQ(ctrl[0].frame.type, spdy::kSettings);
  EXPECT_EQ(ctrl[0].frame.settings,
            (std::vector<spdy::SettingsEntry>{{spdy::kSettingsInitialWindowSize, 1, 1 << 20}}))
      << "version 2's ids low byte first, as it writes them";
  const spdy::ControlFrame& syn = ctrl[1].frame;
  EXPECT_EQ(syn.type, spdy::kSynStream);
  EXPECT_EQ(syn.stream_id, 1);
  EXPECT_EQ(Value(syn.headers, H(":method")), "POST");
  EXPECT_EQ(Value(syn.headers, v() == 2 ? "url" : ":path"), "/sock");
  EXPECT_EQ(Value(syn.headers, H(":host")), "127.0.0.1");
  EXPECT_EQ(Value(syn.headers, "x-test"), "qor");
  const auto data = server.Of(Event::kData);
  ASSERT_EQ(data.size(), 4u);
  EXPECT_EQ(server.Body(1), "hello from qor");
  EXPECT_EQ(data.back().flags, spdy::kFlagFin);
  EXPECT_TRUE(server.Of(Event::kRefused).empty());
}

// spdy-transport's server: SETTINGS, the reply, a push without the
// unidirectional flag, and both bodies interleaved.
TEST_P(SpdyInterop, OurClientTakesItsServersReplyAndPush) {
  Endpoint client(Side::kClient, v());
  ASSERT_EQ(client.session->SubmitSynStream(0, 0, 0, spdy_interop::RequestHeaders(v())), 1);
  client.Flush();
  const std::string in = Fixture("transport_server" + Suffix(v(), ".bin"));
  ASSERT_EQ(client.Feed(in), static_cast<ssize_t>(in.size()));
  const auto ctrl = client.Of(Event::kControl);
  ASSERT_EQ(ctrl.size(), 3u);
  EXPECT_EQ(ctrl[0].frame.type, spdy::kSettings);
  EXPECT_EQ(ctrl[1].frame.type, spdy::kSynReply);
  EXPECT_EQ(Value(ctrl[1].frame.headers, H(":status")), "200 OK");
  EXPECT_EQ(Value(ctrl[1].frame.headers, "x-reply"), "transport");
  EXPECT_EQ(ctrl[2].frame.type, spdy::kSynStream);
  EXPECT_EQ(ctrl[2].frame.stream_id, 2);
  EXPECT_EQ(ctrl[2].frame.assoc_stream_id, 1);
  EXPECT_EQ(Value(ctrl[2].frame.headers, v() == 2 ? "url" : ":path"), "/pushed");
  EXPECT_EQ(Value(ctrl[2].frame.headers, "x-push"), "1");
  EXPECT_EQ(client.Body(1), "reply one, reply two");
  EXPECT_EQ(client.Body(2), "pushed body");
  EXPECT_TRUE(client.Of(Event::kRefused).empty());
  ASSERT_EQ(client.Of(Event::kClose).size(), 1u)
      << "the push closed; stream 1 waits for the client's FIN";
  EXPECT_EQ(client.Of(Event::kClose)[0].stream, 2);
}

// The bytes spdy-transport decoded when the fixtures were captured are
// still the bytes our sessions write, and it decoded them as sent.
TEST_P(SpdyInterop, ItTookOurBytesAndWeStillWriteThem) {
  EXPECT_TRUE(spdy_interop::OurClientBytes(v()) == Fixture("ours_client" + Suffix(v(), ".bin")));
  const std::string request = Fixture("transport_client" + Suffix(v(), ".bin"));
  EXPECT_TRUE(spdy_interop::OurServerBytes(v(), request) == Fixture("ours_server" + Suffix(v(), ".bin")));
  EXPECT_EQ(Fixture("transport_saw" + Suffix(v(), ".txt")),
            "server stream 1 POST /sock x-test=qor\n"
            "server body \"hello from qor\"\n"
            "client response 200 x-reply=qor\n"
            "client push /pushed x-push=1\n"
            "client push body \"pushed body\"\n"
            "client body \"reply one, reply two\"\n");
}

INSTANTIATE_TEST_SUITE_P(Versions, SpdyInterop, ::testing::Values(spdy::kVersion2, spdy::kVersion3),
                         [](const ::testing::TestParamInfo<uint16_t>& i) {
                           return "v" + std::to_string(i.param);
                         });

}  // namespace
