// The server's shared state: the market clock and its timer, the switches,
// the sessions of every transport, the counters and the log of received
// packets, and the actions of the control port.
'use strict';

const wire = require('./wire');
const M = require('./market');
const { Switches } = require('./switches');
const { Session } = require('./session');
const { parseRequest } = require('./request');
const { openAnswer, firstOf } = require('./answers');
const { describeTable } = require('./describe');
const { Table } = require('./table');

const LOG_LIMIT = 1000;
// Answers kept for the control port's "sent"; the oldest go first.
const SENT_LIMIT = 1000;

// Deterministic bytes for the "random" malformed packets.
function noise(n, seed) {
  const out = Buffer.alloc(n);
  for (let i = 0; i < n; ++i) out[i] = Math.floor(M.unit(seed >>> 0, i, 77) * 256);
  return out;
}

class Hub {
  constructor({ startMinute, tickMs = 1000, switches = {} }) {
    this.clock = new M.Clock(startMinute);
    this.switches = new Switches(switches);
    this.sessions = new Set();
    this.nextSessionId = 1;
    this.stats = { connections: 0, logins: 0, requests: 0, cancels: 0, answers: 0, exceptions: 0, dropped: 0,
      refused: 0, steps: 0, flooded: 0, floods: 0 };
    this.log = [];
    this.sent = [];
    this.tickMs = tickMs;
    this.timer = null;
    this.setTickMs(tickMs);
  }

  setTickMs(ms) {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
    this.tickMs = ms;
    if (ms > 0) {
      this.timer = setInterval(() => this.step(1), ms);
      this.timer.unref();
    }
  }

  open(transport, link, peer) {
    const s = new Session(this, transport, link, peer);
    this.sessions.add(s);
    this.stats.connections += 1;
    return s;
  }

  record(session, type, whole) {
    this.log.push({ session: session.id, transport: session.transport, type, length: whole.length,
      bytes: whole.toString('base64') });
    if (this.log.length > LOG_LIMIT) this.log.shift();
  }

  // One answer as sent: the table object is kept and described when read.
  recordSent(session, id, { text, count, flags, table, exception }) {
    this.sent.push({ session: session.id, transport: session.transport, id, text, count, flags, table, exception });
    if (this.sent.length > SENT_LIMIT) this.sent.shift();
  }

  // The answers sent (the last SENT_LIMIT), grouped by request in the order
  // of each request's first answer: {session, transport, id, text, tables:
  // [{count, flags, table | exception}]}; only those of `id` when given.
  sentByRequest(id) {
    const out = [];
    const byKey = new Map();
    for (const a of this.sent) {
      if (id !== undefined && a.id !== id) continue;
      const key = `${a.session}/${a.id}/${a.text}`;
      let r = byKey.get(key);
      if (!r) {
        r = { session: a.session, transport: a.transport, id: a.id, text: a.text, tables: [] };
        byKey.set(key, r);
        out.push(r);
      }
      const t = { count: a.count, flags: a.flags };
      if (a.exception) t.exception = a.exception;
      else t.table = describeTable(a.table);
      r.tables.push(t);
    }
    return out;
  }

  // The clear answer on every session (of `transport` when given) that has
  // the open request `id` (each session's latest when not given).
  sendClear(options = {}) {
    let sent = 0;
    for (const s of this.sessionsOf(options.transport)) if (s.clearAnswer(options.id)) sent += 1;
    return sent;
  }

  step(n = 1) {
    for (let i = 0; i < n; ++i) {
      this.clock.advance(1);
      this.stats.steps += 1;
      for (const s of [...this.sessions]) s.step();
    }
  }

  sessionsOf(transport) {
    return [...this.sessions].filter((s) => !transport || s.transport === transport);
  }

  closeAll(transport) {
    const list = this.sessionsOf(transport);
    for (const s of list) s.link.close();
    return list.length;
  }

