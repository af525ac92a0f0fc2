#!/usr/bin/env node
// The quote-server simulator: the server side of the wire protocol over TCP,
// websocket and SPDY, with generated market data. It prints one JSON line
// with its ports when it is ready. README.md describes the options.
'use strict';

const { parseOptions, usage } = require('./lib/options');
const { Hub } = require('./lib/hub');
const { startTcp } = require('./lib/transports/tcp');
const { startWs } = require('./lib/transports/ws');
const { startSpdy } = require('./lib/transports/spdy');
const { startControl } = require('./lib/control');
const { makeCredentials } = require('./lib/tls');

async function main() {
  let o;
  try {
    o = parseOptions(process.argv.slice(2));
  } catch (e) {
    process.stderr.write(`quote-server: ${e.message}\n${usage()}`);
    process.exit(2);
  }
  if (o.help) {
    process.stdout.write(usage());
    return;
  }
  const hub = new Hub({ startMinute: o.startMinute, tickMs: o.tickMs, switches: o.switches });
  const servers = [];
  const ports = {};
  const listen = async (name, start) => {
    const server = await start();
    servers.push(server);
    ports[name] = server.address().port;
  };
  await listen('tcp', () => startTcp(hub, o.host, o.tcpPort));
  await listen('ws', () => startWs(hub, o.host, o.wsPort, null));
  if (o.tlsDir) {
    const credentials = makeCredentials(o.tlsDir);
    ports.ca = credentials.ca;
    await listen('wss', () => startWs(hub, o.host, o.wssPort, credentials));
    await listen('spdy', () => startSpdy(hub, o.host, o.spdyPort, credentials));
  }
  await listen('control', () => startControl(hub, o.host, o.controlPort));
  const stop = () => {
    hub.stop();
    for (const s of servers) s.close();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  if (o.exitWithStdin) {
    process.stdin.on('end', stop);
    process.stdin.on('error', stop);
    process.stdin.resume();
  }
  process.stdout.write(`${JSON.stringify({ ready: true, host: o.host, pid: process.pid, ...ports })}\n`);
}

main().catch((e) => {
  process.stderr.write(`quote-server: ${e.stack || e.message}\n`);
  process.exit(1);
});
