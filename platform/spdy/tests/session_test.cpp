// Sessions: streams between a client and a server, input cut anywhere,
// refused frames, errors that end a session, PING, GOAWAY, flow control,
// concurrency limits, submit errors and the send callback's answers.
#include <gtest/gtest.h>

#include <string>

#include "platform/spdy/errors.h"
#include "platform/spdy/frame.h"
#include "platform/spdy/session.h"
#include "spdy_test_support.h"

namespace {

using spdy::Headers;
using spdy::Side;
using spdy_test::Be32;
using spdy_test::Control;
using spdy_test::Data;
using spdy_test::Endpoint;
using spdy_test::Event;
using spdy_test::Frames;
using spdy_test::RawBlock;
using spdy_test::WireFrame;

// Runs each test once per protocol version, either between two real sessions or against frames
// built by hand. The helpers here lay out a peer's frames byte by byte, so a test can send what a
// real session would refuse to submit. Frames with headers go through a PeerDeflater whose state
// carries on from one block to the next: blocks must be compressed in the order they are fed, and
// one deflater belongs to one receiving session. Tests feed the bytes to an Endpoint, then check
// the events it recorded and the bytes it wants to send back.
class SpdySession : public ::testing::TestWithParam<uint16_t> {
 public:
  uint16_t v() const { return GetParam(); }
  // Version 2 has two unused bytes between the stream id and the name/value block of SYN_REPLY and
  // HEADERS; version 3 has none. Without them a version 2 session would start inflating two bytes
  // too late.
  std::string Pad() const { return v() == 2 ? std::string(2, '\0') : std::string(); }
  // The two zero bytes after the ids hold the priority, so these streams have priority 0. Calling
  // this advances z even if the frame is then not fed, which would put the receiver's decompressor
  // out of step.
  std::string Syn(spdy_test::PeerDeflater& z, uint32_t id, uint32_t assoc, uint8_t flags,
                  const spdy_test::Pairs& nv) {
    return Control(v(), spdy::kSynStream, flags,
                   Be32(id) + Be32(assoc) + std::string(2, '\0') + z(RawBlock(v(), nv)));
  }
  std::string Reply(spdy_test::PeerDeflater& z, uint32_t id, uint8_t flags, const spdy_test::Pairs& nv) {
    return Control(v(), spdy::kSynReply, flags, Be32(id) + Pad() + z(RawBlock(v(), nv)));
  }
  std::string Rst(uint32_t id, uint32_t status) {
    return Control(v(), spdy::kRstStream, 0, Be32(id) + Be32(status));
  }
  // The status is written in version 3 only; a version 2 GOAWAY ends after the last stream id, and
  // the argument is ignored.
  std::string Goaway(uint32_t last, uint32_t status) {
    return Control(v(), spdy::kGoaway, 0, Be32(last) + (v() == 3 ? Be32(status) : ""));
  }
  // The status for DATA that comes after the peer's FIN. Version 2 has no code for an already
  // closed stream, so it falls back to kInvalidStream.
  uint32_t ClosedStatus() const { return v() == 2 ? spdy::kInvalidStream : spdy::kStreamAlreadyClosed; }
};

// The pattern repeats after 251 bytes, since 7 and 251 share no factor. A full frame of 16384
// bytes is 65 * 251 + 69, so frames swapped, lost or doubled shift the pattern and the comparison
// fails.
std::string Body(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 % 251);
  return s;
}

// A request with a body in several frames, its reply, and a push, both ways
// through real sessions.
TEST_P(SpdySession, ClientAndServerCarryStreamsAndPushes) {
  Endpoint client(Side::kClient, v());
  Endpoint server(Side::kServer, v());
  const std::string request = Body(40000, 'a');
  const std::string reply = Body(30000, 'k');
  const std::string pushed = Body(5000, 'p');
  int stream_tag = 0;
  // Flags are 0 because the body follows; FIN goes out with the second SubmitData. The tag's
  // address is kept with the stream and can be read back until the stream closes, after which the
  // lookup at the end of the test gives null.
  const int32_t id =
      client.session->SubmitSynStream(0, 0, 1, {{":method", "POST"}, {":path", "/sock"}}, &stream_tag);
  ASSERT_EQ(id, 1);
  EXPECT_EQ(client.session->GetStreamUserData(id), &stream_tag);
  ASSERT_EQ(client.session->SubmitData(0, id, request.data(), 25000), 0);
  ASSERT_EQ(client.session->SubmitData(spdy::kFlagFin, id, request.data() + 25000, 15000), 0);
  // Set before Pump, which is what delivers the SYN_STREAM. The reply has to be submitted before
  // the DATA on the same stream, as DATA before it gives kErrInvalidStreamState. The push gets id
  // 2, the first even number, because even ids belong to the server.
  server.on_control = [&](const spdy::ControlFrame& f) {
    if (f.type != spdy::kSynStream) return;
    EXPECT_EQ(server.session->SubmitSynReply(0, f.stream_id, {{":status", "200"}}), 0);
    EXPECT_EQ(server.session->SubmitSynStream(0, f.stream_id, 3, {{":path", "/pushed"}}), 2);
    EXPECT_EQ(server.session->SubmitData(spdy::kFlagFin, 2, pushed.data(), pushed.size()), 0);
    EXPECT_EQ(server.session->SubmitData(spdy::kFlagFin, f.stream_id, reply.data(), reply.size()), 0);
  };
  Pump(client, server);

  const auto at_server = server.Of(Event::kControl);
  ASSERT_GE(at_server.size(), 1u);
  EXPECT_EQ(at_server[0].frame.headers, (Headers{{":method", "POST"}, {":path", "/sock"}}));
  EXPECT_EQ(at_server[0].frame.priority, 1);
  EXPECT_TRUE(server.Body(1) == request);
  // No event carries more than 16384 bytes, so the 25000 and 15000 bytes submitted must have been
  // split on the way.
  for (const Event& e : server.Of(Event::kData)) EXPECT_LE(e.data.size(), 16384u) << "frames take turns";

  std::vector<Event> syn, replies;
  // Picked out by type, so that other control frames among the events, such as version 3's window
  // updates, don't upset the counts.
  for (const Event& e : client.Of(Event::kControl)) {
    if (e.frame.type == spdy::kSynStream) syn.push_back(e);
    if (e.frame.type == spdy::kSynReply) replies.push_back(e);
  }
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].frame.headers, (Headers{{":status", "200"}}));
  ASSERT_EQ(syn.size(), 1u);
  EXPECT_EQ(syn[0].frame.stream_id, 2);
  EXPECT_EQ(syn[0].frame.assoc_stream_id, 1);
  EXPECT_EQ(syn[0].frame.priority, 3);
  // The server passed flags 0 for the push, so the session itself added the unidirectional flag.
  EXPECT_TRUE(syn[0].frame.flags & spdy::kFlagUnidirectional);
  EXPECT_TRUE(client.Body(1) == reply);
  EXPECT_TRUE(client.Body(2) == pushed);
  // Every stream closed cleanly on both sides.
  for (Endpoint* e : {&client, &server}) {
    // Stream 1 closes when both sides have sent FIN. Stream 2 needs just the server's FIN, as the
    // client has no sending half on a push. Status 0 means that no reset was involved.
    const auto closed = e->Of(Event::kClose);
    ASSERT_EQ(closed.size(), 2u);
    for (const Event& c : closed) EXPECT_EQ(c.status, 0u);
    EXPECT_FALSE(e->session->IsStreamOpen(1));
    EXPECT_FALSE(e->session->IsStreamOpen(2));
    EXPECT_TRUE(e->Of(Event::kRefused).empty());
  }
  EXPECT_EQ(client.session->GetStreamUserData(id), nullptr);
}

