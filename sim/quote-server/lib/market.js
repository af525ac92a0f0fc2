// The simulated market: a trading calendar, a clock, and closed-form,
// deterministic values of every security, so that the same code and time
// always give the same numbers (README.md, "Data rules", gives the formulas).
//
// Trading days are the weekdays from Monday 2020-01-06 on (day index d = 0,
// 1, ...); each has 240 trading minutes j, 09:30-11:30 and 13:00-15:00 in
// UTC+8. A minute's serial number is m = 240 d + j and its time the end of the
// minute. The clock stands on one minute: every minute up to it has happened.
'use strict';

const { gbk } = require('./table');

const MINUTES_PER_DAY = 240;
const FIRST_DAY = Date.UTC(2020, 0, 6) / 86400000; // a Monday, in days since 1970
const ZONE = 8 * 3600;

function fmix(h) {
  h ^= h >>> 16;
  h = Math.imul(h, 0x85ebca6b);
  h ^= h >>> 13;
  h = Math.imul(h, 0xc2b2ae35);
  h ^= h >>> 16;
  return h >>> 0;
}

// FNV-1a over the GBK bytes of a text.
function hashText(text) {
  let h = 0x811c9dc5;
  for (const b of gbk(text)) h = Math.imul(h ^ b, 0x01000193) >>> 0;
  return h >>> 0;
}

// A uniform number in [0, 1) from a seed and two integers.
function unit(seed, n, salt) {
  const inner = fmix((Math.imul(n | 0, 0x9e3779b1) + Math.imul(salt | 0, 0x85ebca77)) >>> 0);
  return fmix((seed ^ inner) >>> 0) / 4294967296;
}

function roundTo(x, digits) {
  const f = 10 ** digits;
  return Math.round(x * f) / f;
}

// Trading day index -> start of its date (local midnight) in seconds since 1970.
function dayStart(d) {
  const week = Math.floor(d / 5);
  const calendarDay = FIRST_DAY + week * 7 + (d - week * 5);
  return calendarDay * 86400 - ZONE;
}

// Minutes from local midnight at which trading minute j begins.
function localMinute(j) {
  return j < 120 ? 570 + j : 780 + (j - 120);
}

function minuteEnd(m) {
  const d = Math.floor(m / MINUTES_PER_DAY);
  return dayStart(d) + (localMinute(m - d * MINUTES_PER_DAY) + 1) * 60;
}

// The last trading minute that has ended at or before a time (seconds).
function minuteAt(seconds) {
  const localDay = Math.floor((seconds + ZONE) / 86400);
  let offset = localDay - FIRST_DAY;
  const week = Math.floor(offset / 7);
  let wd = offset - week * 7;
  let d = week * 5 + Math.min(wd, 5);
  let minuteOfDay = Math.floor((seconds + ZONE - localDay * 86400) / 60);
  if (wd >= 5) return d * MINUTES_PER_DAY - 1; // weekend: Friday's close
  let done; // minutes of the day complete
  if (minuteOfDay < 571) done = 0;
  else if (minuteOfDay < 691) done = minuteOfDay - 570;
  else if (minuteOfDay < 781) done = 120;
  else done = Math.min(240, minuteOfDay - 660);
  return d * MINUTES_PER_DAY + done - 1;
}

// What is fixed of one security: its seed, kind and price level.
function security(code) {
  const seed = hashText(code);
  const upper = code.toUpperCase();
  const digits = upper.replace(/^[A-Z]+/, '').replace(/\..*$/, '');
  const market = /^[A-Z]{2}/.test(upper) ? upper.slice(0, 2) : (/\.([A-Z]{2})$/.exec(upper) || [])[1] || '';
  let kind = 'stock';
  if (upper.endsWith('.IDX') || (market === 'SH' && digits.startsWith('000')) || digits.startsWith('399')) kind = 'index';
  else if (upper.endsWith('.FND') || digits.startsWith('5') || digits.startsWith('15')) kind = 'fund';
  else if (digits.startsWith('900') || digits.startsWith('200')) kind = 'bstock';
  const base = kind === 'index' ? 1000 + (seed % 4000) : 5 + (seed % 9500) / 100;
  const priceDigits = kind === 'fund' ? 3 : 2;
  return {
    code, seed, kind, market, label: digits || code, base, priceDigits,
    phase1: (seed % 628) / 100, phase2: ((seed >>> 10) % 628) / 100,
  };
}

