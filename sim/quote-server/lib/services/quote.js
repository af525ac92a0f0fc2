// The quote service: bars, the intraday line, trades, the live snapshot, the
// order book and level-2 data, splits.
'use strict';

const M = require('../market');
const { Table } = require('../table');
const { unit, roundTo } = M;

const DAY_MINUTES = M.MINUTES_PER_DAY;
const MINUTE_HISTORY_DAYS = 20;

// ---- periods --------------------------------------------------------------

function calendarOf(d) {
  const date = new Date((M.dayStart(d) + M.ZONE) * 1000);
  return { year: date.getUTCFullYear(), month: date.getUTCMonth() };
}

// A k_period text: {minutes: N} or {group: day -> key}; null when unknown.
function parsePeriod(text) {
  if (text === undefined || text === '') text = '1d';
  if (text === 'min') return { minutes: 1 };
  let m = /^(\d+)m$/.exec(text);
  if (m) {
    const n = parseInt(m[1], 10);
    return n >= 1 && n <= DAY_MINUTES ? { minutes: n } : null;
  }
  m = /^(\d+)d$/.exec(text);
  if (m) {
    const n = Math.max(1, parseInt(m[1], 10));
    return { group: (d) => Math.floor(d / n) };
  }
  const groups = {
    '1w': (d) => Math.floor(d / 5),
    '1M': (d) => { const c = calendarOf(d); return c.year * 12 + c.month; },
    '1q': (d) => { const c = calendarOf(d); return c.year * 4 + Math.floor(c.month / 3); },
    hy: (d) => { const c = calendarOf(d); return c.year * 2 + Math.floor(c.month / 6); },
    '1y': (d) => calendarOf(d).year,
  };
  return groups[text] ? { group: groups[text] } : null;
}

function dayOf(seconds) {
  return Math.floor((M.minuteAt(seconds) + 1) / DAY_MINUTES);
}

// ---- bars -------------------------------------------------------------------

function withIndexFields(s, bar, salt) {
  if (s.kind === 'index') {
    bar.advance = 200 + Math.floor(unit(s.seed, salt, 30) * 800);
    bar.decline = 1000 - bar.advance;
  } else {
    bar.advance = 0;
    bar.decline = 0;
  }
  bar.price = bar.close;
  bar.avgprice = bar.volume ? bar.amount / bar.volume : bar.close;
  bar.s = s;
  return bar;
}

function minuteGroupBars(s, clock, n, from) {
  const today = clock.day;
  let first = Math.max(0, today - (MINUTE_HISTORY_DAYS - 1));
  if (from !== null && from !== undefined) first = Math.max(first, dayOf(from) - 1);
  const out = [];
  for (let d = first; d <= today; ++d) {
    const minutes = clock.dayMinutes(s, d);
    for (const session of [[0, 120], [120, 240]]) {
      for (let g = session[0]; g < session[1]; g += n) {
        const part = minutes.slice(g, Math.min(g + n, session[1]));
        if (!part.length) break;
        out.push(withIndexFields(s, M.aggregate(part), part[part.length - 1].m));
      }
    }
  }
  return out;
}

function dayGroupBars(s, clock, group, from) {
  const today = clock.day;
  let first = 0;
  if (from !== null && from !== undefined) {
    first = Math.max(0, Math.min(today, dayOf(from)) - 1);
    while (first > 0 && group(first - 1) === group(first)) --first;
  }
  const out = [];
  let key = null;
  let days = [];
  const flush = () => {
    if (!days.length) return;
    const bar = M.aggregate(days, M.dayStart(days[0].day));
    out.push(withIndexFields(s, bar, days[0].day));
  };
  for (let d = first; d <= today; ++d) {
    const bar = clock.dayBar(s, d);
    if (!bar) continue;
    const k = group(d);
    if (k !== key) {
      flush();
      key = k;
      days = [];
    }
    days.push(bar);
  }
  flush();
  return out;
}

// ---- trades -------------------------------------------------------------------

function todayTicks(s, clock) {
  const d = clock.day;
  const out = [];
  let volume = 0;
  let amount = 0;
  let count = 0;
  for (let m = d * DAY_MINUTES; m <= clock.minute; ++m) {
    for (const t of M.minuteTicks(s, m)) {
      volume += t.volume;
      amount += t.volume * t.price;
      count += 1;
      const book = M.bookLevels(s, t.price, 10, t.time);
      out.push({ s, ...t, ...book, nowvol: t.volume, volume, amount, tickcount: count, close: t.price });
    }
  }
  return out;
}