// Summarises what a session reported, with DATA joined per stream, so that
// runs that cut the input differently compare equal.
std::string Summary(const Endpoint& e) {
  // Events go into the text in the order they came, while bodies are gathered aside and added at
  // the end in order of stream id. "hello" reported as one event or as five gives the same "body 1
  // hello".
  std::string out;
  std::map<int32_t, std::string> bodies;
  for (const Event& ev : e.events) {
    switch (ev.kind) {
      case Event::kControl:
        out += "ctrl " + std::to_string(ev.frame.type) + " " + std::to_string(ev.frame.stream_id) + " " +
               std::to_string(ev.frame.flags);
        for (const auto& h : ev.frame.headers) out += " " + h.name + "=" + h.value;
        out += "\n";
        break;
      case Event::kData:
        bodies[ev.stream] += ev.data;
        // FIN keeps its place among the other events, so a run that reports it before or after a
        // different frame still compares unequal.
        if (ev.flags & spdy::kFlagFin) out += "fin " + std::to_string(ev.stream) + "\n";
        break;
      case Event::kClose: out += "close " + std::to_string(ev.stream) + "\n"; break;
      case Event::kRefused: out += "refused " + std::to_string(ev.stream) + "\n"; break;
      // Output is left out here; the tests compare it through Flush.
      case Event::kSent: break;
    }
  }
  for (const auto& [id, body] : bodies) out += "body " + std::to_string(id) + " " + body + "\n";
  return out;
}

TEST_P(SpdySession, InputFedOneByteAtATimeGivesTheSameResult) {
  Endpoint client(Side::kClient, v());
  for (int i = 0; i < 3; ++i) {
    const int32_t id =
        client.session->SubmitSynStream(0, 0, 0, {{":path", "/" + std::to_string(i)}, {"n", "v"}});
    // The temporary Body dies at the end of this statement, but Flush comes later, so the test
    // depends on SubmitData having taken the bytes by the time it returns. The lengths 20000,
    // 20001 and 20002 differ so that mixed up streams show.
    ASSERT_EQ(client.session->SubmitData(spdy::kFlagFin, id, Body(20000 + i, 'x').data(), 20000 + i), 0);
  }
  ASSERT_EQ(client.session->SubmitPing(), 0);
  ASSERT_EQ(client.session->SubmitSettings(0, {{spdy::kSettingsRoundTripTime, 0, 5}}), 0);
  const std::string bytes = client.Flush();

  Endpoint whole(Side::kServer, v());
  ASSERT_EQ(whole.Feed(bytes), static_cast<ssize_t>(bytes.size()));
  Endpoint bytewise(Side::kServer, v());
  // Each call must report its one byte as taken, even in the middle of a frame header or a
  // compressed block, so the session has to keep partial frames between calls.
  for (char c : bytes) ASSERT_EQ(bytewise.Feed(std::string(1, c)), 1);
  EXPECT_EQ(Summary(bytewise), Summary(whole));
  EXPECT_EQ(bytewise.Flush(), whole.Flush()) << "the same answers (PING, window updates)";
  // Three SYN_STREAMs, one PING and one SETTINGS.
  EXPECT_EQ(whole.Of(Event::kControl).size(), 5u);
}

