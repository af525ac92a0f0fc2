#!/usr/bin/env node
// Websocket peers on npm ws for the kernel's tests and benchmark.
//
//   ws_peer.js server [--tls cert.pem key.pem] [--max-tls TLSv1.1]
//     listens on 127.0.0.1 (over TLS with that certificate), prints "port N",
//     and serves each connection by its path:
//       /echo       sends every message back, of the same kind
//       /describe   answers every message with "<text|binary> <length> <sha1 hex>"
//       /headers    sends the request's headers (and the TLS server name) as JSON
//       /fragments  sends one binary message in three fragments, a ping between
//       /ping       pings with "are you there", sends "pong:<data>" for the pong
//       /close      sends a close frame
//     and prints "closed <path> <code>" when a connection ends (1005: the
//     close frame that came had no code; 1006: none came).
//   ws_peer.js client <port> <messages|idle>
//     messages: sends the messages of messageSet() to ws://127.0.0.1:<port>/client,
//       checks each echo, prints "echo <i> ok|bad" and "done", then waits for
//       the server to close and prints "closed <code>";
//     idle: prints "ping" for every ping that comes (ws answers it).
//   ws_peer.js bench-server
//     the server above, and a TCP server that sends every byte back; prints
//     "port N" and then "tcp M".
//   ws_peer.js bench-client <port>
//     prints "ready" once connected, then reads "<size> <count>" lines and
//     runs that many round trips of one binary message through
//     ws://127.0.0.1:<port>/echo, one at a time, printing "elapsed <seconds>".
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const readline = require('readline');
const WebSocket = require(path.resolve(__dirname, '../../../../sim/node_modules/ws'));

const MAX_PAYLOAD = 256 * 1024 * 1024;

function say(line) {
  process.stdout.write(line + '\n');
}

function pattern(size, seed) {
  const b = Buffer.alloc(size);
  for (let i = 0; i < size; ++i) b[i] = (i * 7 + seed) & 0xff;
  return b;
}

// What the client scenario sends, each with the echo it wants; the C++
// side builds the same set.
function messageSet() {
  const set = [0, 125, 126, 65535, 65536, 70000].map((n) => {
    const data = pattern(n, n);
    return { send: (ws) => ws.send(data, { binary: true }), want: data };
  });
  const text = Buffer.from('h\u00e9llo w\u00f6rld', 'utf8');
  set.push({ send: (ws) => ws.send(text, { binary: false }), want: text });
  set.push({
    send: (ws) => {
      ws.send(Buffer.from('frag-one-'), { binary: true, fin: false });
      ws.send(Buffer.from('frag-two-'), { fin: false });
      ws.send(Buffer.from('frag-three'), { fin: true });
    },
    want: Buffer.from('frag-one-frag-two-frag-three'),
  });
  return set;
}

function serve(ws, req) {
  const route = req.url;
  switch (route) {
    case '/echo':
      ws.on('message', (data, isBinary) => ws.send(data, { binary: isBinary }));
      break;
    case '/describe':
      ws.on('message', (data, isBinary) => {
        const digest = crypto.createHash('sha1').update(data).digest('hex');
        ws.send(`${isBinary ? 'binary' : 'text'} ${data.length} ${digest}`);
      });
      break;
    case '/headers':
      ws.send(JSON.stringify({
        host: req.headers.host, origin: req.headers.origin,
        protocol: req.headers['sec-websocket-protocol'], upgrade: req.headers.upgrade,
        connection: req.headers.connection, version: req.headers['sec-websocket-version'],
        key: req.headers['sec-websocket-key'], servername: req.socket.servername || null,
      }));
      break;
    case '/fragments':
      ws.send(pattern(100, 1), { binary: true, fin: false });
      ws.ping('between');
      ws.send(pattern(70000, 2), { fin: false });
      ws.send(pattern(5, 3), { fin: true });
      break;
    case '/ping':
      ws.on('pong', (data) => ws.send('pong:' + data.toString()));
      ws.ping('are you there');
      break;
    case '/close':
      ws.close();
      break;
    default:
      ws.close(4000, 'unknown route');
  }
  ws.on('error', () => {});
  ws.on('close', (code) => say(`closed ${route} ${code}`));
}

