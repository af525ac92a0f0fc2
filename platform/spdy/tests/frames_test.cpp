// Every frame kind of both versions, on bytes written by hand: what a
// session decodes from them, and the exact bytes it writes for each submit.
#include <gtest/gtest.h>

#include <string>

#include "platform/spdy/errors.h"
#include "platform/spdy/frame.h"
#include "platform/spdy/session.h"
#include "spdy_test_support.h"

namespace {

using spdy::Headers;
using spdy::Side;
using spdy_test::Be16;
using spdy_test::Be32;
using spdy_test::Control;
using spdy_test::Data;
using spdy_test::Endpoint;
using spdy_test::Event;
using spdy_test::Frames;
using spdy_test::RawBlock;

// Each test runs once per protocol version and joins a session to a peer whose bytes are put
// together by hand. Incoming frames are fed to an Endpoint and checked through the events it
// records; outgoing ones are submitted, flushed and compared as bytes. Header blocks are
// compressed, so they pass through a PeerDeflater or PeerInflater instead of being spelled out.
// Those helpers carry one zlib stream from block to block, so blocks must go through them in wire
// order.
class SpdyFrames : public ::testing::TestWithParam<uint16_t> {
 protected:
  uint16_t v() const { return GetParam(); }
  std::string Byte(uint8_t b) const { return std::string(1, static_cast<char>(b)); }
  // The fixed part of SYN_REPLY and HEADERS after the stream id.
  std::string ReplyPad() const { return v() == 2 ? std::string(2, '\0') : std::string(); }
  // The priority sits in the top bits of its byte, two in version 2 and three in version 3.
  // Priority 2 therefore becomes 0x80 in version 2 and 0x40 in version 3. A priority too large for
  // its bits would lose them in the cast: 4 in version 2 shifts to 0x100 and comes out as 0.
  uint8_t PriorityByte(uint8_t priority) const {
    return static_cast<uint8_t>(v() == 2 ? priority << 6 : priority << 5);
  }
};

TEST_P(SpdyFrames, DecodesEveryControlFrameKind) {
  spdy_test::PeerDeflater to_server(v());
  Endpoint server(Side::kServer, v());
  // The lowest priority is the largest number, 3 in version 2 and 7 in version 3, so all the
  // priority bits are set and a wrong shift or mask in the decoder shows up.
  const uint8_t top = spdy::LowestPriority(v());
  // SYN_STREAM with the lowest priority, and version 3's slot.
  const std::string syn = Control(v(), spdy::kSynStream, spdy::kFlagFin,
                                  Be32(1) + Be32(0) + Byte(PriorityByte(top)) + Byte(v() == 3 ? 9 : 0) +
                                      to_server(RawBlock(v(), {{":path", "/sock"}, {"accept", "*/*"}})));
  // SETTINGS: version 2 writes each id low byte first, then the flags.
  const std::string settings = v() == 2
                                   ? Control(v(), spdy::kSettings, spdy::kFlagSettingsClear,
                                             Be32(2) + std::string("\x04\x00\x00\x01", 4) + Be32(100) +
                                                 std::string("\x07\x00\x00\x00", 4) + Be32(0x10000))
                                   : Control(v(), spdy::kSettings, spdy::kFlagSettingsClear,
                                             Be32(2) + std::string("\x01\x00\x00\x04", 4) + Be32(100) +
                                                 std::string("\x00\x00\x00\x07", 4) + Be32(0x10000));
  const std::string ping = Control(v(), spdy::kPing, 0, Be32(77));
  // Stream 1 is the one the SYN_STREAM opens, so this frame has to come after it in the input.
  const std::string rst = Control(v(), spdy::kRstStream, 0, Be32(1) + Be32(spdy::kCancel));
  // Only the low 31 bits are a stream id, so 0x80000005 must decode as 5. Version 2 ends the body
  // there; version 3 adds a status code.
  const std::string goaway = Control(
      v(), spdy::kGoaway, 0, Be32(0x80000005) + (v() == 3 ? Be32(spdy::kGoawayInternalError) : ""));
  // Types this side does not know are passed over: CREDENTIAL, one never
  // given, and WINDOW_UPDATE (and NOOP) in the version without them.
  const std::string unknown =
      Control(v(), 10, 0, "credential") + Control(v(), 0x7FF, 0xFF, "") +
      (v() == 2 ? Control(2, spdy::kWindowUpdate, 0, "xyz") : Control(3, spdy::kNoop, 0, "x"));
  // The unknown frames sit right behind the SYN_STREAM, so skipping one by a wrong length would
  // throw off the frames after it.
  std::string all = syn + unknown + settings + ping + rst + goaway;
  if (v() == 2) all += Control(2, spdy::kNoop, 0, "");
  ASSERT_EQ(server.Feed(all), static_cast<ssize_t>(all.size()));

  const auto got = server.Of(Event::kControl);
  // SYN_STREAM, SETTINGS, PING, RST_STREAM and GOAWAY make five; version 2 adds its NOOP. The
  // skipped types leave no event.
  ASSERT_EQ(got.size(), v() == 2 ? 6u : 5u);
  const spdy::ControlFrame& s = got[0].frame;
  EXPECT_EQ(s.version, v());
  EXPECT_EQ(s.type, spdy::kSynStream);
  EXPECT_EQ(s.flags, spdy::kFlagFin);
  EXPECT_EQ(s.stream_id, 1);
  EXPECT_EQ(s.assoc_stream_id, 0);
  EXPECT_EQ(s.priority, top);
  EXPECT_EQ(s.slot, v() == 3 ? 9 : 0);
  EXPECT_EQ(s.headers, (Headers{{":path", "/sock"}, {"accept", "*/*"}}));

  EXPECT_EQ(got[1].frame.type, spdy::kSettings);
  EXPECT_EQ(got[1].frame.flags, spdy::kFlagSettingsClear);
  // Entries read as id, flags, value. The bytes 04 00 00 01 in version 2 and 01 00 00 04 in
  // version 3 both mean id 4 with flag 1, so one expectation serves both versions.
  EXPECT_EQ(got[1].frame.settings,
            (std::vector<spdy::SettingsEntry>{{spdy::kSettingsMaxConcurrentStreams, 1, 100},
                                              {spdy::kSettingsInitialWindowSize, 0, 0x10000}}));
  EXPECT_EQ(got[2].frame.type, spdy::kPing);
  EXPECT_EQ(got[2].frame.ping_id, 77u);
  EXPECT_EQ(got[3].frame.type, spdy::kRstStream);
  EXPECT_EQ(got[3].frame.stream_id, 1);
  EXPECT_EQ(got[3].frame.status_code, spdy::kCancel);
  EXPECT_EQ(got[4].frame.type, spdy::kGoaway);
  EXPECT_EQ(got[4].frame.last_good_stream_id, 5) << "the top bit is reserved";
  EXPECT_EQ(got[4].frame.status_code, v() == 3 ? spdy::kGoawayInternalError : 0u);
  if (v() == 2) {
    EXPECT_EQ(got[5].frame.type, spdy::kNoop);
  }
  EXPECT_EQ(server.Of(Event::kClose).size(), 1u) << "the RST_STREAM closed stream 1";
}

TEST_P(SpdyFrames, DecodesRepliesHeadersDataAndWindowUpdates) {
  Endpoint client(Side::kClient, v());
  const int32_t id = client.session->SubmitSynStream(0, 0, 1, {{":method", "GET"}});
  ASSERT_EQ(id, 1);
  client.Flush();
  // One deflater builds both header blocks below, the second continuing the zlib stream of the
  // first, so they must be fed in the order they are made.
  spdy_test::PeerDeflater to_client(v());
  std::string in = Control(v(), spdy::kSynReply, 0,
                           Be32(1) + ReplyPad() + to_client(RawBlock(v(), {{":status", "200"}})));
  in += Data(1, 0, "hello ");
  in +=
      Control(v(), spdy::kHeaders, 0, Be32(1) + ReplyPad() + to_client(RawBlock(v(), {{"x-more", "1"}})));
  if (v() == 3) in += Control(3, spdy::kWindowUpdate, 0, Be32(1) + Be32(1000));
  in += Data(1, spdy::kFlagFin, "world");
  ASSERT_EQ(client.Feed(in), static_cast<ssize_t>(in.size()));

  const auto ctrl = client.Of(Event::kControl);
  ASSERT_EQ(ctrl.size(), v() == 3 ? 3u : 2u);
  EXPECT_EQ(ctrl[0].frame.type, spdy::kSynReply);
  EXPECT_EQ(ctrl[0].frame.stream_id, 1);
  EXPECT_EQ(ctrl[0].frame.headers, (Headers{{":status", "200"}}));
  EXPECT_EQ(ctrl[1].frame.type, spdy::kHeaders);
  EXPECT_EQ(ctrl[1].frame.headers, (Headers{{"x-more", "1"}}));
  if (v() == 3) {
    EXPECT_EQ(ctrl[2].frame.type, spdy::kWindowUpdate);
    EXPECT_EQ(ctrl[2].frame.delta_window_size, 1000);
  }
  const auto data = client.Of(Event::kData);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0].data, "hello ");
  EXPECT_EQ(data[0].flags, 0);
  EXPECT_EQ(data[1].data, "world");
  EXPECT_EQ(data[1].flags, spdy::kFlagFin);
  // Half-closed both ways once the client's own FIN goes out.
  EXPECT_TRUE(client.session->IsStreamOpen(1));
  // No payload is needed to close this side: a null pointer with length 0 gives an empty DATA
  // frame that carries the FIN.
  ASSERT_EQ(client.session->SubmitData(spdy::kFlagFin, 1, nullptr, 0), 0);
  client.Flush();
  EXPECT_FALSE(client.session->IsStreamOpen(1));
}

