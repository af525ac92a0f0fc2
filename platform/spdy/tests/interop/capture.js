// Captures the interoperability fixtures with npm spdy-transport, once; the
// test (interop_test.cpp) reads them and needs neither Node nor npm:
//
//   node capture.js <folder holding node_modules/spdy-transport> <spdy_interop_writer>
//
// For versions 2 and 3 it writes, beside this script:
//   transport_client_vN.bin  what spdy-transport's client writes for the request
//                            of interop_scenario.h;
//   transport_server_vN.bin  what spdy-transport's server writes, fed that
//                            request: its reply and a push;
//   ours_client_vN.bin,      what our sessions write for the same exchange
//   ours_server_vN.bin       (the writer program makes them);
//   transport_saw_vN.txt     what spdy-transport's server and client made of
//                            our bytes, one event a line.
'use strict';
const fs = require('fs');
const path = require('path');
const { Duplex } = require('stream');
const { execFileSync } = require('child_process');

const transport = require(path.join(path.resolve(process.argv[2]), 'node_modules', 'spdy-transport'));
const writer = process.argv[3];
const here = __dirname;

// One end of a connection: what is written to it is recorded; `feed` pushes
// bytes in as if they came from the peer.
function end(record) {
  const d = new Duplex({
    read() {},
    write(chunk, enc, cb) {
      record.push(Buffer.from(chunk));
      cb();
    },
  });
  return d;
}

function settle() {
  return new Promise((resolve) => setTimeout(resolve, 300));
}

const requestParts = ['hello ', 'from ', 'qor'];

function startRequest(conn) {
  const req = conn.request({
    method: 'POST',
    path: '/sock',
    host: '127.0.0.1',
    headers: { 'x-test': 'qor' },
  }, () => {});
  return req;
}

// What a spdy-transport client sees of a reply and its pushes.
function watchReply(req, lines) {
  req.on('response', (code, headers) => lines.push(`client response ${code} x-reply=${headers['x-reply']}`));
  req.on('pushPromise', (push) => {
    lines.push(`client push ${push.path} x-push=${push.headers['x-push']}`);
    let body = '';
    push.on('data', (d) => { body += d; });
    push.on('end', () => lines.push(`client push body ${JSON.stringify(body)}`));
  });
  let body = '';
  req.on('data', (d) => { body += d; });
  req.on('end', () => lines.push(`client body ${JSON.stringify(body)}`));
}

async function captureTransport(version) {
  // The client alone: its request, independent of any answer.
  const fromClient = [];
  const clientEnd = end(fromClient);
  const client = transport.connection.create(clientEnd, { protocol: 'spdy', isServer: false });
  client.start(version);
  const req = startRequest(client);
  req.write(requestParts[0]);
  req.write(requestParts[1]);
  req.end(requestParts[2]);
  await settle();
  const request = Buffer.concat(fromClient);

  // The server fed that request: its reply and a push.
  const fromServer = [];
  const serverEnd = end(fromServer);
  const server = transport.connection.create(serverEnd, { protocol: 'spdy', isServer: true });
  server.on('stream', (stream) => {
    stream.on('data', () => {});
    stream.on('end', () => {
      stream.respond(200, { 'x-reply': 'transport' });
      stream.pushPromise({ path: '/pushed', method: 'GET', status: 200, host: '127.0.0.1',
        headers: { 'x-push': '1' } }, (err, push) => { if (!err) push.end('pushed body'); });
      stream.write('reply one, ');
      stream.end('reply two');
    });
  });
  serverEnd.push(request);
  await settle();
  fs.writeFileSync(path.join(here, `transport_client_v${version}.bin`), request);
  fs.writeFileSync(path.join(here, `transport_server_v${version}.bin`), Buffer.concat(fromServer));
}

async function feedOurs(version) {
  const lines = [];
  // Our client's request into spdy-transport's server.
  const serverEnd = end([]);
  const server = transport.connection.create(serverEnd, { protocol: 'spdy', isServer: true });
  server.on('stream', (stream) => {
    lines.push(`server stream ${stream.id} ${stream.method} ${stream.path} x-test=${stream.headers['x-test']}`);
    let body = '';
    stream.on('data', (d) => { body += d; });
    stream.on('end', () => lines.push(`server body ${JSON.stringify(body)}`));
  });
  server.on('error', (e) => lines.push(`server error ${e.message}`));
  serverEnd.push(fs.readFileSync(path.join(here, `ours_client_v${version}.bin`)));
  await settle();

  // Our server's reply into a spdy-transport client that made the same request.
  const clientEnd = end([]);
  const client = transport.connection.create(clientEnd, { protocol: 'spdy', isServer: false });
  client.on('error', (e) => lines.push(`client error ${e.message}`));
  client.start(version);
  const req = startRequest(client);
  req.write(requestParts[0]);
  req.write(requestParts[1]);
  req.end(requestParts[2]);
  watchReply(req, lines);
  clientEnd.push(fs.readFileSync(path.join(here, `ours_server_v${version}.bin`)));
  await settle();
  fs.writeFileSync(path.join(here, `transport_saw_v${version}.txt`), lines.join('\n') + '\n');
}

(async () => {
  for (const v of [2, 3]) await captureTransport(v);
  execFileSync(writer, [here], { stdio: 'inherit' });
  for (const v of [2, 3]) await feedOurs(v);
  process.exit(0);
})();
