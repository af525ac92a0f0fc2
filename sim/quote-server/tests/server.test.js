// The simulator over each transport, driven by the minimal client of
// client.js: login, answers, updates, cancel and the switches.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const zlib = require('zlib');
const { startServer, control, connectAll, TcpClient, WsClient } = require('./client');
const M = require('../lib/market');
const { startMinuteOf } = require('../lib/options');
const { parseRequest } = require('../lib/request');
const { openAnswer, firstOf } = require('../lib/answers');

const KLINE = '/quote/kline?k_period=1d&where=obj=SH600000.stk&start=-5&count=5&response_times=1';
const DYNA_SUB = '/quote/dyna?where=obj=SH600000.stk,SZ000001.stk&response_times=-1&response_mode=0';

// The table bytes the server must send for a request at a clock minute.
function expected(text, minute) {
  const clock = new M.Clock(minute);
  return firstOf(openAnswer(parseRequest(text), clock).source).table.encode();
}

test('the simulator over TCP, websocket, wss and SPDY', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const start = startMinuteOf('2024-03-15T10:30');
  const clients = await connectAll(server);
  assert.strictEqual(clients.spdy.alpn, 'spdy/2');

  await t.test('login replies carry result 1 and a request-id word', async () => {
    let n = 0;
    for (const [name, c] of Object.entries(clients)) {
      n += 1;
      c.login('C:\\qor\\qor.exe', 0x00000005);
      const [reply] = await c.until((ps) => ps.some((p) => p.type === 3));
      assert.strictEqual(reply.total, 21, name);
      assert.strictEqual(reply.result, 1, name);
      assert.strictEqual(reply.word, (n << 24) >>> 0, name);
    }
    const st = await control(server.control, { cmd: 'status' });
    assert.deepStrictEqual(st.sessions.map((s) => s.loggedIn), [true, true, true, true]);
    assert.strictEqual(st.sessions[0].clientName, 'C:\\qor\\qor.exe');
    const rec = await control(server.control, { cmd: 'received', clear: true });
    assert.ok(rec.packets.every((p) => p.length === 277 && p.type === 0));
    assert.strictEqual(Buffer.from(rec.packets[0].bytes, 'base64').readUInt32LE(273), 5);
  });

  await t.test('a one-shot request gets one response with the last flag, byte for byte', async () => {
    const want = expected(KLINE, start);
    for (const [name, c] of Object.entries(clients)) {
      c.request(11, KLINE);
      const [a] = await c.until((ps) => ps.some((p) => p.id === 11)).then((ps) => ps.filter((p) => p.id === 11));
      assert.strictEqual(a.type, 4, name);
      assert.deepStrictEqual([a.count, a.kind, a.flags, a.L], [1, 0, 2, want.length], name);
      assert.ok(a.table.equals(want), name);
    }
    const rec = await control(server.control, { cmd: 'received', clear: true });
    const spdyRequest = rec.packets.find((p) => p.transport === 'spdy');
    assert.strictEqual(Buffer.from(spdyRequest.bytes, 'base64')[0], 0);
  });

  await t.test('a subscription gets updates on every clock step until it is cancelled', async () => {
    for (const c of Object.values(clients)) c.request(21, DYNA_SUB);
    for (const [name, c] of Object.entries(clients)) {
      const [first] = await c.until((ps) => ps.some((p) => p.id === 21)).then((ps) => ps.filter((p) => p.id === 21));
      assert.deepStrictEqual([first.count, first.flags], [1, 0], name);
      assert.ok(first.table.equals(expected(DYNA_SUB, start)), name);
    }
    await control(server.control, { cmd: 'tick', n: 1 });
    for (const [name, c] of Object.entries(clients)) {
      const ups = await c.until((ps) => ps.filter((p) => p.id === 21).length === 2).then((ps) => ps.filter((p) => p.id === 21));
      assert.deepStrictEqual([ups[1].count, ups[1].flags], [2, 0], name);
      assert.ok(ups[1].table.equals(expected(DYNA_SUB, start + 1)), name);
      c.cancel(21);
    }
    await new Promise((r) => setTimeout(r, 200));
    await control(server.control, { cmd: 'tick', n: 2 });
    await new Promise((r) => setTimeout(r, 200));
    for (const [name, c] of Object.entries(clients)) assert.strictEqual(c.answersOf(21).length, 2, name);
  });

  await t.test('response_times 3 gives three responses, the third the last', async () => {
    const text = '/quote/tick?where=obj=SZ000001.stk&start=-2&count=2&response_times=3';
    for (const c of Object.values(clients)) c.request(31, text);
    for (const c of Object.values(clients)) await c.until((ps) => ps.some((p) => p.id === 31));
    await control(server.control, { cmd: 'tick', n: 3 });
    for (const [name, c] of Object.entries(clients)) {
      const as = await c.until((ps) => ps.filter((p) => p.id === 31).length === 3).then((ps) => ps.filter((p) => p.id === 31));
      assert.deepStrictEqual(as.map((a) => [a.count, a.flags]), [[1, 0], [2, 0], [3, 2]], name);
    }
  });

  await t.test('an unknown service is answered with an exception', async () => {
    for (const [name, c] of Object.entries(clients)) {
      c.request(41, '/nosuch/thing?where=obj=SH600000.stk');
      const [e] = await c.until((ps) => ps.some((p) => p.id === 41)).then((ps) => ps.filter((p) => p.id === 41));
      assert.deepStrictEqual([e.type, e.kind, e.flags], [5, -1, 2], name);
      assert.ok(e.table.includes(Buffer.from('Exception Table')), name);
      assert.ok(e.table.includes(Buffer.from('/nosuch/thing')), name);
    }
  });

  await t.test('zlib answers over websocket', async () => {
    await control(server.control, { cmd: 'set', switches: { zlib: true } });
    clients.ws.request(51, KLINE);
    const [a] = await clients.ws.until((ps) => ps.some((p) => p.id === 51)).then((ps) => ps.filter((p) => p.id === 51));
    assert.strictEqual(a.lastWord, 1);
    assert.strictEqual(a.total, a.bytes.length);
    assert.ok(zlib.inflateSync(a.bytes.subarray(13)).equals(a.payload));
    clients.tcp.request(51, KLINE);
    const [b] = await clients.tcp.until((ps) => ps.some((p) => p.id === 51)).then((ps) => ps.filter((p) => p.id === 51));
    assert.strictEqual(b.lastWord, 0);
    await control(server.control, { cmd: 'reset' });
  });

  await t.test('drop, delay, malformed packets and a late answer after a cancel', async () => {
    const c = clients.tcp;
    await control(server.control, { cmd: 'set', switches: { drop: 1 } });
    c.request(61, KLINE);
    c.request(62, KLINE);
    await c.until((ps) => ps.some((p) => p.id === 62));
    assert.strictEqual(c.answersOf(61).length, 0);

    await control(server.control, { cmd: 'set', switches: { firstDelayMs: 400 } });
    const sent = Date.now();
    c.request(63, KLINE);
    await c.until((ps) => ps.some((p) => p.id === 63));
    assert.ok(Date.now() - sent >= 350);
    await control(server.control, { cmd: 'reset' });

    for (const mode of ['type7', 'empty', 'bad-length']) {
      const r = await control(server.control, { cmd: 'malformed', mode, transport: 'tcp', id: 64 });
      assert.strictEqual(r.sent, 1, mode);
    }
    await c.until((ps) => ps.filter((p) => p.id === 64).length === 2);
    assert.ok(c.packets.some((p) => p.type === 7));
    const [empty, bad] = c.answersOf(64);
    assert.deepStrictEqual([empty.L, empty.payload.length, bad.L, bad.payload.length], [0, 20, 0, 21]);

    await control(server.control, { cmd: 'set', switches: { ignoreCancel: true } });
    c.request(65, DYNA_SUB);
    await c.until((ps) => ps.some((p) => p.id === 65));
    c.cancel(65);
    await new Promise((r) => setTimeout(r, 100));
    await control(server.control, { cmd: 'tick' });
    await c.until((ps) => ps.filter((p) => p.id === 65).length === 2);
    await control(server.control, { cmd: 'reset' });
  });

  await t.test('close drops every connection', async () => {
    const r = await control(server.control, { cmd: 'close' });
    assert.strictEqual(r.closed, 4);
    for (const [name, c] of Object.entries(clients)) {
      await c.until(() => c.closed);
      assert.ok(c.closed, name);
    }
  });
});

