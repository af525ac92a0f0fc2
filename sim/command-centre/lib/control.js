// The control port: one JSON object a line in, one JSON object a line out
// ({"ok": true, ...} or {"ok": false, "error": text}), answered in order.
// README.md lists the commands.
'use strict';

const net = require('net');

function take(list, clear) {
  const out = list.slice();
  if (clear) list.length = 0;
  return out;
}

function clientOf(centre, msg) {
  const c = centre.client(msg.client);
  if (!c) throw new Error('no process is connected');
  return c;
}

async function handle(centre, msg) {
  switch (msg.cmd) {
    case 'status':
      return { port: centre.port, silent: centre.silent, replyMode: centre.replyMode,
        clients: centre.clients.map((c) => c.summary()) };
    case 'set':
      if ('silent' in msg) centre.silent = !!msg.silent;
      if ('replyMode' in msg) {
        if (!['echo', 'fail', 'value', 'none'].includes(msg.replyMode)) throw new Error(`reply mode ${msg.replyMode}`);
        centre.replyMode = msg.replyMode;
      }
      if ('replyValue' in msg) centre.replyValue = msg.replyValue;
      return { silent: centre.silent, replyMode: centre.replyMode };
    case 'command':
      return { reply: await centre.command(clientOf(centre, msg), msg) };
    case 'askTree': return { sent: centre.askTree(clientOf(centre, msg)) };
    case 'raw': {
      if (!Number.isInteger(msg.type)) throw new Error('raw needs a packet type');
      return { sent: centre.send(clientOf(centre, msg), msg.type, Buffer.from(msg.payload || '', 'base64')) };
    }
    case 'drop': return { dropped: centre.drop() };
    case 'restart': return { port: await centre.restart(msg.ms === undefined ? 0 : msg.ms) };
    case 'received': return { packets: take(centre.received, msg.clear) };
    case 'requests': return { requests: take(centre.requests, msg.clear) };
    case 'replies': return { replies: take(centre.replies, msg.clear) };
    case 'handshakes': return { handshakes: take(centre.handshakes, msg.clear) };
    case 'clientInfo': return { clientInfo: take(centre.clientInfo, msg.clear) };
    default: throw new Error(`unknown command ${msg.cmd}`);
  }
}

// BigInts go out as decimal texts.
function stringify(value) {
  return JSON.stringify(value, (_, v) => (typeof v === 'bigint' ? v.toString() : v));
}

function startControl(centre, host, port) {
  const server = net.createServer((socket) => {
    let pending = '';
    let chain = Promise.resolve();
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => {
      pending += chunk;
      let nl;
      while ((nl = pending.indexOf('\n')) >= 0) {
        const line = pending.slice(0, nl).trim();
        pending = pending.slice(nl + 1);
        if (!line) continue;
        chain = chain.then(async () => {
          let reply;
          try {
            reply = { ok: true, ...(await handle(centre, JSON.parse(line))) };
          } catch (e) {
            reply = { ok: false, error: e.message };
          }
          if (!socket.destroyed) socket.write(`${stringify(reply)}\n`);
        });
      }
    });
    socket.on('error', () => {});
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { startControl, handle, stringify };
