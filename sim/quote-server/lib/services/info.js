// The information services: object facts, markets, finance, notices, news,
// watch-list blocks, information-mine titles and the data ids (ETF flow,
// IOPV, order-book events).
'use strict';

const M = require('../market');
const { Table } = require('../table');
const { objects, whereValues, timeRange } = require('../request');
const quote = require('./quote');
const { unit, roundTo, hashText } = M;

const KIND_NAME = { stock: '股份', bstock: 'B股', fund: '基金', index: '指数' };
const KIND_TYPE = { stock: 1, bstock: 1, fund: 2, index: 0 };
const TYPE_NAME = { stock: 'A股', bstock: 'B股', fund: '基金', index: '指数' };
const SESSIONS = [34200, 41400, 46800, 54000];

// Codes that market-wide answers (notices, blocks) draw from.
const UNIVERSE = ['SH600000.stk', 'SH600036.stk', 'SH601318.stk', 'SZ000001.stk', 'SZ000002.stk',
  'SZ300750.stk', 'SH510300.fnd', 'SZ159915.fnd', 'SH000001.idx', 'SZ399001.idx'];

function facts(s, clock) {
  return {
    s, time: M.dayStart(clock.day), label: s.label, name: KIND_NAME[s.kind] + s.label,
    type: KIND_TYPE[s.kind], attr: s.kind === 'bstock' ? 16 : 0, pricedigit: s.priceDigits, volunit: 100,
    open_close_num: 2, open_close_time: SESSIONS, typename: TYPE_NAME[s.kind], market: s.market,
  };
}

const FACT_FIELDS = {
  obj: '32c', time: 'i', label: '12c', name: '32c', type: 'i', attr: 'i', pricedigit: 'i', volunit: 'i',
  open_close_num: 'i', open_close_time: '12i', typename: '16c', market: '4c',
};
const FACT_DEFAULTS = ['label', 'name', 'type', 'attr', 'pricedigit', 'volunit', 'open_close_num',
  'open_close_time', 'typename'];

const FINANCE_FIELDS = ['earnps', 'assetps', 'rona', 'cashps', 'accufundps', 'unapproprofitps', 'rateonequity',
  'profitinc', 'incomeinc', 'grossprofit', 'adjassetps', 'asset', 'floatasset', 'fixedasset', 'intasset',
  'floatdebet', 'longdebet', 'alldebet', 'hoderequity', 'capitalfund', 'cashfloat', 'investfloat', 'raisefloat',
  'cashinc', 'mainincome', 'mainprofit', 'tradeprofit', 'investprofit', 'otherbalance', 'allprofit', 'netprofit',
  'unapproprofit', 'totalshare', 'norestrictshare', 'ashare', 'bshare', 'foreignshare', 'otherfloatshare',
  'restrictshare', 'nationshare', 'natcorpshare', 'domestcorpshare', 'domestindshare', 'otherlaunchshare',
  'raisecorpshare', 'foreigncorpshare', 'foreingIndshare', 'preforothershare'];

// A finance figure: shares in 10 000 shares, money in 10 000 yuan, per-share and ratio figures small.
function financeValue(s, name) {
  const x = unit(s.seed, hashText(name), 8);
  if (name.endsWith('share')) return roundTo(1000 + x * 99000, 2);
  if (name.endsWith('ps')) return roundTo(x * 5, 4);
  if (/inc$|rona|rateonequity|grossprofit/.test(name)) return roundTo(x * 60 - 10, 2);
  return roundTo(x * 1e6, 2);
}

