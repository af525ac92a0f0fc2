// The control port: one JSON object a line in, one JSON object a line out
// ({"ok": true, ...} or {"ok": false, "error": text}). README.md lists the commands.
'use strict';

const net = require('net');

function handle(hub, msg) {
  switch (msg.cmd) {
    case 'status': return hub.status();
    case 'set': hub.switches.set(msg.switches || {}); return { switches: hub.switches.snapshot() };
    case 'reset': hub.switches.reset(); return { switches: hub.switches.snapshot() };
    case 'tick': {
      const n = msg.n === undefined ? 1 : msg.n;
      if (!Number.isInteger(n) || n < 0 || n > 100000) throw new Error('n must be a whole number up to 100000');
      hub.step(n);
      return { clock: hub.status().clock };
    }
    case 'tickMs': {
      if (!Number.isInteger(msg.ms) || msg.ms < 0) throw new Error('ms must be a whole number');
      hub.setTickMs(msg.ms);
      return { clock: hub.status().clock };
    }
    case 'close': return { closed: hub.closeAll(msg.transport) };
    case 'malformed': return { sent: hub.sendMalformed(msg.mode, msg) };
    case 'flood': return { started: hub.flood(msg) };
    case 'received': {
      const packets = hub.log.slice();
      if (msg.clear) hub.log.length = 0;
      return { packets };
    }
    case 'sent': {
      if (msg.id !== undefined && !Number.isInteger(msg.id)) throw new Error('id must be a whole number');
      const requests = hub.sentByRequest(msg.id);
      if (msg.clear) hub.sent.length = 0;
      return { requests };
    }
    case 'clear': {
      if (msg.id !== undefined && !Number.isInteger(msg.id)) throw new Error('id must be a whole number');
      return { sent: hub.sendClear(msg) };
    }
    case 'peek': return hub.peek(String(msg.request || ''));
    default: throw new Error(`unknown command ${msg.cmd}`);
  }
}

function startControl(hub, host, port) {
  const server = net.createServer((socket) => {
    let pending = '';
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => {
      pending += chunk;
      let nl;
      while ((nl = pending.indexOf('\n')) >= 0) {
        const line = pending.slice(0, nl).trim();
        pending = pending.slice(nl + 1);
        if (!line) continue;
        let reply;
        try {
          reply = { ok: true, ...handle(hub, JSON.parse(line)) };
        } catch (e) {
          reply = { ok: false, error: e.message };
        }
        socket.write(`${JSON.stringify(reply)}\n`);
      }
    });
    socket.on('error', () => {});
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { startControl, handle };
