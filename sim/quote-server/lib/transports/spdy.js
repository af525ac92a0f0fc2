// SPDY over TLS (ALPN "spdy/2", also "spdy/3" and "spdy/3.1"): every packet of
// the client is the data of one stream. The login is answered on its own
// stream (reply and data, then the end); a request's stream gets a reply
// without data, each answer as a stream pushed on it, and its end after the
// last answer; a cancel's stream gets an empty reply.
'use strict';

const tls = require('tls');
const transport = require('spdy-transport');
const wire = require('../wire');
const { pump, bursts } = require('../flood');

const VERSIONS = { 'spdy/2': 2, 'spdy/3': 3, 'spdy/3.1': 3.1 };
const MAX_WINDOW = 0x7FFFFFFF;

function startSpdy(hub, host, port, credentials) {
  const server = tls.createServer({
    key: credentials.key, cert: credentials.cert, ALPNProtocols: ['spdy/2', 'spdy/3', 'spdy/3.1'],
  }, (socket) => {
    const version = VERSIONS[socket.alpnProtocol] || 2;
    const conn = transport.connection.create(socket, { protocol: 'spdy', isServer: true });
    conn.start(version);
    // SPDY/2 has no flow control, so no WINDOW_UPDATE ever comes; but
    // spdy-transport holds every stream's data to a 64 KB send window all
    // the same, and a larger answer would stall there for good. Each stream
    // of such a connection starts with the largest window instead.
    if (version === 2) conn._spdyState.streamWindow.send.setMax(MAX_WINDOW);
    conn.on('error', () => {});
    socket.on('error', () => {});
    // Request id -> its stream, while answers may still come for it.
    const streams = new Map();
    let loginStream = null;
    const push = (stream, bytes) => {
      try {
        stream.pushPromise({ path: '/sock', method: 'POST', status: 200, host: '127.0.0.1', headers: {} },
          (err, p) => { if (!err) p.end(bytes); });
        return true;
      } catch (e) {
        return false;
      }
    };
    const link = {
      sendPacket: (type, payload, meta) => {
        const bytes = wire.packet(type, payload, { version: 0 });
        if (meta.kind === 'login-reply') {
          if (!loginStream) return false;
          loginStream.end(bytes);
          loginStream = null;
          return true;
        }
        const stream = streams.get(meta.id);
        if (!stream) return false;
        const ok = push(stream, bytes);
        if (meta.last) {
          streams.delete(meta.id);
          stream.end();
        }
        return ok;
      },
      sendRaw: (bytes, meta) => {
        const stream = streams.get(meta.id) || [...streams.values()].pop();
        if (stream) return push(stream, bytes);
        if (loginStream) {
          loginStream.end(bytes);
          loginStream = null;
          return true;
        }
        return false;
      },
      // Pings straight onto the socket, as whole SPDY/2 PING frames of even
      // (server) ids; answers are pushed streams, a few at a time.
      flood: (mode, unit, count, wrote, done) => {
        if (mode === 'ping') {
          // The answers to the pings are never read.
          socket.pause();
          const frame = Buffer.alloc(12);
          frame.writeUInt16BE(0x8002, 0);
          frame.writeUInt16BE(6, 2);
          frame.writeUInt32BE(4, 4);
          frame.writeUInt32BE(2, 8);
          pump(socket, bursts(frame, count), wrote, done);
          return true;
        }
        const stream = [...streams.values()].pop();
        if (!stream) return false;
        let left = count;
        const more = () => {
          for (let n = 0; n < 16 && left > 0; ++n, --left) {
            push(stream, unit);
            wrote(unit.length);
          }
          if (left <= 0) {
            done();
          } else if (!socket.destroyed) {
            if (socket.writableNeedDrain) socket.once('drain', more);
            else setImmediate(more);
          }
        };
        more();
        return true;
      },
      close: () => socket.destroy(),
    };
    const session = hub.open('spdy', link, `${socket.remoteAddress}:${socket.remotePort}`);
    conn.on('stream', (stream) => {
      const chunks = [];
      stream.on('data', (d) => chunks.push(d));
      stream.on('error', () => {});
      stream.on('end', () => {
        const data = Buffer.concat(chunks);
        const h = wire.parseHead(data);
        if (!h) {
          hub.stats.refused += 1;
          stream.respond(200, {});
          stream.end();
          return;
        }
        const payload = data.subarray(wire.HEAD_SIZE);
        if (h.type === wire.TYPE.LOGIN) {
          stream.respond(200, {});
          if (loginStream) loginStream.end();
          loginStream = stream;
        } else if (h.type === wire.TYPE.REQUEST && payload.length >= 4) {
          stream.respond(200, {});
          const id = payload.readInt32LE(0);
          const old = streams.get(id);
          if (old) old.end();
          streams.set(id, stream);
        } else {
          stream.respond(200, {});
          stream.end();
          if (h.type === wire.TYPE.CANCEL && payload.length === 4 && !hub.switches.ignoreCancel) {
            const id = payload.readInt32LE(0);
            const s = streams.get(id);
            if (s) {
              streams.delete(id);
              s.end();
            }
          }
        }
        session.onPacket(h.type, payload, data);
      });
    });
    socket.on('close', () => session.close());
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { startSpdy };
