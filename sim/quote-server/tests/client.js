// A minimal client of the wire protocol for the tests, written from the
// client's side: the 13-byte head, the login, request and cancel packets, over
// TCP, websocket and SPDY; it collects every packet the server sends.
'use strict';

const net = require('net');
const tls = require('tls');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { spawn } = require('child_process');
const iconv = require('iconv-lite');
const WebSocket = require('ws');
const transport = require('spdy-transport');

function head(version, type, payloadLength) {
  const h = Buffer.alloc(13);
  h.writeUInt8(version, 0);
  h.writeUInt32LE(payloadLength + 13, 1);
  h.writeUInt32LE(type, 5);
  return h;
}

function loginPayload(name, word) {
  const p = Buffer.alloc(264);
  iconv.encode(name, 'gbk').copy(p, 0, 0, 259);
  p.writeUInt32LE(word >>> 0, 260);
  return p;
}

function requestPayload(id, text) {
  const t = iconv.encode(text, 'gbk');
  const p = Buffer.alloc(8);
  p.writeInt32LE(id, 0);
  p.writeInt32LE(t.length, 4);
  return Buffer.concat([p, t]);
}

function cancelPayload(id) {
  const p = Buffer.alloc(4);
  p.writeInt32LE(id, 0);
  return p;
}

// A received packet: {type, lastWord, payload} and, for answers, the record.
function decode(bytes) {
  const out = { bytes, version: bytes[0], total: bytes.readUInt32LE(1), type: bytes.readUInt32LE(5),
    lastWord: bytes.readUInt32LE(9) };
  let payload = bytes.subarray(13);
  if (out.lastWord === 1) payload = zlib.inflateSync(payload);
  out.payload = payload;
  if ((out.type === 4 || out.type === 5) && payload.length >= 20) {
    out.id = payload.readInt32LE(0);
    out.count = payload.readInt32LE(4);
    out.kind = payload.readInt32LE(8);
    out.flags = payload.readUInt32LE(12);
    out.L = payload.readInt32LE(16);
    out.table = payload.subarray(20);
  }
  if (out.type === 3 && payload.length === 8) {
    out.result = payload.readInt32LE(0);
    out.word = payload.readUInt32LE(4);
  }
  return out;
}

class Client {
  constructor() {
    this.packets = [];
    this.waiters = [];
    this.closed = false;
  }

  got(bytes) {
    this.packets.push(decode(bytes));
    this.wake();
  }

  wake() {
    for (const w of this.waiters.splice(0)) w();
  }

  // Waits until the predicate holds over the packets (or the time runs out).
  async until(pred, ms = 5000) {
    const end = Date.now() + ms;
    while (!pred(this.packets)) {
      if (Date.now() > end) throw new Error('timed out waiting for packets');
      await new Promise((resolve) => {
        this.waiters.push(resolve);
        setTimeout(resolve, 50);
      });
    }
    return this.packets;
  }

  login(name = '/opt/qor/runtime/qor.exe', word = 0) { this.send(0, loginPayload(name, word)); }
  request(id, text) { this.send(1, requestPayload(id, text)); }
  cancel(id) { this.send(2, cancelPayload(id)); }
  answersOf(id) { return this.packets.filter((p) => p.id === id); }
}

class TcpClient extends Client {
  async connect(port) {
    this.socket = net.connect(port, '127.0.0.1');
    let buf = Buffer.alloc(0);
    this.socket.on('data', (chunk) => {
      buf = Buffer.concat([buf, chunk]);
      while (buf.length >= 9) {
        const total = buf.readUInt32LE(1);
        if (total < 13 || buf.length < total) break;
        this.got(buf.subarray(0, total));
        buf = buf.subarray(total);
      }
      this.rest = buf;
    });
    this.socket.on('close', () => { this.closed = true; this.wake(); });
    this.socket.on('error', () => {});
    await new Promise((resolve, reject) => { this.socket.once('connect', resolve); this.socket.once('error', reject); });
  }