function financeTable(s, clock) {
  const columns = ['time:i', 'pubdate:i', 'repdate:i', 'floatdate:i'].concat(FINANCE_FIELDS.map((n) => `${n}:f`));
  const t = new Table(columns.join(';'));
  // The last report: the end of the quarter before the clock's month.
  const date = new Date((clock.now + M.ZONE) * 1000);
  const quarterEnd = new Date(Date.UTC(date.getUTCFullYear(), Math.floor(date.getUTCMonth() / 3) * 3, 0));
  const ymd = (d) => d.getUTCFullYear() * 10000 + (d.getUTCMonth() + 1) * 100 + d.getUTCDate();
  const pub = new Date(quarterEnd.getTime() + 30 * 86400000);
  t.addRow([quarterEnd.getTime() / 1000 - M.ZONE, ymd(pub), ymd(quarterEnd), 20000101 + (s.seed % 20) * 10000]
    .concat(FINANCE_FIELDS.map((n) => financeValue(s, n))));
  return t;
}

// Notices of the market: minute m has one when its draw is below 0.2.
function noticeOfMinute(m) {
  if (unit(0x4e4f5449, m, 1) >= 0.2) return null;
  const code = UNIVERSE[Math.floor(unit(0x4e4f5449, m, 2) * UNIVERSE.length)];
  const end = M.minuteEnd(m);
  const local = new Date((end + M.ZONE) * 1000);
  return {
    m, code, time: local.getUTCHours() * 100 + local.getUTCMinutes(),
    type: 1 + Math.floor(unit(0x4e4f5449, m, 3) * 23),
    data: Math.floor(unit(0x4e4f5449, m, 4) * 1000000),
  };
}

function noticesOfToday(clock, after = -1) {
  const out = [];
  for (let m = Math.max(clock.day * M.MINUTES_PER_DAY, after + 1); m <= clock.minute; ++m) {
    const n = noticeOfMinute(m);
    if (n) out.push(n);
  }
  return out;
}

function noticeTable(list) {
  const t = new Table('obj:16c;time:h;type:h;data:I');
  for (const n of list) t.addRow([n.code, n.time, n.type, n.data]);
  return t;
}

function blockMembers(block) {
  const h = hashText(block);
  const n = 3 + (h % 4);
  const order = UNIVERSE.slice().sort((a, b) => unit(h, hashText(a), 9) - unit(h, hashText(b), 9));
  return order.slice(0, n);
}

// ---- indicators -------------------------------------------------------------

const INDICATORS = {
  MA: { params: [5, 10, 20, 30], lines: (p) => p.map((_, i) => `MA${i + 1}`) },
  VOL: { params: [5, 10], lines: () => ['VOLUME', 'MAVOL1', 'MAVOL2'] },
  MACD: { params: [12, 26, 9], lines: () => ['DIF', 'DEA', 'MACD'] },
};
const INDICATOR_BARS = 200;

function average(values, n) {
  const out = [];
  let sum = 0;
  for (let i = 0; i < values.length; ++i) {
    sum += values[i];
    if (i >= n) sum -= values[i - n];
    if (i >= n - 1) out.push(sum / n);
  }
  return out;
}

function ema(values, n) {
  const out = [];
  let e = values[0];
  for (const v of values) {
    e = (2 * v + (n - 1) * e) / (n + 1);
    out.push(e);
  }
  return out;
}

// Lines of an indicator over bars: [{name, offset, values}].
function indicatorLines(name, params, bars) {
  const close = bars.map((b) => b.close);
  if (name === 'MA') {
    return params.map((n, i) => ({ name: `MA${i + 1}`, offset: n - 1, values: average(close, n) }));
  }
  if (name === 'VOL') {
    const vol = bars.map((b) => b.volume);
    return [{ name: 'VOLUME', offset: 0, values: vol }].concat(
      params.slice(0, 2).map((n, i) => ({ name: `MAVOL${i + 1}`, offset: n - 1, values: average(vol, n) })));
  }
  const [fast, slow, signal] = params;
  const dif = ema(close, fast).map((v, i) => v - ema(close, slow)[i]);
  const dea = ema(dif, signal);
  return [{ name: 'DIF', offset: 0, values: dif }, { name: 'DEA', offset: 0, values: dea },
    { name: 'MACD', offset: 0, values: dif.map((v, i) => 2 * (v - dea[i])) }];
}

