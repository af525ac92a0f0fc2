// What the server answers to a request: one source per open request that
// gives the first table and, on every step of the clock, the update (or
// nothing), or an exception for a request it cannot serve.
'use strict';

const M = require('./market');
const { Table } = require('./table');
const { objects, whereValues, timeRange, applyRange } = require('./request');
const { pickColumns, tableOf } = require('./columns');
const quote = require('./services/quote');
const info = require('./services/info');

const EXCEPTION_SCHEMA = 'service:s;parameter:s;info:s;level:s';
const NOT_SERVED = '不支持的服务';

function exceptionTable(req, text) {
  const t = new Table(EXCEPTION_SCHEMA, 'Exception Table');
  const service = req && req.service ? `/${req.service}${req.type ? `/${req.type}` : ''}` : '';
  t.addRow([service, req ? req.text : '', text, '警告']);
  return t;
}

function objColumn(width = '32c') {
  return { name: 'obj', spec: width, get: (row) => row.s.code };
}

function defaultsOf(h, req, s) {
  return typeof h.defaults === 'function' ? h.defaults(req, s) : h.defaults;
}

// Series of rows per object, nested under "obj" and "data"; updates carry the
// rows after the last one sent (from the last one on, for kinds whose last
// row grows).
class SeriesSource {
  constructor(h, req, clock) {
    this.h = h;
    this.req = req;
    this.clock = clock;
    this.codes = objects(req);
    this.range = timeRange(req);
    this.last = new Map();
  }

  nested(s, rows) {
    const cols = pickColumns(this.h.catalogue, ['time'], this.h.fixed ? [] : this.req.fields,
      defaultsOf(this.h, this.req, s));
    return tableOf(cols, rows.map((r) => (r.s ? r : { ...r, s })));
  }

  top(parts) {
    const t = new Table('obj:32c;data:t');
    for (const [code, nested] of parts) t.addRow([code, nested]);
    return t;
  }

  inRange(rows) {
    const { from, to } = this.range;
    return rows.filter((r) => (from === null || r.time >= from) && (to === null || r.time <= to));
  }

  first() {
    const parts = [];
    for (const code of this.codes) {
      const s = M.security(code);
      const rows = applyRange(this.inRange(this.h.rows(s, this.clock, this.req, this.range.from)),
        this.req.start, this.req.count);
      this.last.set(code, rows.length ? rows[rows.length - 1].time : null);
      parts.push([code, this.nested(s, rows)]);
    }
    return this.top(parts);
  }

  next() {
    const parts = [];
    for (const code of this.codes) {
      const s = M.security(code);
      const last = this.last.get(code);
      const since = last === null ? this.range.from : last;
      let rows = this.inRange(this.h.rows(s, this.clock, this.req, since));
      if (last !== null) rows = rows.filter((r) => (this.h.keepLast ? r.time >= last : r.time > last));
      if (!rows.length) continue;
      this.last.set(code, rows[rows.length - 1].time);
      parts.push([code, this.nested(s, rows)]);
    }
    return parts.length ? this.top(parts) : null;
  }
}

// The data ids: series of fixed records per object.
class DidSource extends SeriesSource {
  nested(s, rows) {
    const t = new Table(this.h.schema);
    for (const r of rows) t.addRow(r.cells);
    return t;
  }
}

// One row per object (flat), or one nested table per object; the same again on
// every step unless the data never changes.
class SnapshotSource {
  constructor(h, req, clock) {
    this.h = h;
    this.req = req;
    this.clock = clock;
    this.codes = objects(req);
    this.final = !!h.static;
  }

  first() {
    if (this.h.kind === 'nested-snapshot') {
      const t = new Table('obj:32c;data:t');
      for (const code of this.codes) {
        const s = M.security(code);
        const cols = pickColumns(this.h.catalogue, ['time'], this.h.fixed ? [] : this.req.fields,
          defaultsOf(this.h, this.req, s));
        t.addRow([code, tableOf(cols, this.h.rows(s, this.clock, this.req))]);
      }
      return t;
    }
    const catalogue = { ...this.h.catalogue, obj: objColumn() };
    const first = this.codes.length ? M.security(this.codes[0]) : null;
    const cols = pickColumns(catalogue, this.h.keys || ['obj'], this.h.fixed ? [] : this.req.fields,
      defaultsOf(this.h, this.req, first));
    const rows = this.codes.map((code) => ({ s: M.security(code), ...this.h.rows(M.security(code), this.clock, this.req) }));
    return tableOf(cols, rows);
  }

  next() {
    return this.final ? null : this.first();
  }
}

// A table made by a function of the request and the clock.
class TableSource {
  constructor(h, req, clock) {
    this.h = h;
    this.req = req;
    this.clock = clock;
    this.final = !!h.static;
    this.state = {};
  }

  first() {
    return this.h.build(this.req, this.clock, this.state, true);
  }

  next() {
    return this.final ? null : this.h.build(this.req, this.clock, this.state, false);
  }
}

// ---- the kinds that are not the quote service's ---------------------------------

function perObject(req, schema, row) {
  const t = new Table(schema);
  for (const code of objects(req)) t.addRow(row(M.security(code), code));
  return t;
}