// Frames naming streams they may not: answered with RST_STREAM, reported,
// their bytes never delivered, and the session goes on.
TEST_P(SpdySession, RefusesFramesOfStreamsThatAreNotOpen) {
  // One refused frame per row. The input function gets the fixture for its frame helpers, the
  // peer's deflater, and the endpoint, since some rows must first open a stream from the
  // endpoint's own side.
  struct Case {
    const char* what;
    Side side;
    std::function<std::string(SpdySession*, spdy_test::PeerDeflater&, Endpoint&)> input;
    // The type the refusal reports; the DATA rows have 0, as DATA frames carry no control type.
    uint16_t type;
    int32_t stream;
    int error;
    // Two values are not statuses but choices made in the loop below: 0xFFFF becomes
    // ClosedStatus(), and 0xFFFE becomes kProtocolError in version 2 and kStreamInUse in version
    // 3.
    uint32_t rst;  // 0: none written
  };
  const Case cases[] = {
      {"DATA of a stream never opened", Side::kServer,
       [](SpdySession*, spdy_test::PeerDeflater&, Endpoint&) { return Data(7, spdy::kFlagFin, "lost"); },
       0, 7, spdy::kErrInvalidStreamId, spdy::kInvalidStream},
      {"HEADERS of a stream never opened", Side::kServer,
       [](SpdySession* t, spdy_test::PeerDeflater& z, Endpoint&) {
         return Control(t->v(), spdy::kHeaders, 0,
                        Be32(5) + t->Pad() + z(RawBlock(t->v(), {{"a", "b"}})));
       },
       spdy::kHeaders, 5, spdy::kErrInvalidStreamId, spdy::kInvalidStream},
      {"SYN_REPLY of a stream never opened", Side::kClient,
       [](SpdySession* t, spdy_test::PeerDeflater& z, Endpoint&) {
         return t->Reply(z, 3, 0, {{"a", "b"}});
       },
       spdy::kSynReply, 3, spdy::kErrInvalidStreamId, spdy::kInvalidStream},
      {"DATA after the peer's FIN", Side::kServer,
       [](SpdySession* t, spdy_test::PeerDeflater& z, Endpoint&) {
         // The SYN_STREAM itself is accepted and its FIN ends the client's half. The server has
         // not replied, so the stream is still there when the late DATA comes, and it is the DATA
         // alone that gets refused.
         return t->Syn(z, 1, 0, spdy::kFlagFin, {{"a", "b"}}) + Data(1, 0, "late");
       },
       0, 1, spdy::kErrInvalidStreamId, 0xFFFF},
      {"DATA before the SYN_REPLY", Side::kClient,
       [](SpdySession*, spdy_test::PeerDeflater&, Endpoint& e) {
         e.session->SubmitSynStream(0, 0, 0, {{"a", "b"}});
         // Takes the SYN_STREAM out of the output now. Left there, it would show up beside the
         // RST_STREAM in the loop below, which expects a single frame.
         e.Flush();
         return Data(1, 0, "early");
       },
       0, 1, spdy::kErrInvalidStreamState, spdy::kProtocolError},
      {"a second SYN_REPLY", Side::kClient,
       [](SpdySession* t, spdy_test::PeerDeflater& z, Endpoint& e) {
         e.session->SubmitSynStream(0, 0, 0, {{"a", "b"}});
         e.Flush();
         // Two statements on purpose: C++ does not fix which operand of + is evaluated first, and
         // if the second block were compressed first, the bytes would not inflate in the order
         // they are fed.
         std::string in = t->Reply(z, 1, 0, {{"a", "1"}});
         return in + t->Reply(z, 1, 0, {{"a", "2"}});
       },
       spdy::kSynReply, 1, spdy::kErrInvalidStreamState, 0xFFFE},
      {"a SYN_STREAM of the wrong parity", Side::kServer,
       [](SpdySession* t, spdy_test::PeerDeflater& z, Endpoint&) {
         // Clients open odd ids, so 2 from a client is refused although the number is unused.
         return t->Syn(z, 2, 0, 0, {{"a", "b"}});
       },
       spdy::kSynStream, 2, spdy::kErrProtocol, spdy::kProtocolError},
      {"a SYN_STREAM reusing an open id", Side::kServer,
       [](SpdySession* t, spdy_test::PeerDeflater& z, Endpoint&) {
         std::string in = t->Syn(z, 1, 0, 0, {{"a", "b"}});
         return in + t->Syn(z, 1, 0, 0, {{"a", "c"}});
       },
       spdy::kSynStream, 1, spdy::kErrInvalidStreamState, 0xFFFE},
      {"a name/value block with an empty name", Side::kServer,
       [](SpdySession* t, spdy_test::PeerDeflater& z, Endpoint&) {
         // The block inflates properly and only its content is bad, so this costs the stream. A
         // block that does not inflate ends the whole session, as the next test shows.
         return t->Syn(z, 1, 0, 0, {{"", "b"}});
       },
       spdy::kSynStream, 1, spdy::kErrInvalidHeaderBlock, spdy::kProtocolError},
      {"a client SYN_STREAM with an associated stream", Side::kServer,
       [](SpdySession* t, spdy_test::PeerDeflater& z, Endpoint&) {
         return t->Syn(z, 1, 1, 0, {{"a", "b"}});
       },
       spdy::kSynStream, 1, spdy::kErrProtocol, spdy::kProtocolError},
      {"a push associated with no stream", Side::kClient,
       [](SpdySession* t, spdy_test::PeerDeflater& z, Endpoint&) {
         return t->Syn(z, 2, 9, spdy::kFlagUnidirectional, {{"a", "b"}});
       },
       spdy::kSynStream, 2, spdy::kErrInvalidStreamId, spdy::kInvalidStream},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Endpoint e(c.side, v());
    // Endpoint and deflater start fresh together in each row, because the compression state of one
    // must match the other's.
    spdy_test::PeerDeflater z(v());
    const std::string in = c.input(this, z, e);
    // Refused bytes still count as taken: Recv reports the full size and the refusal comes through
    // its own event.
    ASSERT_EQ(e.Feed(in), static_cast<ssize_t>(in.size()));
    const auto refused = e.Of(Event::kRefused);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].type, c.type);
    EXPECT_EQ(refused[0].stream, c.stream);
    EXPECT_EQ(refused[0].error, c.error);
    for (const Event& d : e.Of(Event::kData))
      EXPECT_TRUE(d.data.empty()) << "no refused byte is delivered";
    // The stream's RST_STREAM, with the version's status where two differ.
    const uint32_t rst = c.rst == 0xFFFF   ? ClosedStatus()
                         : c.rst == 0xFFFE ? (v() == 2 ? spdy::kProtocolError : spdy::kStreamInUse)
                                           : c.rst;
    const auto out = Frames(e.Flush());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, spdy::kRstStream);
    EXPECT_EQ(out[0].payload, Be32(c.stream) + Be32(rst));
    // The session goes on, its decompressor in step.
    const std::string ping = Control(v(), spdy::kPing, 0, Be32(c.side == Side::kServer ? 1 : 2));
    ASSERT_EQ(e.Feed(ping), static_cast<ssize_t>(ping.size()));
    EXPECT_EQ(Frames(e.Flush()).size(), 1u);
    if (c.side == Side::kServer) {
      // Compressed by the same z as the refused frame, so it decodes only if the session also
      // inflated the block it refused. Id 11 is above each id used in the rows, since an id lower
      // than an earlier one would end the session.
      const std::string next = Syn(z, 11, 0, 0, {{"after", "refusal"}});
      ASSERT_EQ(e.Feed(next), static_cast<ssize_t>(next.size()));
      ASSERT_FALSE(e.Of(Event::kControl).empty());
      // The last control event is the one to look at, as several rows had a valid SYN_STREAM or
      // the PING reported before it.
      EXPECT_EQ(e.Of(Event::kControl).back().frame.headers, (Headers{{"after", "refusal"}}));
    }
  }
}