test('login switches: refuse, zero, silent, a fixed word; requests before the login', async (t) => {
  const server = await startServer(['--login', 'refuse', '--login-word', String(0x7f000001)]);
  t.after(() => server.stop());
  const c = new TcpClient();
  await c.connect(server.tcp);
  c.request(1, KLINE);
  const [e] = await c.until((ps) => ps.some((p) => p.id === 1));
  assert.strictEqual(e.type, 5);
  assert.ok(e.table.includes(require('iconv-lite').encode('未登录', 'gbk')));
  c.login();
  const [reply] = await c.until((ps) => ps.some((p) => p.type === 3)).then((ps) => ps.filter((p) => p.type === 3));
  assert.deepStrictEqual([reply.result, reply.word], [2, 0x7f000001]);

  await control(server.control, { cmd: 'set', switches: { login: 'zero' } });
  c.login();
  await c.until((ps) => ps.filter((p) => p.type === 3).length === 2);
  assert.strictEqual(c.packets.filter((p) => p.type === 3)[1].result, 0);

  await control(server.control, { cmd: 'set', switches: { login: 'silent' } });
  const w = new WsClient();
  await w.connect(server.ws);
  w.login();
  await new Promise((r) => setTimeout(r, 300));
  assert.strictEqual(w.packets.length, 0);
  const bad = await control(server.control, { cmd: 'set', switches: { login: 'maybe' } });
  assert.strictEqual(bad.ok, false);
  c.close();
  w.close();
});