function todayMinutes(s, clock) {
  const bars = clock.dayMinutes(s, clock.day);
  const out = [];
  let volume = 0;
  let amount = 0;
  let ticks = 0;
  for (const b of bars) {
    volume += b.volume;
    amount += b.amount;
    ticks += b.tickcount;
    const buy = [];
    const sell = [];
    for (let k = 0; k < 5; ++k) {
      buy.push(Math.floor(b.volume * unit(s.seed, b.m, 40 + k) / 5));
      sell.push(Math.floor(b.volume * unit(s.seed, b.m, 50 + k) / 5));
    }
    out.push({ s, m: b.m, time: b.time, price: b.close, volume, amount, tickcount: ticks,
      avgprice: amount / volume, buyvol: buy, sellvol: sell });
  }
  return out;
}

// ---- level 2 ------------------------------------------------------------------

function distRecord(s, salt) {
  const vol = [];
  const cnt = [];
  let volume = 0;
  let count = 0;
  let maxvol = 0;
  for (let k = 0; k < 31; ++k) {
    const c = Math.floor(unit(s.seed, salt, 300 + k) * 40 * Math.exp(-k / 8));
    const v = c * 100 * (1 + Math.floor(k * 1.5));
    cnt.push(c);
    vol.push(v);
    count += c;
    volume += v;
    if (c) maxvol = Math.max(maxvol, 100 * (1 + Math.floor(k * 1.5)));
  }
  const t = new Table('count:i;volume:i;volume:q;maxvol:i;vol_dist:31i;count_dist:31i');
  t.addRow([count, volume, volume, maxvol, vol, cnt]);
  return t;
}

function level2Day(s, d, withOrders) {
  const salt = d * 16;
  const buy = [0, 1, 2, 3].map((k) => BigInt(Math.floor(unit(s.seed, salt, 60 + k) * 1e8)));
  const sell = [0, 1, 2, 3].map((k) => BigInt(Math.floor(unit(s.seed, salt, 70 + k) * 1e8)));
  const row = {
    s, time: M.dayStart(d), buy, sell,
    order: [0, 1].map((k) => Math.floor(unit(s.seed, salt, 80 + k) * 5000)),
    notice: [0, 1, 2, 3].map((k) => Math.floor(unit(s.seed, salt, 90 + k) * 100)),
    crep_buy: distRecord(s, salt + 1), crep_sell: distRecord(s, salt + 2),
  };
  if (withOrders) {
    row.order_buy = distRecord(s, salt + 3);
    row.order_sell = distRecord(s, salt + 4);
  }
  return row;
}

const L2_DAY = {
  time: 'i', buy: '4q', sell: '4q', order: '2i', notice: '4i', crep_buy: 't', crep_sell: 't',
  order_buy: 't', order_sell: 't',
};

function orderSide(s, m, side) {
  const t = new Table('allvol:f;avgprice:f;newvol:f;wdvol:f');
  const bar = M.minuteBar(s, m);
  const allvol = 1000 * (1 + Math.floor(unit(s.seed, m, side + 1) * 900));
  t.addRow([allvol, roundTo(bar.close * (side ? 1.01 : 0.99), s.priceDigits),
    100 * Math.floor(unit(s.seed, m, side + 3) * 300), 100 * Math.floor(unit(s.seed, m, side + 5) * 100)]);
  return t;
}

function l2Minutes(s, clock) {
  return clock.dayMinutes(s, clock.day).map((b) => ({
    s, time: b.time,
    avg_buy: 100 * (1 + Math.floor(unit(s.seed, b.m, 110) * 30)),
    avg_sell: 100 * (1 + Math.floor(unit(s.seed, b.m, 111) * 30)),
    allorder_buy: orderSide(s, b.m, 0), allorder_sell: orderSide(s, b.m, 10),
  }));
}

function queueSide(s, price, clock, side) {
  const t = new Table('price:f;count:i;tickcount:i;queue:t');
  const book = M.bookLevels(s, price, 10, clock.minute);
  const prices = side ? book.sellprice : book.buyprice;
  prices.forEach((p, k) => {
    const orders = new Table('stat:i;vol:f');
    const n = k === 0 ? 20 : 0;
    for (let i = 0; i < n; ++i) {
      orders.addRow([unit(s.seed, clock.minute, 400 + i) < 0.1 ? 1 : 0,
        100 * (1 + Math.floor(unit(s.seed, clock.minute, 500 + i + side * 50) * 99))]);
    }
    t.addRow([p, 5 + Math.floor(unit(s.seed, clock.minute, 600 + k + side * 20) * 95),
      Math.floor(unit(s.seed, clock.minute, 700 + k + side * 20) * 50), orders]);
  });
  return t;
}

// ---- splits -------------------------------------------------------------------