// Input that ends the session: the error, a GOAWAY with PROTOCOL_ERROR, and
// the same error for every later call.
TEST_P(SpdySession, EndsTheSessionOnBrokenInput) {
  const uint16_t other = v() == 2 ? 3 : 2;
  // Used by a single row, the SYN_STREAM of stream 0. Each row goes to a new server, whose
  // decompressor expects the start of a compressed stream, so a second row built with z would fail
  // in zlib instead of for its own reason.
  spdy_test::PeerDeflater z(v());
  struct Case {
    const char* what;
    std::string input;
    int error;
  };
  // Rows hold whole frames, bar one: the oversized frame is an 8 byte header cut to 5, then given
  // the length 0xFFFFFF, 16777215 bytes, with no payload behind it. The session must therefore
  // reject it from the header alone. In the SETTINGS count row the count says 2 while 8 bytes
  // follow, enough for one entry.
  std::vector<Case> cases = {
      {"PING of 5 bytes", Control(v(), spdy::kPing, 0, Be32(1) + "x"), spdy::kErrInvalidFrame},
      {"RST_STREAM of 4 bytes", Control(v(), spdy::kRstStream, 0, Be32(1)), spdy::kErrInvalidFrame},
      {"SETTINGS count beyond its entries", Control(v(), spdy::kSettings, 0, Be32(2) + Be32(4) + Be32(1)),
       spdy::kErrInvalidFrame},
      {"SETTINGS of 3 bytes", Control(v(), spdy::kSettings, 0, "abc"), spdy::kErrInvalidFrame},
      {"GOAWAY of 3 bytes", Control(v(), spdy::kGoaway, 0, "abc"), spdy::kErrInvalidFrame},
      {"SYN_STREAM of 9 bytes", Control(v(), spdy::kSynStream, 0, std::string(9, '\1')),
       spdy::kErrInvalidFrame},
      {"SYN_REPLY of 3 bytes", Control(v(), spdy::kSynReply, 0, "abc"), spdy::kErrInvalidFrame},
      {"HEADERS of 3 bytes", Control(v(), spdy::kHeaders, 0, "abc"), spdy::kErrInvalidFrame},
      {"the other version", Control(other, spdy::kPing, 0, Be32(1)), spdy::kErrUnsupportedVersion},
      {"version 1", Control(1, spdy::kPing, 0, Be32(1)), spdy::kErrUnsupportedVersion},
      {"a control frame longer than taken",
       Control(v(), spdy::kSettings, 0, "").substr(0, 5) + "\xff\xff\xff", spdy::kErrFrameTooLarge},
      {"a block that does not inflate",
       Control(v(), spdy::kSynStream, 0, Be32(1) + Be32(0) + std::string(2, '\0') + "\x78\xbb garbage"),
       spdy::kErrZlib},
      {"RST_STREAM of stream 0", Control(v(), spdy::kRstStream, 0, Be32(0) + Be32(1)),
       spdy::kErrProtocol},
      {"SYN_STREAM of stream 0", Syn(z, 0, 0, 0, {{"a", "b"}}), spdy::kErrProtocol},
  };
  {
    spdy_test::PeerDeflater z2(v());
    // Id 5 is accepted, then the lower 3 ends the session. Reusing an id that is still open costs
    // just an RST_STREAM, as in the test above.
    std::string down = Syn(z2, 5, 0, 0, {{"a", "b"}});
    down += Syn(z2, 3, 0, 0, {{"a", "b"}});
    cases.push_back({"stream ids going down", down, spdy::kErrProtocol});
  }
  if (v() == 2)
    cases.push_back({"NOOP with a payload", Control(2, spdy::kNoop, 0, "x"), spdy::kErrInvalidFrame});
  // WINDOW_UPDATE and the limit on INITIAL_WINDOW_SIZE matter in version 3 alone, which is the one
  // with flow control.
  if (v() == 3) {
    cases.push_back({"WINDOW_UPDATE of 4 bytes", Control(3, spdy::kWindowUpdate, 0, Be32(1)),
                     spdy::kErrInvalidFrame});
    // 0x80000000 is 2147483648, one more than the largest window of 2147483647.
    cases.push_back({"INITIAL_WINDOW_SIZE beyond 31 bits",
                     Control(3, spdy::kSettings, 0,
                             Be32(1) + Be32(spdy::kSettingsInitialWindowSize) + Be32(0x80000000)),
                     spdy::kErrFlowControl});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Endpoint server(Side::kServer, v());
    ASSERT_EQ(server.session->SubmitPing(), 0);  // dropped: the session is over
    // A copy of exactly the input's size, with no terminating zero that a read past the end could
    // land on unnoticed.
    std::vector<uint8_t> exact(c.input.begin(), c.input.end());
    EXPECT_EQ(server.session->Recv(exact.data(), exact.size()), c.error);
    // The session takes no more input but still has its GOAWAY to write. Once that is flushed,
    // WantWrite turns false as well and the caller can close the connection.
    EXPECT_FALSE(server.session->WantRead());
    EXPECT_TRUE(server.session->WantWrite());
    const auto out = Frames(server.Flush());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, spdy::kGoaway);
    // The first four bytes are the last stream id, which is skipped because it may differ between
    // rows. In version 2 the payload ends there, and substr(4) of four bytes is an empty string.
    EXPECT_EQ(out[0].payload.substr(4), v() == 3 ? Be32(spdy::kGoawayProtocolError) : "");
    EXPECT_FALSE(server.session->WantWrite());
    const std::string ping = Control(v(), spdy::kPing, 0, Be32(1));
    EXPECT_EQ(server.Feed(ping), c.error);
    EXPECT_EQ(server.session->SubmitPing(), c.error);
  }
}

