// The quote-server wire protocol: the 13-byte packet head and the payloads of
// the six packet types, all little-endian.
//
//   head: version (1 byte), total length = payload + 13 (u32), type (u32), last word (u32)
//   0 login        client name (260 bytes, NUL-terminated) + request-id word (u32)
//   1 request      request id (i32) + N (i32) + N bytes of request text
//   2 cancel       request id (i32)
//   3 login reply  result (i32) + request-id word (u32)
//   4 response     request id, count, kind (i32), flags (u32), L (i32) + L bytes of table
//   5 exception    as 4
'use strict';

const HEAD_SIZE = 13;
const TYPE = { LOGIN: 0, REQUEST: 1, CANCEL: 2, LOGIN_REPLY: 3, RESPONSE: 4, EXCEPTION: 5 };
const LOGIN_NAME_SIZE = 260;
const LOGIN_SIZE = 264;
// The framing refuses a packet longer than this; the protocol itself has no bound.
const MAX_PACKET = 64 << 20;

function head(type, payloadLength, { version = 1, lastWord = 0, totalLength } = {}) {
  const h = Buffer.alloc(HEAD_SIZE);
  h.writeUInt8(version, 0);
  h.writeUInt32LE(totalLength === undefined ? payloadLength + HEAD_SIZE : totalLength >>> 0, 1);
  h.writeUInt32LE(type >>> 0, 5);
  h.writeUInt32LE(lastWord >>> 0, 9);
  return h;
}

function packet(type, payload, options) {
  return Buffer.concat([head(type, payload.length, options), payload]);
}

function parseHead(bytes) {
  if (bytes.length < HEAD_SIZE) return null;
  return {
    version: bytes.readUInt8(0),
    totalLength: bytes.readUInt32LE(1),
    type: bytes.readUInt32LE(5),
    lastWord: bytes.readUInt32LE(9),
  };
}

function loginReply(result, word) {
  const b = Buffer.alloc(8);
  b.writeInt32LE(result | 0, 0);
  b.writeUInt32LE(word >>> 0, 4);
  return b;
}

// The answer record of a response or an exception, with its table buffer.
function answer({ id, count, kind, flags, table }) {
  const body = table || Buffer.alloc(0);
  const b = Buffer.alloc(20);
  b.writeInt32LE(id | 0, 0);
  b.writeInt32LE(count | 0, 4);
  b.writeInt32LE(kind | 0, 8);
  b.writeUInt32LE(flags >>> 0, 12);
  b.writeInt32LE(body.length, 16);
  return Buffer.concat([b, body]);
}

// A received payload by type; {error} when its length does not fit the type.
function parsePayload(type, p) {
  switch (type) {
    case TYPE.LOGIN: {
      if (p.length !== LOGIN_SIZE) return { error: `login of ${p.length} bytes` };
      const nameBytes = p.subarray(0, LOGIN_NAME_SIZE);
      const end = nameBytes.indexOf(0);
      return {
        clientName: nameBytes.subarray(0, end < 0 ? LOGIN_NAME_SIZE : end),
        word: p.readUInt32LE(LOGIN_NAME_SIZE),
      };
    }
    case TYPE.REQUEST: {
      if (p.length < 8) return { error: `request of ${p.length} bytes` };
      const id = p.readInt32LE(0);
      const n = p.readInt32LE(4);
      if (n !== p.length - 8) return { id, error: `request text of ${n} bytes in ${p.length - 8}` };
      return { id, text: p.subarray(8) };
    }
    case TYPE.CANCEL:
      if (p.length !== 4) return { error: `cancel of ${p.length} bytes` };
      return { id: p.readInt32LE(0) };
    default:
      return { error: `packet type ${type} from a client` };
  }
}

// Cuts a TCP byte stream into packets. push() returns the whole packets that
// arrived; a head that cannot be right throws.
class Framer {
  constructor(maxPacket = MAX_PACKET) {
    this.buffer = Buffer.alloc(0);
    this.maxPacket = maxPacket;
  }

  push(chunk) {
    this.buffer = this.buffer.length ? Buffer.concat([this.buffer, chunk]) : chunk;
    const packets = [];
    while (this.buffer.length >= 9) {
      const total = this.buffer.readUInt32LE(1);
      if (total < HEAD_SIZE) throw new Error(`packet total length ${total}`);
      if (total > this.maxPacket) throw new Error(`packet total length ${total} over ${this.maxPacket}`);
      if (this.buffer.length < total) break;
      packets.push(this.buffer.subarray(0, total));
      this.buffer = this.buffer.subarray(total);
    }
    return packets;
  }
}

module.exports = {
  HEAD_SIZE, TYPE, LOGIN_NAME_SIZE, LOGIN_SIZE, MAX_PACKET,
  head, packet, parseHead, loginReply, answer, parsePayload, Framer,
};