  // The bytes of a malformed packet of the given mode, for one session.
  malformed(mode, session, options) {
    const lastId = [...session.open.keys()].pop();
    const id = options.id !== undefined ? options.id : lastId === undefined ? 0 : lastId;
    switch (mode) {
      case 'type7': return wire.packet(7, Buffer.alloc(4));
      case 'short-login-reply': return wire.packet(wire.TYPE.LOGIN_REPLY, Buffer.alloc(12));
      case 'bad-length': {
        const p = wire.answer({ id, count: 1, kind: 0, flags: 0, table: null });
        return wire.packet(wire.TYPE.RESPONSE, Buffer.concat([p, Buffer.alloc(1)]));
      }
      case 'empty': return wire.packet(wire.TYPE.RESPONSE, wire.answer({ id, count: 1, kind: 0, flags: 0, table: null }));
      case 'kind': return wire.packet(wire.TYPE.RESPONSE,
        wire.answer({ id, count: 1, kind: options.kind === undefined ? 7 : options.kind, flags: 0, table: null }));
      case 'truncated': {
        const p = wire.packet(wire.TYPE.RESPONSE, wire.answer({ id, count: 1, kind: 0, flags: 0, table: null }));
        return p.subarray(0, options.bytes === undefined ? 17 : options.bytes);
      }
      case 'oversize': return Buffer.concat([wire.head(wire.TYPE.RESPONSE, 0, { totalLength: 0xfffffff0 }),
        Buffer.alloc(16)]);
      case 'short-head': return wire.head(wire.TYPE.RESPONSE, 0, { totalLength: 5 });
      case 'bad-flag': return wire.packet(wire.TYPE.RESPONSE, wire.answer({ id, count: 1, kind: 0, flags: 0, table: null }),
        { lastWord: 7 });
      case 'bad-zlib': return wire.packet(wire.TYPE.RESPONSE, noise(32, 1), { lastWord: 1 });
      case 'random': return noise(options.bytes === undefined ? 256 : options.bytes, options.seed || session.id);
      case 'raw': return Buffer.from(options.hex || '', 'hex');
      default: throw new Error(`unknown malformed mode ${mode}`);
    }
  }

  sendMalformed(mode, options = {}) {
    let sent = 0;
    for (const s of this.sessionsOf(options.transport)) {
      const bytes = this.malformed(mode, s, options);
      const lastId = [...s.open.keys()].pop();
      if (s.link.sendRaw(bytes, { kind: 'raw', id: options.id !== undefined ? options.id : lastId })) sent += 1;
    }
    return sent;
  }

  // A flood of `count` units on every session (of `transport` when given),
  // written as fast as the peer takes them: `unknown-id` answers (payload
  // `bytes`, at least 20) for an id never asked, `answers` of that payload
  // for the session's newest open request (sessions without one are passed
  // over), `unknown-type` packets of type 9, or `ping` frames (websocket and
  // SPDY) while the session stops reading. The number of sessions it started
  // on.
  flood(options) {
    const mode = options.mode;
    const count = options.count === undefined ? 1000 : options.count;
    const bytes = options.bytes === undefined ? 4096 : options.bytes;
    if (!Number.isInteger(count) || count < 1 || count > 100000000) throw new Error('count must be 1 to 100000000');
    if (!Number.isInteger(bytes) || bytes < 20 || bytes > wire.MAX_PACKET - wire.HEAD_SIZE) {
      throw new Error('bytes must be 20 to the packet cap');
    }
    if (!['unknown-id', 'unknown-type', 'ping', 'answers'].includes(mode)) throw new Error(`unknown flood mode ${mode}`);
    let started = 0;
    for (const s of this.sessionsOf(options.transport)) {
      const version = s.transport === 'spdy' ? 0 : 1;
      let unit = null;
      if (mode === 'unknown-id') {
        unit = wire.packet(wire.TYPE.RESPONSE, wire.answer({ id: 0x7FFFFFF0, count: 1, kind: 0, flags: 0,
          table: Buffer.alloc(bytes - 20) }), { version });
      } else if (mode === 'unknown-type') {
        unit = wire.packet(9, Buffer.alloc(bytes), { version });
      } else if (mode === 'answers') {
        // Updates for the session's newest open request, each a table of
        // one text cell that brings the payload to `bytes`.
        const id = [...s.open.keys()].pop();
        if (id === undefined) continue;
        const table = new Table('pad:s', 'flood');
        table.addRow([Buffer.alloc(0)]);
        const pad = Math.max(0, bytes - 20 - table.encode().length);
        table.rows[0][0] = Buffer.alloc(pad, 0x61);
        unit = wire.packet(wire.TYPE.RESPONSE, wire.answer({ id, count: 1, kind: 0, flags: 0,
          table: table.encode() }), { version });
      }
      const done = () => { this.stats.floods += 1; };
      const wrote = (n) => { this.stats.flooded += n; };
      if (s.link.flood && s.link.flood(mode, unit, count, wrote, done)) started += 1;
    }
    return started;
  }

  // The first answer the server would give to a request text, described.
  peek(text) {
    const req = parseRequest(text);
    if (!req) return { exception: '请求格式错误' };
    const opened = openAnswer(req, this.clock);
    if (opened.exception) return { exception: opened.exception };
    const first = firstOf(opened.source);
    if (first.exception) return { exception: first.exception };
    return { table: describeTable(first.table) };
  }

  status() {
    return {
      stats: { ...this.stats },
      switches: this.switches.snapshot(),
      clock: { minute: this.clock.minute, day: this.clock.day, now: this.clock.now, tickMs: this.tickMs },
      sessions: [...this.sessions].map((s) => ({ id: s.id, transport: s.transport, peer: s.peer,
        loggedIn: s.loggedIn, clientName: s.clientName, open: [...s.open.keys()] })),
    };
  }

  stop() {
    this.setTickMs(0);
    this.closeAll();
  }
}

module.exports = { Hub };