TEST_P(SpdySession, AnswersThePeersPingsOnly) {
  Endpoint client(Side::kClient, v());
  // Ping ids follow the same parity as streams: odd from the client, even from the server. Both
  // endpoints get the same two frames, and each echoes the one its peer must have started: the
  // client 2, the server 1. Echoing its own id as well would make two sessions bounce a PING for
  // ever.
  const std::string in = Control(v(), spdy::kPing, 0, Be32(2)) + Control(v(), spdy::kPing, 0, Be32(1));
  ASSERT_EQ(client.Feed(in), static_cast<ssize_t>(in.size()));
  EXPECT_EQ(client.Of(Event::kControl).size(), 2u);
  EXPECT_EQ(client.Flush(), Control(v(), spdy::kPing, 0, Be32(2)))
      << "1 is the answer to the client's own";
  Endpoint server(Side::kServer, v());
  ASSERT_EQ(server.Feed(in), static_cast<ssize_t>(in.size()));
  EXPECT_EQ(server.Flush(), Control(v(), spdy::kPing, 0, Be32(1)));
}

TEST_P(SpdySession, GoawayReceivedRefusesLaterStreams) {
  Endpoint client(Side::kClient, v());
  ASSERT_EQ(client.session->SubmitSynStream(0, 0, 0, {{"a", "1"}}), 1);
  ASSERT_EQ(client.session->SubmitSynStream(0, 0, 0, {{"a", "3"}}), 3);
  ASSERT_EQ(client.session->SubmitSynStream(0, 0, 0, {{"a", "5"}}), 5);
  // The three SYN_STREAMs have to leave first, so that the GOAWAY is about streams the peer could
  // have seen.
  client.Flush();
  // Last stream 1 says that the server did not handle 3 and 5. The client closes those two, lowest
  // first, with kRefusedStream, and keeps stream 1.
  const std::string goaway = Goaway(1, spdy::kGoawayOk);
  ASSERT_EQ(client.Feed(goaway), static_cast<ssize_t>(goaway.size()));
  const auto closed = client.Of(Event::kClose);
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(closed[0].stream, 3);
  EXPECT_EQ(closed[0].status, spdy::kRefusedStream);
  EXPECT_EQ(closed[1].stream, 5);
  EXPECT_TRUE(client.session->IsStreamOpen(1));
  EXPECT_EQ(client.session->SubmitSynStream(0, 0, 0, {{"a", "b"}}), spdy::kErrSynStreamNotAllowed);
  EXPECT_TRUE(client.session->WantRead()) << "stream 1 may still finish";
}

TEST_P(SpdySession, GoawaySentIgnoresNewStreams) {
  Endpoint server(Side::kServer, v());
  spdy_test::PeerDeflater z(v());
  const std::string first = Syn(z, 1, 0, 0, {{"a", "b"}});
  ASSERT_EQ(server.Feed(first), static_cast<ssize_t>(first.size()));
  ASSERT_EQ(server.session->SubmitGoaway(), 0);
  // Refused though the first GOAWAY has not been written yet: submitting is what counts, not
  // sending.
  EXPECT_EQ(server.session->SubmitGoaway(), spdy::kErrGoawayAlreadySent);
  EXPECT_EQ(server.Flush(), Goaway(1, spdy::kGoawayOk)) << "the last stream taken is 1";
  // The DATA for stream 1 sits right behind the SYN_STREAM to be ignored, which shows that the
  // session skips exactly that frame and reads on.
  const std::string later = Syn(z, 3, 0, 0, {{"a", "c"}}) + Data(1, spdy::kFlagFin, "still");
  ASSERT_EQ(server.Feed(later), static_cast<ssize_t>(later.size()));
  EXPECT_EQ(server.Of(Event::kControl).size(), 1u) << "stream 3 ignored";
  EXPECT_EQ(server.Body(1), "still") << "stream 1 goes on";
  EXPECT_TRUE(server.Flush().empty()) << "an ignored stream gets no RST_STREAM";
}

TEST_P(SpdySession, HoldsDataToTheSendWindow) {
  Endpoint client(Side::kClient, v());
  Endpoint server(Side::kServer, v());
  const std::string body = Body(200000, 'w');
  // FIN here ends the client's half at once, so the stream closes as soon as the server's FIN has
  // arrived.
  ASSERT_EQ(client.session->SubmitSynStream(spdy::kFlagFin, 0, 0, {{"a", "b"}}), 1);
  Pump(client, server);
  ASSERT_EQ(server.session->SubmitSynReply(0, 1, {}), 0);
  ASSERT_EQ(server.session->SubmitData(spdy::kFlagFin, 1, body.data(), body.size()), 0);
  // Flushed by hand, before the client can answer with window updates, to see how far the server
  // gets on the initial window alone.
  const std::string first = server.Flush();
  size_t data_bytes = 0;
  for (const WireFrame& f : Frames(first))
    if (!f.control) data_bytes += f.payload.size();
  if (v() == 2) {
    EXPECT_EQ(data_bytes, body.size()) << "version 2 has no flow control";
  } else {
    EXPECT_EQ(data_bytes, size_t{spdy::kInitialWindowSize});
    EXPECT_EQ(server.session->GetStreamSendWindow(1), 0);
    // Most of the body is still queued, but with a window of 0 there is nothing it may send, so
    // the session must not ask to write. A caller that polls on WantWrite would otherwise spin.
    EXPECT_FALSE(server.session->WantWrite());
  }
  // The client's window updates let the rest through.
  ASSERT_EQ(client.Feed(first), static_cast<ssize_t>(first.size()));
  // The first part was taken out with Flush and fed above; Pump carries on from there, passing
  // updates one way and DATA the other.
  Pump(client, server);
  EXPECT_TRUE(client.Body(1) == body);
  EXPECT_FALSE(server.session->IsStreamOpen(1));
  EXPECT_FALSE(client.session->IsStreamOpen(1));
}

