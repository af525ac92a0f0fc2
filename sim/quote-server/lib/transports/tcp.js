// Plain TCP with the 13-byte framing: the head is written in front of every payload.
'use strict';

const net = require('net');
const wire = require('../wire');
const { pump, bursts } = require('../flood');

function startTcp(hub, host, port) {
  const server = net.createServer((socket) => {
    socket.setNoDelay(true);
    const framer = new wire.Framer();
    const link = {
      sendPacket: (type, payload) => socket.writable && socket.write(wire.packet(type, payload)),
      sendRaw: (bytes) => socket.writable && socket.write(bytes),
      flood: (mode, unit, count, wrote, done) => {
        if (!unit) return false;  // TCP has no pings
        pump(socket, bursts(unit, count), wrote, done);
        return true;
      },
      close: () => socket.destroy(),
    };
    const session = hub.open('tcp', link, `${socket.remoteAddress}:${socket.remotePort}`);
    socket.on('data', (chunk) => {
      let packets;
      try {
        packets = framer.push(chunk);
      } catch (e) {
        hub.stats.refused += 1;
        socket.destroy();
        return;
      }
      for (const p of packets) {
        const h = wire.parseHead(p);
        session.onPacket(h.type, p.subarray(wire.HEAD_SIZE), p);
      }
    });
    socket.on('error', () => {});
    socket.on('close', () => session.close());
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { startTcp };