// The one-minute bar of minute serial m.
function minuteBar(s, m) {
  const close = (k) =>
    roundTo(s.base * (1 + 0.08 * Math.sin(k / 97 + s.phase1) + 0.03 * Math.sin(k / 13 + s.phase2) +
      0.004 * (unit(s.seed, k, 1) - 0.5)), s.priceDigits);
  const c = close(m);
  const o = close(m - 1);
  const spread = s.base * 0.002;
  const volume = 100 * (1 + Math.floor(unit(s.seed, m, 4) * 500));
  return {
    m,
    time: minuteEnd(m),
    open: o,
    close: c,
    high: roundTo(Math.max(o, c) + spread * unit(s.seed, m, 2), s.priceDigits),
    low: roundTo(Math.min(o, c) - spread * unit(s.seed, m, 3), s.priceDigits),
    volume,
    amount: volume * (o + c) / 2,
    tickcount: 2 + Math.floor(unit(s.seed, m, 5) * 4),
  };
}

// The trades of minute m: tick i at second floor(60 (i + 1) / (n + 1)) of the minute.
function minuteTicks(s, m) {
  const bar = minuteBar(s, m);
  const n = bar.tickcount;
  const lots = bar.volume / 100;
  const ticks = [];
  let left = lots;
  for (let i = 0; i < n; ++i) {
    const share = i === n - 1 ? left : Math.floor(lots / n);
    left -= share;
    const price = i === n - 1 ? bar.close
      : roundTo(bar.open + (bar.close - bar.open) * (i + 1) / n + s.base * 0.001 * (unit(s.seed, m, 10 + i) - 0.5),
        s.priceDigits);
    ticks.push({
      time: bar.time - 60 + Math.floor(60 * (i + 1) / (n + 1)),
      price,
      volume: share * 100,
      outter: unit(s.seed, m, 20 + i) < 0.5 ? 1 : 0,
    });
  }
  return ticks;
}

// Book levels around a price: level k (1-based) at price -/+ k ticks.
function bookLevels(s, price, n, salt) {
  const tick = 10 ** -s.priceDigits;
  const buyprice = [];
  const sellprice = [];
  const buyvolume = [];
  const sellvolume = [];
  for (let k = 1; k <= n; ++k) {
    buyprice.push(roundTo(price - k * tick, s.priceDigits));
    sellprice.push(roundTo(price + k * tick, s.priceDigits));
    buyvolume.push(100 * (1 + Math.floor(unit(s.seed, salt, 100 + k) * 50)));
    sellvolume.push(100 * (1 + Math.floor(unit(s.seed, salt, 200 + k) * 50)));
  }
  return { buyprice, sellprice, buyvolume, sellvolume };
}

// Aggregates consecutive one-minute bars into one bar (time: the last minute's).
function aggregate(bars, time) {
  const out = { time: time === undefined ? bars[bars.length - 1].time : time, open: bars[0].open,
    close: bars[bars.length - 1].close, high: -Infinity, low: Infinity, volume: 0, amount: 0, tickcount: 0 };
  for (const b of bars) {
    out.high = Math.max(out.high, b.high);
    out.low = Math.min(out.low, b.low);
    out.volume += b.volume;
    out.amount += b.amount;
    out.tickcount += b.tickcount;
  }
  return out;
}

// The clock: the serial number of the last minute that has happened.
class Clock {
  constructor(startMinute) {
    this.minute = startMinute;
    this.dayCache = new Map();
  }

  get day() {
    return Math.floor(this.minute / MINUTES_PER_DAY);
  }

  get now() {
    return minuteEnd(this.minute);
  }

  advance(n = 1) {
    this.minute += n;
  }

  // The one-minute bars of day d that have happened, in order.
  dayMinutes(s, d) {
    const first = d * MINUTES_PER_DAY;
    const last = Math.min(first + MINUTES_PER_DAY - 1, this.minute);
    const bars = [];
    for (let m = first; m <= last; ++m) bars.push(minuteBar(s, m));
    return bars;
  }

  // The daily bar of day d (today's so far), with a cache for finished days.
  dayBar(s, d) {
    const done = d < this.day;
    const key = `${s.seed}:${s.code}:${d}`;
    if (done && this.dayCache.has(key)) return this.dayCache.get(key);
    const bars = this.dayMinutes(s, d);
    if (!bars.length) return null;
    const bar = aggregate(bars, dayStart(d));
    bar.day = d;
    if (done) {
      if (this.dayCache.size > 200000) this.dayCache.clear();
      this.dayCache.set(key, bar);
    }
    return bar;
  }

  // Close of the day before day d.
  lastClose(s, d) {
    return minuteBar(s, d * MINUTES_PER_DAY - 1).close;
  }
}

module.exports = {
  MINUTES_PER_DAY, FIRST_DAY, ZONE, hashText, unit, roundTo, dayStart, localMinute, minuteEnd, minuteAt,
  security, minuteBar, minuteTicks, bookLevels, aggregate, Clock,
};