TEST(SpdySessionV3, WindowUpdatesAndInitialWindowSize) {
  Endpoint client(Side::kClient, 3);
  Endpoint server(Side::kServer, 3);
  const std::string body = Body(300000, 'z');
  // A smaller window for the server's streams, from the client's SETTINGS.
  ASSERT_EQ(client.session->SubmitSettings(0, {{spdy::kSettingsInitialWindowSize, 0, 1000}}), 0);
  // Submitted after the SETTINGS, so the server knows the smaller window by the time it answers on
  // this stream.
  ASSERT_EQ(client.session->SubmitSynStream(spdy::kFlagFin, 0, 0, {{"a", "b"}}), 1);
  Pump(client, server);
  EXPECT_EQ(server.session->GetStreamSendWindow(1), 1000);
  ASSERT_EQ(server.session->SubmitSynReply(0, 1, {}), 0);
  ASSERT_EQ(server.session->SubmitData(spdy::kFlagFin, 1, body.data(), body.size()), 0);
  Pump(client, server);
  EXPECT_TRUE(client.Body(1) == body);
  size_t biggest = 0;
  size_t updates = 0;
  for (const WireFrame& f : Frames(server.wire))
    if (!f.control) biggest = std::max(biggest, f.payload.size());
  for (const WireFrame& f : Frames(client.wire))
    if (f.control && f.type == spdy::kWindowUpdate) ++updates;
  EXPECT_LE(biggest, 1000u);
  // The first 1000 bytes need no update. The other 299000 do, and no update can grant more than
  // the 1000 byte window, so at least 299 are needed: 300000 / 1000 - 1.
  EXPECT_GE(updates, 300000u / 1000u - 1) << "renewed each time half the window is used, but after FIN";
  EXPECT_TRUE(client.Of(Event::kRefused).empty());

  // A peer that overruns the window is refused.
  Endpoint c2(Side::kClient, 3);
  spdy_test::PeerDeflater z(3);
  ASSERT_EQ(c2.session->SubmitSynStream(spdy::kFlagFin, 0, 0, {{"a", "b"}}), 1);
  c2.Flush();
  // The reply comes first because DATA ahead of it would be refused for the stream's state
  // instead. The DATA is one frame, one byte over the window, and it is refused whole: the part
  // that would fit is not delivered either.
  const std::string in = Control(3, spdy::kSynReply, 0, Be32(1) + z(RawBlock(3, {}))) +
                         Data(1, 0, std::string(spdy::kInitialWindowSize + 1, 'o'));
  ASSERT_EQ(c2.Feed(in), static_cast<ssize_t>(in.size()));
  ASSERT_EQ(c2.Of(Event::kRefused).size(), 1u);
  EXPECT_EQ(c2.Of(Event::kRefused)[0].error, spdy::kErrFlowControl);
  EXPECT_EQ(c2.Flush(), Control(3, spdy::kRstStream, 0, Be32(1) + Be32(spdy::kFlowControlError)));
  EXPECT_TRUE(c2.Of(Event::kData).empty());
  // A WINDOW_UPDATE that would pass 31 bits resets the stream.
  Endpoint c3(Side::kClient, 3);
  ASSERT_EQ(c3.session->SubmitSynStream(0, 0, 0, {{"a", "b"}}), 1);
  c3.Flush();
  // 0x7FFFFFFF is the largest window there is, and the stream already has its initial one, so the
  // sum passes the limit. The increment itself is valid.
  const std::string big = Control(3, spdy::kWindowUpdate, 0, Be32(1) + Be32(0x7FFFFFFF));
  ASSERT_EQ(c3.Feed(big), static_cast<ssize_t>(big.size()));
  EXPECT_EQ(c3.Flush(), Control(3, spdy::kRstStream, 0, Be32(1) + Be32(spdy::kFlowControlError)));
}

TEST_P(SpdySession, KeepsToMaxConcurrentStreams) {
  // The peer's limit: the second SYN_STREAM waits for the first stream to close.
  Endpoint client(Side::kClient, v());
  Endpoint server(Side::kServer, v());
  ASSERT_EQ(server.session->SubmitSettings(0, {{spdy::kSettingsMaxConcurrentStreams, 0, 1}}), 0);
  Pump(client, server);
  ASSERT_EQ(client.session->SubmitSynStream(spdy::kFlagFin, 0, 0, {{"n", "1"}}), 1);
  // The id is given out at submit time, though the SYN_STREAM stays queued while stream 1 fills
  // the limit of 1.
  ASSERT_EQ(client.session->SubmitSynStream(spdy::kFlagFin, 0, 0, {{"n", "3"}}), 3);
  auto out = Frames(client.Flush());
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(server.Feed(client.wire), static_cast<ssize_t>(client.wire.size()));
  // The client has already sent FIN, so FIN on the reply closes stream 1 and frees its place.
  ASSERT_EQ(server.session->SubmitSynReply(spdy::kFlagFin, 1, {}), 0);
  const std::string reply = server.Flush();
  ASSERT_EQ(client.Feed(reply), static_cast<ssize_t>(reply.size()));
  out = Frames(client.Flush());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].payload.substr(0, 4), Be32(3)) << "stream 3 opens once stream 1 has closed";

  // This side's limit, once sent: a stream beyond it is refused.
  Endpoint c2(Side::kClient, v());
  Endpoint s2(Side::kServer, v());
  ASSERT_EQ(s2.session->SubmitSettings(0, {{spdy::kSettingsMaxConcurrentStreams, 0, 1}}), 0);
  // These bytes are not fed to c2, which therefore knows of no limit and sends both streams.
  // Flushing still matters, as the server holds the peer to the limit once it has been sent.
  s2.Flush();
  ASSERT_EQ(c2.session->SubmitSynStream(0, 0, 0, {{"n", "1"}}), 1);
  ASSERT_EQ(c2.session->SubmitSynStream(0, 0, 0, {{"n", "3"}}), 3);
  const std::string two = c2.Flush();
  ASSERT_EQ(s2.Feed(two), static_cast<ssize_t>(two.size()));
  ASSERT_EQ(s2.Of(Event::kRefused).size(), 1u);
  EXPECT_EQ(s2.Of(Event::kRefused)[0].stream, 3);
  EXPECT_EQ(s2.Of(Event::kRefused)[0].error, spdy::kErrRefusedStream);
  EXPECT_EQ(s2.Flush(), Rst(3, spdy::kRefusedStream));
}

