/*
 * Splits a connection's buffered input into whole packets, checks their heads and writes heads for
 * packets to be sent. A head holds a version byte, a little-endian length that counts the head
 * itself, a type and a zero word. CutPackets relies on the length alone; version and full head
 * size are left to CheckHead, which shares the connection's version through an atomic.
 */
#include "base/net/packet_head_internal.h"

#include <event2/buffer.h>

#include <cerrno>
#include <new>

#include "base/log/qor_log.h"
#include "base/net/dm_socket.h"
#include "platform/bytes/little_endian.h"

namespace qor_base {

// True means more input is awaited, false that the stream can't be cut any further. With a length
// of 100 and 60 bytes buffered, nothing is drained and the next call reads the same head again;
// with 250 buffered, one packet is delivered and the loop goes on with 150.
bool CutPackets(evbuffer* input, uint32_t sock, QorLog* log,
                const std::function<void(PacketBlock, uint32_t)>& deliver) {
  for (;;) {
    size_t buffered = evbuffer_get_length(input);
    if (buffered < kBaseHeadLength) return true;
    unsigned char head[kBaseHeadLength];
    if (evbuffer_copyout(input, head, kBaseHeadLength) != static_cast<ev_ssize_t>(kBaseHeadLength)) {
      log->OutputA(LogFormat(QorLog::kError),
                   "sock %u read error. want %u, but only %d from evbuffer %zu.", sock, kBaseHeadLength,
                   -1, buffered);
      return false;
    }
    uint32_t total = qor_platform::LoadLE32(head + 1);
    // Checked before the length is used: a length of 0 would drain nothing and loop forever.
    if (total < kBaseHeadLength || total > kDMMaxPacketLength) {
      log->OutputA(LogFormat(QorLog::kError), "sock %u read error. DM_HEAD_BASE.len %u is invalid.", sock,
                   total);
      return false;
    }
    if (buffered < total) return true;
    PacketBlock block = NewPacketBlock(total);
    if (!block) {
      log->OutputA(LogFormat(QorLog::kError), "on_read() catched one exception. error no: %u.",
                   static_cast<unsigned>(ENOMEM));
      return false;
    }
    ev_ssize_t got = evbuffer_copyout(input, block.get(), total);
    if (got != static_cast<ev_ssize_t>(total)) {
      log->OutputA(LogFormat(QorLog::kError),
                   "sock %u read error. want %u, but only %zd from evbuffer %zu.", sock, total, got,
                   buffered);
      return false;
    }
    // Drained before delivery, so the callback owns the only copy and the next round starts at the
    // following head.
    if (evbuffer_drain(input, total) != 0) {
      log->OutputA(LogFormat(QorLog::kError),
                   "sock %u read error. fail to remove %u data from evbuffer %zu", sock, total, buffered);
      return false;
    }
    deliver(std::move(block), total);
  }
}

bool CheckHead(std::atomic<uint8_t>& version, const char* packet, uint32_t length, uint32_t sock,
               QorLog* log, PacketBody* body) {
  uint8_t first = static_cast<uint8_t>(packet[0]);
  uint8_t own = version.load();
  if (own == 0) {
    // The first packet of an adopted connection sets its version; later
    // ones only read it, which costs no locked instruction per packet.
    uint8_t expected = 0;
    version.compare_exchange_strong(expected, first);
    // Read again because another caller may have set the version first; its value then counts.
    own = version.load();
  }
  if (first != own) {
    log->OutputA(LogFormat(QorLog::kError),
                 "sock %u read error. unmatched packet's head version %d, should be %d", sock, first,
                 own);
    return false;
  }
  if (own != kDMHeadVersion) {
    log->OutputA(LogFormat(QorLog::kError), "sock %u read error. unknown packet's head version %d", sock,
                 own);
    return false;
  }
  uint32_t total = qor_platform::LoadLE32(packet + 1);
  // CutPackets lets through packets as short as kBaseHeadLength, so this must come before the type
  // at offset 5 is read. It also keeps the subtraction below from wrapping.
  if (total < kDMPacketHeadLength || total != length) {
    log->OutputA(LogFormat(QorLog::kError), "sock %u read error. DM_HEAD_V1.len %u is invalid.", sock,
                 total);
    return false;
  }
  body->type = static_cast<int32_t>(qor_platform::LoadLE32(packet + 5));
  // Points into the caller's packet, so the body is valid only as long as that block; its length
  // may be 0.
  body->payload = packet + kDMPacketHeadLength;
  body->length = total - kDMPacketHeadLength;
  return true;
}

// `head` needs room for kDMPacketHeadLength bytes. The sum with the payload length must stay
// within kDMMaxPacketLength, or CutPackets refuses the packet on receipt.
void WriteHead(unsigned char* head, uint32_t payload_length, int32_t type) {
  qor_platform::ByteWriter out(head, kDMPacketHeadLength);
  out.U8(kDMHeadVersion);
  out.U32(payload_length + kDMPacketHeadLength);
  out.U32(static_cast<uint32_t>(type));
  out.U32(0);
}

}  // namespace qor_base
