// One client connection, whatever carries it: the login, the open requests
// with their answers and updates, cancels. A transport hands received packets
// to onPacket and gives the session a link with
//   sendPacket(type, payload, meta)  meta: {kind: 'login-reply'|'answer', id, last}
//   sendRaw(bytes, meta)             bytes as they stand (malformed packets)
//   close()
'use strict';

const iconv = require('iconv-lite');
const wire = require('./wire');
const { Table } = require('./table');
const { parseRequest } = require('./request');
const { openAnswer, firstOf, nextOf, exceptionTable } = require('./answers');

const FLAG_LAST = 2;
const FLAG_CLEAR = 4;  // earlier data of the request is void
const LOGIN_RESULT = { accept: 1, zero: 0, refuse: 2 };

class Session {
  constructor(hub, transport, link, peer) {
    this.hub = hub;
    this.transport = transport;
    this.link = link;
    this.peer = peer;
    this.id = hub.nextSessionId++;
    this.loggedIn = false;
    this.clientName = null;
    this.open = new Map();
    this.closed = false;
    this.timers = new Set();
  }

  later(ms, fn) {
    if (!ms) return fn();
    const t = setTimeout(() => {
      this.timers.delete(t);
      if (!this.closed) fn();
    }, ms);
    this.timers.add(t);
    return undefined;
  }

  onPacket(type, payload, whole) {
    this.hub.record(this, type, whole);
    const p = wire.parsePayload(type, payload);
    if (p.error) {
      this.hub.stats.refused += 1;
      if (type === wire.TYPE.REQUEST && p.id !== undefined) {
        this.answerException(p.id, { service: '', type: '', text: '' }, '请求格式错误');
      }
      return;
    }
    if (type === wire.TYPE.LOGIN) this.onLogin(p);
    else if (type === wire.TYPE.REQUEST) this.onRequest(p.id, iconv.decode(p.text, 'gbk'));
    else if (type === wire.TYPE.CANCEL) this.onCancel(p.id);
  }

  onLogin(p) {
    const sw = this.hub.switches;
    this.hub.stats.logins += 1;
    this.clientName = iconv.decode(p.clientName, 'gbk');
    const mode = sw.login;
    this.loginWordSent = p.word;
    if (mode === 'silent') return;
    const word = sw.loginWord === null ? ((this.hub.stats.logins & 0x7f) << 24) >>> 0 : sw.loginWord;
    this.later(sw.loginDelayMs, () => {
      this.loggedIn = mode === 'accept';
      this.link.sendPacket(wire.TYPE.LOGIN_REPLY, wire.loginReply(LOGIN_RESULT[mode], word), { kind: 'login-reply' });
    });
  }

  onRequest(id, text) {
    this.hub.stats.requests += 1;
    if (this.open.has(id)) this.open.delete(id);
    const req = parseRequest(text) || { service: '', type: '', text };
    if (!this.loggedIn) {
      this.answerException(id, req, '未登录');
      return;
    }
    if (!req.service) {
      this.answerException(id, req, '请求格式错误');
      return;
    }
    const opened = openAnswer(req, this.hub.clock);
    if (opened.exception) {
      this.answerException(id, req, opened.exception);
      return;
    }
    let first;
    try {
      first = firstOf(opened.source);
    } catch (e) {
      first = { exception: `模拟服务器错误: ${e.message}` };
    }
    if (first.exception) {
      this.answerException(id, req, first.exception);
      return;
    }
    const wanted = req.responseTimes === 0 ? 1 : req.responseTimes;
    const entry = { id, req, source: opened.source, count: 0, left: wanted, pending: true };
    const last = wanted === 1 || !!opened.source.final;
    this.open.set(id, entry);
    const sw = this.hub.switches;
    this.later(sw.firstDelayMs, () => {
      entry.pending = false;
      if (this.open.get(id) !== entry && !sw.ignoreCancel) return;
      this.answer(entry, first.table, last);
    });
  }

  onCancel(id) {
    this.hub.stats.cancels += 1;
    if (!this.hub.switches.ignoreCancel) this.open.delete(id);
  }

  // One response packet of an open request; the last one ends it.
  answer(entry, table, last) {
    entry.count += 1;
    if (entry.left > 0) entry.left -= 1;
    const isLast = last || entry.left === 0;
    if (isLast && this.open.get(entry.id) === entry) this.open.delete(entry.id);
    const sw = this.hub.switches;
    const flags = isLast ? FLAG_LAST : 0;
    const payload = wire.answer({ id: entry.id, count: entry.count, kind: sw.kind, flags, table: table.encode() });
    this.send(wire.TYPE.RESPONSE, payload, entry.id, isLast, { text: entry.req.text, count: entry.count, flags, table });
  }

  // An answer without rows and with the clear flag on the open request `id`
  // (the latest one when not given); false when there is none.
  clearAnswer(id) {
    const wanted = id === undefined ? [...this.open.keys()].pop() : id;
    const entry = this.open.get(wanted);
    if (!entry || entry.pending) return false;
    entry.count += 1;
    const table = new Table('obj:32c;data:t');
    const payload = wire.answer({ id: entry.id, count: entry.count, kind: this.hub.switches.kind, flags: FLAG_CLEAR,
      table: table.encode() });
    this.send(wire.TYPE.RESPONSE, payload, entry.id, false,
      { text: entry.req.text, count: entry.count, flags: FLAG_CLEAR, table });
    return true;
  }

  answerException(id, req, info) {
    const table = exceptionTable(req, info);
    const payload = wire.answer({ id, count: 1, kind: this.hub.switches.exceptionKind, flags: FLAG_LAST,
      table: table.encode() });
    this.hub.stats.exceptions += 1;
    this.send(wire.TYPE.EXCEPTION, payload, id, true,
      { text: req ? req.text : '', count: 1, flags: FLAG_LAST, table, exception: info });
  }

  // `sent` describes the answer for the hub's record of what was sent.
  send(type, payload, id, last, sent) {
    const sw = this.hub.switches;
    if (sw.takeDrop()) {
      this.hub.stats.dropped += 1;
      return;
    }
    this.later(sw.delayMs, () => {
      this.hub.stats.answers += 1;
      this.link.sendPacket(type, payload, { kind: 'answer', id, last });
      if (sent) this.hub.recordSent(this, id, sent);
    });
  }

  // One step of the clock: the update of every open request that has one.
  step() {
    for (const entry of [...this.open.values()]) {
      if (entry.pending) continue;
      let next;
      try {
        next = nextOf(entry.source);
      } catch (e) {
        next = { exception: `模拟服务器错误: ${e.message}` };
      }
      if (!next) continue;
      if (next.exception) {
        this.open.delete(entry.id);
        this.answerException(entry.id, entry.req, next.exception);
      } else {
        this.answer(entry, next.table, false);
      }
    }
  }

  close() {
    if (this.closed) return;
    this.closed = true;
    for (const t of this.timers) clearTimeout(t);
    this.timers.clear();
    this.open.clear();
    this.hub.sessions.delete(this);
  }
}

module.exports = { Session, FLAG_LAST, FLAG_CLEAR };