TEST_P(SpdySession, RefusesSubmitsTheStreamStateForbids) {
  Endpoint client(Side::kClient, v());
  Endpoint server(Side::kServer, v());
  ASSERT_EQ(client.session->SubmitSynStream(0, 0, 0, {{"a", "b"}}), 1);
  Pump(client, server);
  spdy::Session* c = client.session.get();
  spdy::Session* s = server.session.get();
  // The rows share one pair of sessions and run in order, so a failed submit must leave no trace
  // for the rows and checks that follow.
  struct Case {
    const char* what;
    std::function<int()> submit;
    int error;
  };
  const Case cases[] = {
      {"data on an unknown stream", [&] { return c->SubmitData(0, 7, "x", 1); },
       spdy::kErrInvalidStreamId},
      {"headers on an unknown stream", [&] { return s->SubmitHeaders(0, 9, {}); },
       spdy::kErrInvalidStreamId},
      {"a reply from the client", [&] { return c->SubmitSynReply(0, 1, {}); },
       spdy::kErrInvalidStreamState},
      {"data before the server's reply", [&] { return s->SubmitData(0, 1, "x", 1); },
       spdy::kErrInvalidStreamState},
      {"a client stream with an associated id", [&] { return c->SubmitSynStream(0, 1, 0, {}); },
       spdy::kErrInvalidArgument},
      {"a server stream without one", [&] { return s->SubmitSynStream(0, 0, 0, {}); },
       spdy::kErrInvalidArgument},
      {"a push on an unknown stream", [&] { return s->SubmitSynStream(0, 5, 0, {}); },
       spdy::kErrInvalidStreamId},
      {"a priority beyond the version's",
       [&] { return c->SubmitSynStream(0, 0, spdy::LowestPriority(v()) + 1, {}); },
       spdy::kErrInvalidArgument},
      {"an empty header name",
       [&] {
         return c->SubmitSynStream(0, 0, 0, {{"", "x"}});
       },
       spdy::kErrInvalidArgument},
      {"RST_STREAM of stream 0", [&] { return c->SubmitRstStream(0, spdy::kCancel); },
       spdy::kErrInvalidArgument},
      {"RST_STREAM with status 0", [&] { return c->SubmitRstStream(1, 0); }, spdy::kErrInvalidArgument},
      {"a settings id of 25 bits",
       [&] {
         // 0x1000000 is 1 << 24. A settings id has 24 bits on the wire, beside 8 bits of flags, so
         // the largest is 0xFFFFFF.
         return c->SubmitSettings(0, {{0x1000000, 0, 1}});
       },
       spdy::kErrInvalidArgument},
      {"a window update of 0", [&] { return c->SubmitWindowUpdate(1, 0); }, spdy::kErrInvalidArgument},
  };
  for (const Case& k : cases) EXPECT_EQ(k.submit(), k.error) << k.what;
  // Nothing after FIN, and a reply only once.
  ASSERT_EQ(s->SubmitSynReply(0, 1, {}), 0);
  // Fails while the first reply is still queued: the stream's state changes on submit. The same
  // goes for the FIN below, which shuts out DATA and HEADERS before it has been written.
  EXPECT_EQ(s->SubmitSynReply(0, 1, {}), spdy::kErrInvalidStreamState);
  ASSERT_EQ(s->SubmitData(spdy::kFlagFin, 1, "x", 1), 0);
  EXPECT_EQ(s->SubmitData(0, 1, "y", 1), spdy::kErrStreamShutWr);
  EXPECT_EQ(s->SubmitHeaders(0, 1, {}), spdy::kErrStreamShutWr);
  // A pushed stream is the server's alone.
  Pump(client, server);
  // Id 2 shows that the two failed server SYN_STREAMs in the table used up no id. Stream 1 can
  // still carry a push after the server's FIN, because the client has not finished its half.
  ASSERT_EQ(s->SubmitSynStream(0, 1, 0, {{"p", "q"}}), 2);
  Pump(client, server);
  // The push is unidirectional, so the client knows the stream but may not write to it.
  EXPECT_EQ(c->SubmitData(0, 2, "x", 1), spdy::kErrInvalidStreamState);
  // Stream 1 has had the server's FIN: nothing more to let in.
  EXPECT_EQ(c->SubmitWindowUpdate(1, 10),
            v() == 2 ? spdy::kErrInvalidArgument : spdy::kErrInvalidStreamId);
}

TEST_P(SpdySession, SendCallbackMayTakeLessOrNothingOrFail) {
  Endpoint client(Side::kClient, v());
  ASSERT_EQ(client.session->SubmitSynStream(0, 0, 0, {{"a", "b"}}), 1);
  ASSERT_EQ(client.session->SubmitData(spdy::kFlagFin, 1, "0123456789", 10), 0);
  client.block = true;
  // A callback that takes nothing is no error: Send returns 0, keeps the frames, and WantWrite
  // stays true for a later try.
  EXPECT_EQ(client.session->Send(), 0);
  EXPECT_TRUE(client.wire.empty());
  EXPECT_TRUE(client.session->WantWrite());
  client.block = false;
  // The callback now takes at most 3 bytes a time, and one Send must keep calling it until all is
  // out, resuming in the middle of frames.
  client.send_limit = 3;
  EXPECT_EQ(client.session->Send(), 0);
  EXPECT_FALSE(client.session->WantWrite());
  // Every byte arrived, in order: a server decodes it all.
  Endpoint server(Side::kServer, v());
  ASSERT_EQ(server.Feed(client.wire), static_cast<ssize_t>(client.wire.size()));
  EXPECT_EQ(server.Body(1), "0123456789");

  Endpoint failing(Side::kClient, v());
  ASSERT_EQ(failing.session->SubmitPing(), 0);
  failing.fail_send = true;
  EXPECT_EQ(failing.session->Send(), spdy::kErrCallbackFailure);
  // The failure sticks: later calls to Send and Recv return the same error without trying again,
  // and the session wants no more input.
  EXPECT_EQ(failing.session->Send(), spdy::kErrCallbackFailure);
  EXPECT_EQ(failing.Feed(Control(v(), spdy::kPing, 0, Be32(2))), spdy::kErrCallbackFailure);
  EXPECT_FALSE(failing.session->WantRead());
}

