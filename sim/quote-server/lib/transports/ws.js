// Websocket on the resource path "/feedhub_plugin": every packet is one
// binary message, head included; the last word of an answer says whether its
// payload is zlib data (1) or plain (0).
'use strict';

const zlib = require('zlib');
const { WebSocketServer } = require('ws');
const wire = require('../wire');
const { pump, bursts } = require('../flood');

const PATH = '/feedhub_plugin';

function attach(hub, httpServer, name) {
  const wss = new WebSocketServer({ server: httpServer, path: PATH, perMessageDeflate: false,
    maxPayload: wire.MAX_PACKET });
  wss.on('connection', (ws, request) => {
    const link = {
      sendPacket: (type, payload, meta) => {
        if (ws.readyState !== ws.OPEN) return false;
        if (meta && meta.kind === 'answer' && hub.switches.zlib) {
          const z = zlib.deflateSync(payload);
          ws.send(Buffer.concat([wire.head(type, z.length, { lastWord: 1 }), z]), { binary: true });
        } else {
          ws.send(wire.packet(type, payload), { binary: true });
        }
        return true;
      },
      sendRaw: (bytes) => {
        if (ws.readyState !== ws.OPEN) return false;
        ws.send(bytes, { binary: true });
        return true;
      },
      // Whole frames straight onto the socket, between the library's own.
      flood: (mode, unit, count, wrote, done) => {
        if (ws.readyState !== ws.OPEN) return false;
        const socket = ws._socket;
        let frame;
        if (mode === 'ping') {
          // The pongs are never read.
          socket.pause();
          frame = Buffer.concat([Buffer.from([0x89, 125]), Buffer.alloc(125, 0x70)]);
        } else {
          const h = unit.length < 65536 ? Buffer.from([0x82, 126, unit.length >> 8, unit.length & 0xff])
            : Buffer.concat([Buffer.from([0x82, 127]), Buffer.alloc(4), Buffer.from([(unit.length >>> 24) & 0xff,
              (unit.length >>> 16) & 0xff, (unit.length >>> 8) & 0xff, unit.length & 0xff])]);
          frame = Buffer.concat([h, unit]);
        }
        pump(socket, bursts(frame, count), wrote, done);
        return true;
      },
      close: () => ws.terminate(),
    };
    const s = request.socket;
    const session = hub.open(name, link, `${s.remoteAddress}:${s.remotePort}`);
    ws.on('message', (data, isBinary) => {
      const m = Buffer.isBuffer(data) ? data : Buffer.concat(data);
      const h = wire.parseHead(m);
      if (!isBinary || !h) {
        hub.stats.refused += 1;
        return;
      }
      session.onPacket(h.type, m.subarray(wire.HEAD_SIZE), m);
    });
    ws.on('error', () => {});
    ws.on('close', () => session.close());
  });
  return wss;
}

function listen(server, host, port) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

// Plain websocket; wss when TLS credentials are given.
async function startWs(hub, host, port, tls) {
  const http = tls ? require('https') : require('http');
  const server = tls ? http.createServer({ key: tls.key, cert: tls.cert }) : http.createServer();
  server.on('request', (req, res) => {
    res.writeHead(404);
    res.end();
  });
  attach(hub, server, tls ? 'wss' : 'ws');
  return listen(server, host, port);
}

module.exports = { startWs, PATH };
