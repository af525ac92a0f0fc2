// The bounds on what a peer can make the network layer hold, beside the
// packet caps (kDMMaxPacketLength, kWsLongestMessage, the SPDY stream cap).
// Real answers stay far below them: the largest of the quote-server
// simulator, a minute K-line of 20 trading days, is 154 KB for one security
// and 7.7 MB for fifty; its largest level-2 answer is 62 KB.
// docs/formats/packet-head.md lists them for peers.
#pragma once

#include <cstddef>

namespace qor_base {

// Received packets or messages of one connection queued for the delivery
// thread and not yet handed to the user: above this the connection is not
// read (the kernel's TCP window then holds the peer back) until what is
// queued falls to kResumeInput.
constexpr size_t kMostUndeliveredInput = 16u << 20;
constexpr size_t kResumeInput = kMostUndeliveredInput / 2;

// Output of one connection not yet written: a connection that already
// holds more when more is appended (a peer that reads nothing, or answers
// to its pings it never takes) is closed, reported as closed, with one line.
constexpr size_t kMostUnsentOutput = 16u << 20;

// Headers and data of the received SPDY streams of one session that have
// not ended yet, all streams together (each also within its own cap), and
// how many such streams the peer may have opened: a stream that would take
// the session beyond either is reset.
constexpr size_t kMostIncompleteStreamData = 64u << 20;
constexpr size_t kMostIncompletePeerStreams = 4096;

// Streams a SPDY session reset for going beyond those bounds, whose late
// frames it drops without a report: the newest this many are remembered,
// and frames on an older one are reported as on any unknown stream.
constexpr size_t kMostRememberedResets = 1024;

}  // namespace qor_base