TEST_P(SpdyFrames, WritesEveryFrameKindByteForByte) {
  Endpoint client(Side::kClient, v());
  Endpoint server(Side::kServer, v());
  spdy_test::PeerInflater from_client(v());
  spdy_test::PeerInflater from_server(v());

  ASSERT_EQ(client.session->SubmitSynStream(0, 0, 2, {{":Path", "/sock"}, {"a", "1"}, {"a", "2"}}), 1);
  std::string out = client.Flush();
  auto frames = Frames(out);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(out.substr(0, 5), Be16(0x8000 | v()) + Be16(spdy::kSynStream) + Byte(0));
  const std::string& syn = frames[0].payload;
  EXPECT_EQ(syn.substr(0, 10), Be32(1) + Be32(0) + Byte(PriorityByte(2)) + Byte(0));
  // The ten fixed bytes end before the compressed block. In the literal, \000 is one octal escape,
  // so the value is 1, NUL, 2: the three bytes the length counts.
  EXPECT_EQ(from_client(syn.substr(10)),
            RawBlock(v(), {{":path", "/sock"}, {"a", std::string("1\0002", 3)}}));
  // This opens stream 1 on the server; the reply, headers, push and data below all refer to it.
  ASSERT_EQ(server.Feed(out), static_cast<ssize_t>(out.size()));

  // The server's reply, more headers, a push and data, each as written.
  ASSERT_EQ(server.session->SubmitSynReply(0, 1, {{":status", "200"}}), 0);
  ASSERT_EQ(server.session->SubmitHeaders(0, 1, {{"x", "y"}}), 0);
  ASSERT_EQ(server.session->SubmitSynStream(spdy::kFlagFin, 1, 0, {{":path", "/pushed"}}), 2);
  ASSERT_EQ(server.session->SubmitData(spdy::kFlagFin, 1, "body", 4), 0);
  out = server.Flush();
  frames = Frames(out);
  ASSERT_EQ(frames.size(), 4u);
  // The reply first, then the push waiting to open, then the rest of stream 1.
  const size_t pad = ReplyPad().size();
  EXPECT_EQ(frames[0].type, spdy::kSynReply);
  EXPECT_EQ(frames[0].payload.substr(0, 4 + pad), Be32(1) + ReplyPad());
  // from_server gets the blocks in the order written: reply, push, HEADERS. Checking them in
  // another order would break the inflater's stream.
  EXPECT_EQ(from_server(frames[0].payload.substr(4 + pad)), RawBlock(v(), {{":status", "200"}}));
  EXPECT_EQ(frames[1].type, spdy::kSynStream);
  EXPECT_EQ(frames[1].flags, spdy::kFlagFin | spdy::kFlagUnidirectional) << "a push is unidirectional";
  EXPECT_EQ(frames[1].payload.substr(0, 10), Be32(2) + Be32(1) + Byte(0) + Byte(0));
  EXPECT_EQ(from_server(frames[1].payload.substr(10)), RawBlock(v(), {{":path", "/pushed"}}));
  EXPECT_EQ(frames[2].type, spdy::kHeaders);
  EXPECT_EQ(frames[2].payload.substr(0, 4 + pad), Be32(1) + ReplyPad());
  EXPECT_EQ(from_server(frames[2].payload.substr(4 + pad)), RawBlock(v(), {{"x", "y"}}));
  // A DATA frame is 8 bytes of header and here 4 of body, so the last 12 bytes are the whole
  // frame.
  EXPECT_EQ(out.substr(out.size() - 12), Data(1, spdy::kFlagFin, "body"));

  // The session frames, whole.
  struct Case {
    const char* what;
    std::function<int(spdy::Session*)> submit;
    std::string bytes;
  };
  const std::string settings_body = v() == 2 ? Be32(2) + std::string("\x04\x00\x00\x01", 4) + Be32(10) +
                                                   std::string("\x07\x00\x00\x00", 4) + Be32(70000)
                                             : Be32(2) + std::string("\x01\x00\x00\x04", 4) + Be32(10) +
                                                   std::string("\x00\x00\x00\x07", 4) + Be32(70000);
  // The cases share one client session, so their order counts: a client numbers its pings 1, 3 and
  // so on, and the second PING expects 3. The server's frames in out were not fed to the client,
  // so it has taken no stream from the server and its GOAWAY names stream 0. Stream 9 was not
  // opened either, yet its RST_STREAM is written.
  std::vector<Case> cases = {
      {"RST_STREAM", [](spdy::Session* s) { return s->SubmitRstStream(9, spdy::kRefusedStream); },
       Control(v(), spdy::kRstStream, 0, Be32(9) + Be32(spdy::kRefusedStream))},
      {"SETTINGS",
       [](spdy::Session* s) {
         return s->SubmitSettings(spdy::kFlagSettingsClear,
                                  {{spdy::kSettingsMaxConcurrentStreams, 1, 10},
                                   {spdy::kSettingsInitialWindowSize, 0, 70000}});
       },
       Control(v(), spdy::kSettings, spdy::kFlagSettingsClear, settings_body)},
      {"PING", [](spdy::Session* s) { return s->SubmitPing(); }, Control(v(), spdy::kPing, 0, Be32(1))},
      {"second PING", [](spdy::Session* s) { return s->SubmitPing(); },
       Control(v(), spdy::kPing, 0, Be32(3))},
      {"GOAWAY", [](spdy::Session* s) { return s->SubmitGoaway(spdy::kGoawayInternalError); },
       Control(v(), spdy::kGoaway, 0, Be32(0) + (v() == 3 ? Be32(spdy::kGoawayInternalError) : ""))},
  };
  if (v() == 3) {
    // Stream 1 is still open on the client, which has neither sent nor received a FIN.
    cases.insert(cases.begin(),
                 {"WINDOW_UPDATE", [](spdy::Session* s) { return s->SubmitWindowUpdate(1, 4096); },
                  Control(3, spdy::kWindowUpdate, 0, Be32(1) + Be32(4096))});
  }
  // Each case compares the whole output of one Flush, so output left over from the steps above
  // would be taken for part of the first case.
  Pump(client, server);
  for (const Case& c : cases) {
    ASSERT_EQ(c.submit(client.session.get()), 0) << c.what;
    EXPECT_EQ(client.Flush(), c.bytes) << c.what;
  }
}

