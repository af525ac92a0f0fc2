#!/usr/bin/env node
// A peer that resets its connection (SO_LINGER 0) while this side still has
// output queued, for the kernel's tests of writes after a reset.
//
//   reset_peer.js <raw|ws> [--tls cert.pem key.pem] [--alpn NAME]
//     listens on 127.0.0.1 (over TLS with that certificate, offering the
//     ALPN name), prints "port N", and for each connection prints
//     "accepted"; it reads nothing after the websocket handshake (raw: nothing
//     at all). ws answers the handshake, then sends 20,000 pings whose pongs
//     it never reads. A line "reset" on standard input resets
//     every connection and prints "reset N".
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const net = require('net');
const readline = require('readline');
const tls = require('tls');

const args = process.argv.slice(2);
const mode = args[0];
let server;
const sockets = new Set();

function say(line) {
  process.stdout.write(line + '\n');
}

function pings(socket) {
  socket.write(Buffer.concat(Array(20000).fill(Buffer.from([0x89, 0]))));
}

function serve(socket) {
  sockets.add(socket);
  socket.on('error', () => {});
  socket.on('close', () => sockets.delete(socket));
  say('accepted');
  if (mode === 'raw') {
    socket.pause();
    return;
  }
  let head = Buffer.alloc(0);
  const onData = (chunk) => {
    head = Buffer.concat([head, chunk]);
    const end = head.indexOf('\r\n\r\n');
    if (end < 0) return;
    socket.removeListener('data', onData);
    socket.pause();
    const key = /sec-websocket-key:\s*(\S+)/i.exec(head.slice(0, end).toString('latin1'));
    const accept = crypto.createHash('sha1')
      .update((key ? key[1] : '') + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest('base64');
    socket.write('HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
                 'Sec-WebSocket-Accept: ' + accept + '\r\n\r\n');
    pings(socket);
  };
  socket.on('data', onData);
}

const tlsAt = args.indexOf('--tls');
const alpnAt = args.indexOf('--alpn');
if (tlsAt >= 0) {
  const options = { cert: fs.readFileSync(args[tlsAt + 1]), key: fs.readFileSync(args[tlsAt + 2]) };
  if (alpnAt >= 0) options.ALPNProtocols = [args[alpnAt + 1]];
  server = tls.createServer(options, serve);
} else {
  server = net.createServer(serve);
}
server.listen(0, '127.0.0.1', () => say('port ' + server.address().port));

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  if (line.trim() !== 'reset') return;
  let n = 0;
  for (const socket of sockets) {
    // The TLS socket wraps the TCP one; its reset is the TCP one's.
    const tcp = socket._parent || socket;
    if (tcp.resetAndDestroy) tcp.resetAndDestroy();
    else tcp.destroy();
    ++n;
  }
  say('reset ' + n);
});
process.stdin.on('end', () => process.exit(0));