function splitEvents(s, clock) {
  const out = [];
  for (let k = 0; ; ++k) {
    const d = 60 + 250 * k + (s.seed % 40);
    if (d > clock.day) break;
    const give = [0, 0.1, 0.2, 0.3][Math.floor(unit(s.seed, k, 120) * 4)];
    const pei = unit(s.seed, k, 121) < 0.3 ? 0.1 : 0;
    out.push({ s, time: M.dayStart(d), profit: roundTo(0.05 + unit(s.seed, k, 122) * 0.5, 2), give, pei,
      peiprice: pei ? roundTo(s.base * 0.8, 2) : 0 });
  }
  return out;
}

// ---- the snapshot -------------------------------------------------------------

function snapshot(s, clock, levels) {
  const d = clock.day;
  const day = clock.dayBar(s, d);
  const lastclose = clock.lastClose(s, d);
  const ticks = M.minuteTicks(s, clock.minute);
  const last = ticks[ticks.length - 1];
  const book = M.bookLevels(s, day.close, levels, clock.minute);
  const digits = s.priceDigits;
  const row = {
    s, time: clock.now, lastclose, open: day.open, high: day.high, low: day.low, new: day.close,
    close: day.close, price: day.close, volume: day.volume, amount: day.amount, nowvol: last.volume,
    avgprice: day.amount / day.volume, updn: roundTo(day.close - lastclose, digits),
    updnratio: roundTo((day.close - lastclose) / lastclose * 100, 2),
    advstop: roundTo(lastclose * 1.1, digits), decstop: roundTo(lastclose * 0.9, digits),
    settleprice: day.close, settle: day.close, presettle: lastclose, tickcount: day.tickcount,
    exchange: roundTo(day.volume / 1e6, 2), hilowratio: roundTo((day.high - day.low) / lastclose * 100, 2),
    buyvol: book.buyvolume.reduce((a, b) => a + b, 0), sellvol: book.sellvolume.reduce((a, b) => a + b, 0),
    buyprice: book.buyprice, sellprice: book.sellprice, buyvolume: book.buyvolume, sellvolume: book.sellvolume,
    inner: Math.floor(day.volume * 0.48), outter: day.volume - Math.floor(day.volume * 0.48),
    volunit: 100, tradeunit: 100, pricediff: 10 ** -digits,
  };
  for (let k = 1; k <= 5; ++k) {
    row[`buyprice${k}`] = book.buyprice[k - 1] === undefined ? 0 : book.buyprice[k - 1];
    row[`sellprice${k}`] = book.sellprice[k - 1] === undefined ? 0 : book.sellprice[k - 1];
    row[`buyvol${k}`] = book.buyvolume[k - 1] === undefined ? 0 : book.buyvolume[k - 1];
    row[`sellvol${k}`] = book.sellvolume[k - 1] === undefined ? 0 : book.sellvolume[k - 1];
  }
  return row;
}

const SNAPSHOT_FIELDS = {
  obj: '32c', time: 'i', marketname: '16c', marketshortname: '8c', memo: '32c', addself_time: 'i',
  tickcount: 'i',
};
const DYNA_DEFAULTS = ['lastclose', 'open', 'high', 'low', 'new', 'volume', 'amount', 'nowvol', 'avgprice',
  'updn', 'updnratio', 'advstop', 'decstop', 'settleprice', 'buyprice', 'buyvolume', 'sellprice', 'sellvolume',
  'tickcount', 'inner', 'outter', 'exchange'];

function snapshotCatalogue(levels) {
  const c = { ...SNAPSHOT_FIELDS };
  for (const name of ['lastclose', 'open', 'high', 'low', 'new', 'close', 'price', 'volume', 'amount', 'nowvol',
    'avgprice', 'updn', 'updnratio', 'advstop', 'decstop', 'settleprice', 'settle', 'presettle', 'exchange',
    'hilowratio', 'buyvol', 'sellvol', 'inner', 'outter', 'volunit', 'tradeunit', 'pricediff']) c[name] = 'f';
  for (let k = 1; k <= 5; ++k) {
    for (const n of ['buyprice', 'sellprice', 'buyvol', 'sellvol']) c[`${n}${k}`] = 'f';
  }
  for (const n of ['buyprice', 'sellprice', 'buyvolume', 'sellvolume']) c[n] = `${levels}f`;
  c.marketname = { spec: '16c', get: (r) => (r.s.market === 'SZ' ? '深圳' : '上海') };
  c.marketshortname = { spec: '8c', get: (r) => r.s.market };
  return c;
}

// ---- the kinds of the service ------------------------------------------------