TEST_P(SpdyFrames, ReportsEachControlFrameBeforeItIsWritten) {
  Endpoint client(Side::kClient, v());
  ASSERT_EQ(client.session->SubmitSynStream(0, 0, 0, {{"a", "b"}}), 1);
  ASSERT_EQ(client.session->SubmitSynStream(0, 0, 0, {{"a", "c"}}), 3);
  // Submitted last but expected first: a PING belongs to no stream and does not wait behind the
  // SYN_STREAMs.
  ASSERT_EQ(client.session->SubmitPing(), 0);
  client.Flush();
  const auto sent = client.Of(Event::kSent);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].frame.type, spdy::kPing) << "session frames go first";
  EXPECT_EQ(sent[1].frame.type, spdy::kSynStream);
  EXPECT_EQ(sent[1].frame.stream_id, 1);
  EXPECT_EQ(sent[1].frame.headers, (Headers{{"a", "b"}}));
  EXPECT_EQ(sent[2].frame.stream_id, 3);
}

// Gives test names ending in /v2 and /v3; gtest requires the suffixes to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Versions, SpdyFrames, ::testing::Values(spdy::kVersion2, spdy::kVersion3),
                         [](const ::testing::TestParamInfo<uint16_t>& i) {
                           return "v" + std::to_string(i.param);
                         });

}  // namespace