function server(args) {
  let httpServer = null;
  const tls = args.indexOf('--tls');
  if (tls >= 0) {
    const options = { cert: fs.readFileSync(args[tls + 1]), key: fs.readFileSync(args[tls + 2]) };
    const max = args.indexOf('--max-tls');
    if (max >= 0) {
      options.minVersion = 'TLSv1';
      options.maxVersion = args[max + 1];
      options.ciphers = 'DEFAULT@SECLEVEL=0';
    }
    httpServer = require('https').createServer(options);
    httpServer.on('tlsClientError', () => {});
  } else {
    httpServer = require('http').createServer();
  }
  const wss = new WebSocket.WebSocketServer({ server: httpServer, perMessageDeflate: false,
    maxPayload: MAX_PAYLOAD });
  wss.on('connection', serve);
  httpServer.listen(0, '127.0.0.1', () => say(`port ${httpServer.address().port}`));
}

function client(port, scenario) {
  const ws = new WebSocket(`ws://127.0.0.1:${port}/client`, { origin: 'http://127.0.0.1',
    perMessageDeflate: false, maxPayload: MAX_PAYLOAD });
  ws.on('error', (e) => say(`error ${e.message}`));
  ws.on('close', (code) => {
    say(`closed ${code}`);
    process.exit(0);
  });
  if (scenario === 'idle') {
    ws.on('ping', () => say('ping'));
    return;
  }
  const set = messageSet();
  let next = 0;
  ws.on('message', (data) => {
    say(`echo ${next} ${Buffer.compare(Buffer.from(data), set[next].want) === 0 ? 'ok' : 'bad'}`);
    if (++next < set.length) {
      set[next].send(ws);
    } else {
      say('done');  // and waits for our server to close
    }
  });
  ws.on('open', () => set[0].send(ws));
}

function benchClient(port) {
  const ws = new WebSocket(`ws://127.0.0.1:${port}/echo`, { perMessageDeflate: false, maxPayload: MAX_PAYLOAD });
  const jobs = [];
  let running = null;
  function start() {
    if (running || jobs.length === 0) return;
    const [size, count] = jobs.shift();
    const payload = pattern(size, 0);
    running = { left: count, t0: process.hrtime.bigint() };
    ws.send(payload);
    running.payload = payload;
  }
  ws.on('message', () => {
    if (--running.left > 0) {
      ws.send(running.payload);
      return;
    }
    say(`elapsed ${Number(process.hrtime.bigint() - running.t0) / 1e9}`);
    running = null;
    start();
  });
  ws.on('open', () => {
    say('ready');
    readline.createInterface({ input: process.stdin }).on('line', (line) => {
      const [size, count] = line.trim().split(/\s+/).map(Number);
      if (count > 0) jobs.push([size, count]);
      start();
    }).on('close', () => process.exit(0));
  });
  ws.on('error', (e) => say(`error ${e.message}`));
}

function benchServer() {
  server([]);
  const tcp = require('net').createServer((socket) => {
    socket.setNoDelay(true);
    socket.pipe(socket);
    socket.on('error', () => {});
  });
  tcp.listen(0, '127.0.0.1', () => setTimeout(() => say(`tcp ${tcp.address().port}`), 50));
}

const [mode, ...args] = process.argv.slice(2);
if (mode === 'server') server(args);
else if (mode === 'bench-server') benchServer();
else if (mode === 'client') client(Number(args[0]), args[1]);
else if (mode === 'bench-client') benchClient(Number(args[0]));
else {
  process.stderr.write('usage: ws_peer.js server|client|bench-client ...\n');
  process.exit(2);
}