function indicatorParams(name, text) {
  const given = (text || '').split(',').filter((x) => x !== '').map(Number);
  const def = INDICATORS[name].params;
  return def.map((p, i) => (Number.isFinite(given[i]) && given[i] > 0 ? Math.round(given[i]) : p));
}

// One drawing instruction: the indicator's title as a text at the newest
// bar, with one point there (position counted from the first bar, the close).
function indicatorDrawing(name, params, bars) {
  const draw = new Table('type:i;width:h;attrib:h;instdata:h;lastcalc:h;color:i;textdata:t;drawdata:t');
  if (!bars.length) return draw;
  const texts = new Table('text:32c');
  texts.addRow([`${name}(${params.join(',')})`]);
  const points = new Table('pos:i;value:f;data:i');
  points.addRow([bars.length - 1, bars[bars.length - 1].close, bars[bars.length - 1].time]);
  draw.addRow([1, 1, 0, 0, 1, 0xffffff, texts, points]);
  return draw;
}

function indicatorAnswer(req, clock, security = M.security) {
  const name = (req.params.title || '').toUpperCase();
  if (!INDICATORS[name]) return { exception: '指标不存在' };
  const params = indicatorParams(name, req.params.parameter);
  const period = req.params.k_period || '1d';
  if (!quote.parsePeriod(period)) return { exception: '不支持的周期' };
  const t = new Table('obj:32c;result:t;draw:t');
  for (const code of objects(req)) {
    const s = security(code);
    const bars = quote.kline.rows(s, clock, { params: { k_period: period } }, null).slice(-INDICATOR_BARS);
    const result = new Table('line:t');
    for (const line of indicatorLines(name, params, bars)) {
      const inner = new Table(`name:16c;offset:i;value:${Math.max(1, line.values.length)}f`);
      inner.addRow([line.name, line.offset, line.values]);
      result.addRow([inner]);
    }
    t.addRow([code, result, indicatorDrawing(name, params, bars)]);
  }
  return { table: t };
}

function indicatorQuery(req) {
  const names = whereValues(req, 'name');
  const t = new Table('name:32c;parameter:64c;inditype:i;attrib:i;extranum:i;extradata:7i;export:t');
  for (const raw of names) {
    const name = raw.toUpperCase();
    if (!INDICATORS[name]) return { exception: '指标不存在' };
    const params = INDICATORS[name].params;
    const out = new Table('type:i;move:i;attrib:i;color:i;name:16c;varpos:i;attribex:i');
    INDICATORS[name].lines(params).forEach((line, i) => {
      out.addRow([name === 'VOL' && i === 0 ? 2 : 0, 0, 0, [0xffffff, 0x00ffff, 0xff00ff, 0x00ff00][i % 4], line, i, 0]);
    });
    t.addRow([name, params.join(','), name === 'MA' ? 0 : 1, 0, params.length, params, out]);
  }
  return { table: t };
}

// ---- the data ids -------------------------------------------------------------

// How many trading days before today a data-id request can reach.
const DID_DAYS_BACK = 20;

// The trading days a data-id request covers, {first, last}: today alone; with
// history_days=N the N days before today without today; with a time bound
// (">=" or ">") before today, the days from that bound's day up to today.
// At most DID_DAYS_BACK days back, never before day 0.
function didDays(clock, req) {
  const back = parseInt(req.params.history_days, 10);
  if (back > 0) return { first: Math.max(0, clock.day - Math.min(back, DID_DAYS_BACK)), last: clock.day - 1 };
  const { from } = timeRange(req);
  let first = clock.day;
  if (from !== null) {
    const day = Math.floor((M.minuteAt(from) + 1) / M.MINUTES_PER_DAY);
    first = Math.max(0, clock.day - DID_DAYS_BACK, Math.min(clock.day, day));
  }
  return { first, last: clock.day };
}

// Calls visit(m, firstOfDay) for every minute of those days that has
// happened: whole earlier days, today up to the clock.
function forEachDidMinute(clock, req, visit) {
  const { first, last } = didDays(clock, req);
  for (let d = first; d <= last; ++d) {
    const end = d === clock.day ? clock.minute : (d + 1) * M.MINUTES_PER_DAY - 1;
    for (let m = d * M.MINUTES_PER_DAY; m <= end; ++m) visit(m, m === d * M.MINUTES_PER_DAY);
  }
}

