#!/usr/bin/env node
// SPDY peers on npm spdy-transport over Node's own net and tls, for the
// SPDY client and server tests and benchmark.
//
//   spdy_peer.js server [--tls cert.pem key.pem [--alpn spdy/3,spdy/2|none]]
//     listens on 127.0.0.1 (over TLS with that certificate, offering those
//     ALPN names, both by default), prints "port N", then for each stream
//     "stream <method> <path> x-test=<value> alpn=<name>" and, at its end,
//     "body <json>". It answers status 200 with x-reply: transport and the
//     body "reply one, reply two" in two DATA frames; on /push it first
//     pushes "/pushed" (x-push: 1, body "pushed body").
//   spdy_peer.js client <port> <version> <path>
//     connects over TCP, sends a POST with x-test: transport and the body
//     "hello from transport" in three DATA frames, prints "response <status>
//     x-reply=<value>", "push <path> x-push=<value>" and "push body <json>"
//     for each push, "body <json>" at the end of the reply, then "done".
'use strict';

const fs = require('fs');
const net = require('net');
const path = require('path');
const tls = require('tls');
const transport = require(path.resolve(__dirname, '../../../../sim/node_modules/spdy-transport'));

function say(line) {
  process.stdout.write(line + '\n');
}

function serve(socket, alpn) {
  const conn = transport.connection.create(socket, { protocol: 'spdy', isServer: true });
  conn.on('error', (e) => say(`error ${e.message}`));
  conn.on('stream', (stream) => {
    say(`stream ${stream.method} ${stream.path} x-test=${stream.headers['x-test']} alpn=${alpn}`);
    let body = '';
    stream.on('data', (d) => { body += d; });
    stream.on('end', () => {
      say(`body ${JSON.stringify(body)}`);
      stream.respond(200, { 'x-reply': 'transport' });
      if (stream.path === '/push') {
        stream.pushPromise({ path: '/pushed', method: 'GET', status: 200, host: '127.0.0.1',
          headers: { 'x-push': '1' } }, (err, push) => { if (!err) push.end('pushed body'); });
      }
      stream.write('reply one, ');
      stream.end('reply two');
    });
  });
}

function server(args) {
  let srv;
  const tlsAt = args.indexOf('--tls');
  if (tlsAt >= 0) {
    const alpnAt = args.indexOf('--alpn');
    const alpn = alpnAt >= 0 ? args[alpnAt + 1] : 'spdy/3,spdy/2';
    const options = { cert: fs.readFileSync(args[tlsAt + 1]), key: fs.readFileSync(args[tlsAt + 2]) };
    if (alpn !== 'none') options.ALPNProtocols = alpn.split(',');
    srv = tls.createServer(options, (socket) => serve(socket, socket.alpnProtocol || 'none'));
    srv.on('tlsClientError', (e) => say(`tls error ${e.code || e.message}`));
  } else {
    srv = net.createServer((socket) => serve(socket, 'none'));
  }
  srv.listen(0, '127.0.0.1', () => say(`port ${srv.address().port}`));
}

function client(port, version, route) {
  const socket = net.connect(port, '127.0.0.1', () => {
    const conn = transport.connection.create(socket, { protocol: 'spdy', isServer: false });
    conn.on('error', (e) => say(`error ${e.message}`));
    conn.start(version);
    const req = conn.request({ method: 'POST', path: route, host: '127.0.0.1',
      headers: { 'x-test': 'transport' } }, () => {});
    req.on('response', (code, headers) => say(`response ${code} x-reply=${headers['x-reply']}`));
    let pushes = 0;
    let ended = false;
    const finish = () => { if (ended && pushes === 0) { say('done'); } };
    req.on('pushPromise', (push) => {
      ++pushes;
      say(`push ${push.path} x-push=${push.headers['x-push']}`);
      let body = '';
      push.on('data', (d) => { body += d; });
      push.on('end', () => { say(`push body ${JSON.stringify(body)}`); --pushes; finish(); });
      push.resume();
    });
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => { say(`body ${JSON.stringify(body)}`); ended = true; finish(); });
    req.write('hello ');
    req.write('from ');
    req.end('transport');
  });
  socket.on('error', (e) => say(`error ${e.message}`));
}

const args = process.argv.slice(2);
if (args[0] === 'server') server(args.slice(1));
else if (args[0] === 'client') client(Number(args[1]), Number(args[2]), args[3]);
else {
  process.stderr.write('usage: spdy_peer.js server [--tls cert key [--alpn names]] | client <port> <version> <path>\n');
  process.exit(2);
}