const HANDLERS = {
  'objinfo/base': {
    kind: 'snapshot', static: true, keys: ['obj', 'time'], catalogue: info.FACT_FIELDS,
    defaults: info.FACT_DEFAULTS, rows: (s, clock) => info.facts(s, clock),
  },
  'objinfo/getinfo': {
    kind: 'snapshot', keys: ['obj', 'time'],
    catalogue: { ...quote.snapshotCatalogue(5), ...info.FACT_FIELDS },
    defaults: ['label', 'name'].concat(quote.DYNA_DEFAULTS),
    rows: (s, clock) => ({ ...info.facts(s, clock), ...quote.snapshot(s, clock, 5) }),
  },
  'marketinfo/base': {
    kind: 'table', static: true,
    build: (req) => {
      const t = new Table('marketlabel:i;name:32c;delay:i;time_zone_bias:i;shlevel2:i;prefixmin:i;minbasetime:i');
      for (const v of whereValues(req, 'market')) {
        for (const market of v.split(',')) {
          if (!market) continue;
          const m = market.toUpperCase().slice(0, 2);
          const label = m.charCodeAt(0) | ((m.charCodeAt(1) || 0) << 8);
          const name = { SH: '上海证券交易所', SZ: '深圳证券交易所' }[m] || `市场${m}`;
          t.addRow([label, name, 0, -480, 1, 15, 0]);
        }
      }
      return t;
    },
  },
  'finance/basic_finance': {
    kind: 'table', static: true,
    build: (req, clock) => {
      const t = new Table('obj:32c;data:t');
      for (const code of objects(req).concat(objects(req, 'data'))) {
        t.addRow([code, info.financeTable(M.security(code), clock)]);
      }
      return t;
    },
  },
  'infonotice/notice': {
    kind: 'table',
    build: (req, clock, state, first) => {
      const list = info.noticesOfToday(clock, first ? -1 : state.after);
      state.after = clock.minute;
      return first || list.length ? info.noticeTable(list) : null;
    },
  },
  'infonotice/noticestat': {
    kind: 'table', static: true,
    build: (req, clock) => perObject(req, 'obj:16c;statcount:t;statnotice:t', (s, code) => {
      const mine = info.noticesOfToday(clock).filter((n) => n.code === code);
      const counts = new Table('type:h;count:h');
      const byType = new Map();
      for (const n of mine) byType.set(n.type, (byType.get(n.type) || 0) + 1);
      [...byType.keys()].sort((a, b) => a - b).forEach((k) => counts.addRow([k, byType.get(k)]));
      const notices = new Table('time:h;type:h;data:I');
      for (const n of mine) notices.addRow([n.time, n.type, n.data]);
      return [code, counts, notices];
    }),
  },
  'news/spec': {
    kind: 'table', static: true,
    build: (req, clock) => {
      const t = new Table('id:Q;rectime:i;time:i;category:i;obj:s;orgin:s;title:s;link:s');
      for (const code of objects(req)) {
        const s = M.security(code);
        for (let k = 0; k < 5; ++k) {
          const time = M.dayStart(Math.max(0, clock.day - 3 * k));
          t.addRow([BigInt(s.seed) * 16n + BigInt(k), time + 3600, time, 1 + (k % 3), code, '模拟资讯',
            `${s.label}的第${k + 1}条模拟新闻`, `http://127.0.0.1/news/${s.label}/${k + 1}`]);
        }
      }
      return t;
    },
  },
  'blockinfo/leaf': {
    kind: 'table', static: true,
    build: (req) => {
      const t = new Table('stockid:16c;stockname:32c;stockpath:64c');
      const block = req.params.block || '';
      for (const code of info.blockMembers(block)) {
        const f = info.facts(M.security(code), { day: 0 });
        t.addRow([code, f.name, `${req.params.source || 'local'}\\${block}\\${code}`]);
      }
      return t;
    },
  },
  'indicator/query': { kind: 'table', static: true, build: (req) => info.indicatorQuery(req) },
  'indicator/ind': { kind: 'table', build: (req, clock) => info.indicatorAnswer(req, clock) },
};

function handlerOf(req) {
  if (req.service === 'quote' && Object.prototype.hasOwnProperty.call(quote, req.type) && quote[req.type].kind) {
    return quote[req.type];
  }
  if (req.service === 'infomine') {
    return {
      kind: 'table', static: true,
      build: (r, clock) => perObject(r, 'obj:32c;time:i;type:i;titleid:q;titletext:s', (s, code) => [code,
        M.dayStart(Math.max(0, clock.day - 2)), 1, BigInt(s.seed), `${s.label}的信息地雷(${r.type})`]),
    };
  }
  if (req.service === 'did') {
    const did = info.DIDS[req.params.did];
    return did ? { kind: 'did', keepLast: false, ...did } : null;
  }
  return HANDLERS[`${req.service}/${req.type}`] || null;
}

// Opens the source of a parsed request: {source} or {exception: text}.
function openAnswer(req, clock) {
  let h = handlerOf(req);
  if (!h) return { exception: NOT_SERVED };
  if (h.check) {
    const problem = h.check(req);
    if (problem) return { exception: problem };
  }
  if (h.delegate && h.delegate(req)) h = h.delegate(req);
  switch (h.kind) {
    case 'series': return { source: new SeriesSource(h, req, clock) };
    case 'did': return { source: new DidSource(h, req, clock) };
    case 'snapshot':
    case 'nested-snapshot': return { source: new SnapshotSource(h, req, clock) };
    default: return { source: new TableSource(h, req, clock) };
  }
}

// The first table of a source, or the exception its function gave.
function firstOf(source) {
  const out = source.first();
  if (out && out.exception) return { exception: out.exception };
  return { table: out && out.table ? out.table : out };
}

function nextOf(source) {
  const out = source.next();
  if (!out) return null;
  if (out.exception) return { exception: out.exception };
  return { table: out.table ? out.table : out };
}

module.exports = { openAnswer, firstOf, nextOf, exceptionTable, EXCEPTION_SCHEMA, NOT_SERVED };