// A time stamp as the data ids carry it: the system's 64-bit time word, whole
// seconds since 1900 in bits 0-43 (milliseconds and microseconds 0).
function stampWord(seconds) {
  return BigInt(seconds) + 2208988800n;
}

// One minute's purchases and redemptions (0 or 1 each) and their volumes.
function etfFlowOfMinute(s, m) {
  const buy = unit(s.seed, m, 130) < 0.3 ? 1 : 0;
  const sell = unit(s.seed, m, 131) < 0.2 ? 1 : 0;
  return {
    buy, sell, price: M.minuteBar(s, m).close,
    buyVol: buy * 1000000 * (1 + Math.floor(unit(s.seed, m, 132) * 5)),
    sellVol: sell * 1000000 * (1 + Math.floor(unit(s.seed, m, 133) * 5)),
  };
}

const DIDS = {
  // ETF purchase and redemption flow, cumulative from each day's first minute,
  // one record a minute.
  100130: {
    schema: 'UpdateTime:T;EtfBuyNumber:I;EtfSellNumber:I;EtfBuyMoney:p;EtfSellMoney:p;EtfBuyAmount:v;EtfSellAmount:v',
    rows: (s, clock, req) => {
      const out = [];
      let acc = [];
      forEachDidMinute(clock, req, (m, firstOfDay) => {
        if (firstOfDay) acc = [0, 0, 0, 0, 0, 0];
        const f = etfFlowOfMinute(s, m);
        acc[0] += f.buy; acc[1] += f.sell; acc[2] += f.buyVol * f.price; acc[3] += f.sellVol * f.price;
        acc[4] += f.buyVol; acc[5] += f.sellVol;
        out.push({ time: M.minuteEnd(m), cells: [stampWord(M.minuteEnd(m)), acc[0], acc[1],
          { value: roundTo(acc[2], 3), precision: 3 }, { value: roundTo(acc[3], 3), precision: 3 },
          { value: acc[4], precision: 0 }, { value: acc[5], precision: 0 }] });
      });
      return out;
    },
  },
  // IOPV: the fund's indicative value each minute.
  100102: {
    schema: 'UpdateTime:T;Price:p',
    rows: (s, clock, req) => {
      const out = [];
      forEachDidMinute(clock, req, (m) => {
        const v = roundTo(M.minuteBar(s, m).close * (1 + 0.002 * (unit(s.seed, m, 140) - 0.5)), 3);
        out.push({ time: M.minuteEnd(m), cells: [stampWord(M.minuteEnd(m)), { value: v, precision: 3 }] });
      });
      return out;
    },
  },
  // Order-book level events: one per trade, at a level from -10 to 9.
  100132: {
    schema: 'updateTime:T;Pos:i;Vol:i;Price:p',
    rows: (s, clock) => {
      const out = [];
      for (let m = clock.day * M.MINUTES_PER_DAY; m <= clock.minute; ++m) {
        M.minuteTicks(s, m).forEach((t, i) => {
          const pos = Math.floor(unit(s.seed, m, 150 + i) * 20) - 10;
          const tick = 10 ** -s.priceDigits;
          const price = roundTo(pos < 0 ? t.price + (-pos) * tick : t.price - pos * tick, s.priceDigits);
          out.push({ time: t.time, cells: [{ seconds: t.time, millis: 10 * i }, pos, t.volume,
            { value: price, precision: s.priceDigits }] });
        });
      }
      return out;
    },
  },
};

module.exports = {
  UNIVERSE, FACT_FIELDS, FACT_DEFAULTS, FINANCE_FIELDS, INDICATORS, DIDS, facts, financeTable,
  noticeOfMinute, noticesOfToday, noticeTable, blockMembers, indicatorAnswer, indicatorQuery, indicatorLines,
};