test('oversize and short heads from a client close its connection', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  for (const total of [5, 0xfffffff0]) {
    const c = new TcpClient();
    await c.connect(server.tcp);
    const h = Buffer.alloc(13);
    h[0] = 1;
    h.writeUInt32LE(total, 1);
    c.socket.write(h);
    await c.until(() => c.closed);
  }
  const st = await control(server.control, { cmd: 'status' });
  assert.strictEqual(st.stats.refused, 2);
});

test('the record of answers sent, the clear answer and indicator drawings', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const c = new TcpClient();
  await c.connect(server.tcp);
  c.login();
  await c.until((ps) => ps.some((p) => p.type === 3));
  const IND = 'service=indicator&type=ind&title=MA&parameter=5,10&where=obj=SH600000&k_period=1d&response_times=1';
  c.request(7, DYNA_SUB);
  c.request(8, IND);
  await c.until((ps) => ps.some((p) => p.id === 7) && ps.some((p) => p.id === 8));
  await control(server.control, { cmd: 'tick' });
  await c.until((ps) => ps.filter((p) => p.id === 7).length === 2);

  // Per request, in the order of first answers, each table as data.
  const { requests } = await control(server.control, { cmd: 'sent' });
  assert.deepStrictEqual(requests.map((r) => [r.id, r.text]), [[7, DYNA_SUB], [8, IND]]);
  assert.deepStrictEqual(requests[0].tables.map((a) => [a.count, a.flags]), [[1, 0], [2, 0]]);
  assert.strictEqual(requests[0].tables[0].table.rows.length, 2);
  const ind = requests[1].tables[0].table.rows[0];
  assert.deepStrictEqual(ind.result.rows.map((r) => r.line.rows[0].name), ['MA1', 'MA2', 'MA3', 'MA4'], 'given numbers replace the first defaults');
  const [drawing] = ind.draw.rows;
  assert.strictEqual(drawing.textdata.rows[0].text, 'MA(5,10,20,30)');
  assert.strictEqual(drawing.drawdata.rows[0].pos, 199, 'the newest of the 200 bars');
  const only = await control(server.control, { cmd: 'sent', id: 8, clear: true });
  assert.deepStrictEqual(only.requests.map((r) => r.id), [8]);
  assert.strictEqual((await control(server.control, { cmd: 'sent' })).requests.length, 0, 'cleared');

  // The clear answer: flag 4, a table without rows, on the open request only.
  assert.strictEqual((await control(server.control, { cmd: 'clear', id: 8 })).sent, 0, 'request 8 has ended');
  assert.strictEqual((await control(server.control, { cmd: 'clear' })).sent, 1);
  const cleared = await c.until((ps) => ps.filter((p) => p.id === 7).length === 3)
    .then((ps) => ps.filter((p) => p.id === 7)[2]);
  assert.deepStrictEqual([cleared.count, cleared.flags], [3, 4]);
  assert.ok(cleared.table.equals(new (require('../lib/table').Table)('obj:32c;data:t').encode()));
  const after = await control(server.control, { cmd: 'sent' });
  assert.deepStrictEqual(after.requests[0].tables.map((a) => [a.count, a.flags, a.table.rows.length]), [[3, 4, 0]]);
  assert.strictEqual((await control(server.control, { cmd: 'clear', id: 'x' })).ok, false);
  c.close();
});