  send(type, payload) { this.socket.write(Buffer.concat([head(1, type, payload.length), payload])); }
  close() { this.socket.destroy(); }
}

class WsClient extends Client {
  async connect(port, ca) {
    const scheme = ca ? 'wss' : 'ws';
    this.ws = new WebSocket(`${scheme}://127.0.0.1:${port}/feedhub_plugin`, ca ? { ca: fs.readFileSync(ca) } : {});
    this.ws.on('message', (data) => this.got(Buffer.from(data)));
    this.ws.on('close', () => { this.closed = true; this.wake(); });
    this.ws.on('error', () => {});
    await new Promise((resolve, reject) => { this.ws.once('open', resolve); this.ws.once('error', reject); });
  }

  send(type, payload) { this.ws.send(Buffer.concat([head(1, type, payload.length), payload])); }
  close() { this.ws.terminate(); }
}

class SpdyClient extends Client {
  async connect(port, ca) {
    this.socket = tls.connect({ host: '127.0.0.1', port, ca: fs.readFileSync(ca), ALPNProtocols: ['spdy/2'] });
    await new Promise((resolve, reject) => { this.socket.once('secureConnect', resolve); this.socket.once('error', reject); });
    this.alpn = this.socket.alpnProtocol;
    this.conn = transport.connection.create(this.socket, { protocol: 'spdy', isServer: false });
    this.conn.start(2);
    this.conn.on('error', () => {});
    this.socket.on('close', () => { this.closed = true; this.wake(); });
    this.socket.on('error', () => {});
  }

  send(type, payload) {
    const bytes = Buffer.concat([head(type === 0 ? 1 : 0, type, payload.length), payload]);
    const req = this.conn.request({ method: 'POST', path: '/sock', host: '10.0.0.1',
      headers: { accept: '*/*', 'content-length': String(bytes.length) } });
    const body = (stream) => {
      const chunks = [];
      stream.on('data', (d) => chunks.push(d));
      stream.on('end', () => {
        const data = Buffer.concat(chunks);
        if (data.length >= 13) this.got(data);
      });
      stream.on('error', () => {});
    };
    req.on('response', () => body(req));
    req.on('pushPromise', (push) => body(push));
    req.on('error', () => {});
    req.end(bytes);
  }

  close() { this.socket.destroy(); }
}

// Starts the simulator with the given options; resolves with its ready line.
function startServer(args = []) {
  const tlsDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qs-test-'));
  const child = spawn(process.execPath, [path.join(__dirname, '..', 'server.js'), '--tls-dir', tlsDir, '--tick-ms', '0',
    ...args], { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const nl = out.indexOf('\n');
      if (nl >= 0) {
        const ports = JSON.parse(out.slice(0, nl));
        resolve({ ...ports, child, tlsDir, stop: () => { child.kill(); fs.rmSync(tlsDir, { recursive: true, force: true }); } });
      }
    });
    child.once('exit', (code) => reject(new Error(`server exited with ${code}`)));
  });
}

// One control command; resolves with the reply.
function control(port, msg) {
  return new Promise((resolve, reject) => {
    const s = net.connect(port, '127.0.0.1', () => s.write(`${JSON.stringify(msg)}\n`));
    let data = '';
    s.setEncoding('utf8');
    s.on('data', (d) => {
      data += d;
      if (data.includes('\n')) {
        s.end();
        resolve(JSON.parse(data));
      }
    });
    s.on('error', reject);
  });
}

async function connectAll(server) {
  const tcp = new TcpClient();
  await tcp.connect(server.tcp);
  const ws = new WsClient();
  await ws.connect(server.ws);
  const wss = new WsClient();
  await wss.connect(server.wss, server.ca);
  const spdy = new SpdyClient();
  await spdy.connect(server.spdy, server.ca);
  return { tcp, ws, wss, spdy };
}

module.exports = { TcpClient, WsClient, SpdyClient, startServer, control, connectAll, decode, head };