TEST_P(SpdySession, ResetFromADataCallbackDropsTheRestOfTheFrame) {
  Endpoint client(Side::kClient, v());
  Endpoint server(Side::kServer, v());
  ASSERT_EQ(client.session->SubmitSynStream(0, 0, 0, {{"a", "b"}}), 1);
  ASSERT_EQ(client.session->SubmitData(spdy::kFlagFin, 1, "abcdefgh", 8), 0);
  const std::string bytes = client.Flush();
  // The first four body bytes arrive, the stream is reset, the rest follow.
  ASSERT_EQ(server.Feed(bytes.substr(0, bytes.size() - 4)), static_cast<ssize_t>(bytes.size() - 4));
  ASSERT_EQ(server.session->SubmitRstStream(1, spdy::kCancel), 0);
  // The tail is still counted as taken, since the session must step over it to find the next
  // frame, but it is not delivered and draws no second RST_STREAM.
  ASSERT_EQ(server.Feed(bytes.substr(bytes.size() - 4)), 4);
  EXPECT_EQ(server.Body(1), "abcd");
  EXPECT_EQ(server.Flush(), Rst(1, spdy::kCancel));
  ASSERT_EQ(server.Of(Event::kClose).size(), 1u);
  EXPECT_EQ(server.Of(Event::kClose)[0].status, spdy::kCancel);
}

// A push waits for its stream's reply; a reset of that stream lets it go.
TEST_P(SpdySession, APushWaitingForAResetStreamStillGoesOut) {
  Endpoint client(Side::kClient, v());
  Endpoint server(Side::kServer, v());
  ASSERT_EQ(client.session->SubmitSynStream(0, 0, 0, {{"a", "b"}}), 1);
  Pump(client, server);
  ASSERT_EQ(server.session->SubmitSynReply(0, 1, {}), 0);
  ASSERT_EQ(server.session->SubmitSynStream(spdy::kFlagFin, 1, 0, {{"p", "q"}}), 2);
  // Nothing has been flushed yet, so the reset also drops the queued reply the push was waiting
  // for. A push left waiting for that reply would stay in the queue for good.
  ASSERT_EQ(server.session->SubmitRstStream(1, spdy::kCancel), 0);
  const auto out = Frames(server.Flush());
  // RST_STREAM and the push, with no SYN_REPLY between them.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].type, spdy::kRstStream);
  EXPECT_EQ(out[1].type, spdy::kSynStream);
  EXPECT_FALSE(server.session->WantWrite());
}

TEST(SpdySessionCreate, RefusesOtherVersionsAndAMissingSendCallback) {
  int error = 0;
  spdy::SessionCallbacks cb;
  cb.send = [](spdy::Session*, const uint8_t*, size_t n, void*) -> ssize_t {
    return static_cast<ssize_t>(n);
  };
  EXPECT_EQ(spdy::Session::Create(Side::kClient, 4, cb, nullptr, &error), nullptr);
  EXPECT_EQ(error, spdy::kErrUnsupportedVersion);
  EXPECT_EQ(spdy::Session::Create(Side::kClient, 1, cb, nullptr, &error), nullptr);
  // The version is valid here, so the error can come only from the missing send callback.
  EXPECT_EQ(spdy::Session::Create(Side::kServer, 3, spdy::SessionCallbacks{}, nullptr, &error), nullptr);
  EXPECT_EQ(error, spdy::kErrInvalidArgument);
  int user = 0;
  auto s = spdy::Session::Create(Side::kServer, 2, cb, &user, &error);
  ASSERT_TRUE(s);
  // The variable still held kErrInvalidArgument from the call before, so success must write 0 to
  // it.
  EXPECT_EQ(error, 0);
  EXPECT_EQ(s->version(), 2);
  EXPECT_EQ(s->side(), Side::kServer);
  EXPECT_EQ(s->user_data(), &user);
  EXPECT_TRUE(s->WantRead());
  // A new session has nothing queued; it sends no SETTINGS of its own accord.
  EXPECT_FALSE(s->WantWrite());
}

TEST(SpdyErrors, EveryCodeHasItsText) {
  for (int e : {spdy::kErrInvalidArgument, spdy::kErrZlib, spdy::kErrUnsupportedVersion,
                spdy::kErrWouldBlock, spdy::kErrProtocol, spdy::kErrInvalidFrame,
                spdy::kErrStreamIdNotAvailable, spdy::kErrStreamShutWr, spdy::kErrInvalidStreamId,
                spdy::kErrInvalidStreamState, spdy::kErrSynStreamNotAllowed, spdy::kErrGoawayAlreadySent,
                spdy::kErrInvalidHeaderBlock, spdy::kErrFlowControl, spdy::kErrFrameTooLarge,
                spdy::kErrRefusedStream, spdy::kErrNoMem, spdy::kErrCallbackFailure}) {
    EXPECT_STRNE(spdy::ErrorText(e), "unknown error") << e;
    // Of these codes kErrWouldBlock is the one a session survives; a new code should be added to
    // the list above to have its text and this rule checked.
    EXPECT_EQ(spdy::IsFatal(e), e != spdy::kErrWouldBlock) << e;
  }
  // Pins the numbers themselves, so that renumbering the constants fails here.
  EXPECT_EQ(spdy::kErrInvalidStreamId, -513);
  EXPECT_EQ(spdy::kErrNoMem, -901);
  EXPECT_STREQ(spdy::ErrorText(-1), "unknown error");
}

INSTANTIATE_TEST_SUITE_P(Versions, SpdySession, ::testing::Values(spdy::kVersion2, spdy::kVersion3),
                         [](const ::testing::TestParamInfo<uint16_t>& i) {
                           // Gives test names ending in v2 and v3; googletest allows only letters,
                           // digits and underscores in this part.
                           return "v" + std::to_string(i.param);
                         });

}  // namespace