const BAR_FIELDS = {
  time: 'i', open: 'f', high: 'f', low: 'f', close: 'f', price: 'f', volume: 'f', amount: 'f', avgprice: 'f',
  tickcount: 'i', advance: 'i', decline: 'i',
};
const TICK_FIELDS = {
  time: 'i', price: 'f', close: 'f', volume: 'f', amount: 'f', nowvol: 'f', tickcount: 'i', outter: 'h',
  buyprice: '10f', sellprice: '10f', buyvolume: '10f', sellvolume: '10f',
};
const TICK_DEFAULTS = ['price', 'volume', 'amount', 'tickcount', 'outter', 'nowvol'];

const tick = {
  kind: 'series', catalogue: TICK_FIELDS, defaults: TICK_DEFAULTS, keepLast: false,
  rows: (s, clock) => todayTicks(s, clock),
};

module.exports = {
  kline: {
    kind: 'series', catalogue: BAR_FIELDS, keepLast: true,
    defaults: (req, s) => ['open', 'high', 'low', 'close', 'volume', 'amount', 'tickcount']
      .concat(s && s.kind === 'index' ? ['advance', 'decline'] : []),
    check: (req) => (req.params.k_period === 'tick' || parsePeriod(req.params.k_period) ? null : '不支持的周期'),
    delegate: (req) => (req.params.k_period === 'tick' ? tick : null),
    rows: (s, clock, req, from) => {
      const p = parsePeriod(req.params.k_period);
      return p.minutes ? minuteGroupBars(s, clock, p.minutes, from) : dayGroupBars(s, clock, p.group, from);
    },
  },
  min: {
    kind: 'series', keepLast: true,
    catalogue: { time: 'i', price: 'f', volume: 'f', amount: 'f', avgprice: 'f', tickcount: 'i', buyvol: '5i',
      sellvol: '5i' },
    defaults: ['price', 'volume', 'amount', 'buyvol', 'sellvol', 'tickcount', 'avgprice'],
    rows: (s, clock) => todayMinutes(s, clock),
  },
  tick,
  mmpex: tick,
  report: {
    kind: 'series', keepLast: false, catalogue: { time: 'i', price: 'f',
      volume: { spec: 'i', get: (r) => (r.outter ? r.nowvol : -r.nowvol) } },
    defaults: ['price', 'volume'], fixed: true,
    rows: (s, clock) => todayTicks(s, clock),
  },
  split: {
    kind: 'series', keepLast: true, fixed: true,
    catalogue: { time: 'i', profit: 'f', give: 'f', pei: 'f', peiprice: 'f' },
    defaults: ['profit', 'give', 'pei', 'peiprice'],
    rows: (s, clock) => splitEvents(s, clock),
  },
  l2min: {
    kind: 'series', keepLast: true,
    catalogue: { time: 'i', avg_buy: 'f', avg_sell: 'f', allorder_buy: 't', allorder_sell: 't' },
    defaults: ['avg_buy', 'avg_sell', 'allorder_buy', 'allorder_sell'],
    rows: (s, clock) => l2Minutes(s, clock),
  },
  l2day: {
    kind: 'series', keepLast: true, catalogue: L2_DAY, fixed: true,
    defaults: ['buy', 'sell', 'order', 'notice', 'crep_buy', 'crep_sell'],
    rows: (s, clock) => {
      const out = [];
      for (let d = Math.max(0, clock.day - (MINUTE_HISTORY_DAYS - 1)); d <= clock.day; ++d) {
        out.push(level2Day(s, d, false));
      }
      return out;
    },
  },
  l2today: {
    kind: 'nested-snapshot', catalogue: L2_DAY, fixed: true,
    defaults: ['buy', 'sell', 'order', 'notice', 'crep_buy', 'crep_sell', 'order_buy', 'order_sell'],
    rows: (s, clock) => [level2Day(s, clock.day, true)],
  },
  dyna: {
    kind: 'snapshot', keys: ['obj', 'time'], catalogue: snapshotCatalogue(5), defaults: DYNA_DEFAULTS,
    rows: (s, clock) => snapshot(s, clock, 5),
  },
  dynaex: {
    kind: 'snapshot', keys: ['obj', 'time'], catalogue: snapshotCatalogue(10), defaults: DYNA_DEFAULTS,
    rows: (s, clock) => snapshot(s, clock, 10),
  },
  queue: {
    kind: 'snapshot', keys: ['obj'], fixed: true,
    catalogue: { obj: '32c', buyqueue: 't', sellqueue: 't' },
    defaults: ['buyqueue', 'sellqueue'],
    rows: (s, clock) => {
      const price = clock.dayBar(s, clock.day).close;
      return { s, buyqueue: queueSide(s, price, clock, 0), sellqueue: queueSide(s, price, clock, 1) };
    },
  },
  // For the information service, which shares the snapshot.
  snapshot, snapshotCatalogue, DYNA_DEFAULTS, parsePeriod,
};
