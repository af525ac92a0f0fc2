#!/usr/bin/env node
// Prints, for a catalogue of requests covering every service and type the
// simulator serves and for hand-made tables of every column type, the
// encoded table and the facts it must decode to (lib/describe.js), for the
// C++ check of the encoder against table_frombuff:
//
//   case <TAB> name
//   buffer <TAB> base64
//   <fact lines>
//   end
'use strict';

const M = require('../lib/market');
const { Table, pfloat, vfloat } = require('../lib/table');
const { parseRequest } = require('../lib/request');
const { openAnswer, firstOf, nextOf, exceptionTable } = require('../lib/answers');
const { factLines } = require('../lib/describe');
const { startMinuteOf } = require('../lib/options');

const REQUESTS = [
  '/quote/kline?k_period=1d&where=obj=SH600000.stk&start=-30&count=30',
  '/quote/kline?k_period=1m&get_prefix=1&field=time,close,volume&where=obj=600000.SH,000001;time>=20240315013000',
  '/quote/kline?k_period=60m&where=obj=SZ000001.stk&start=-8&count=8',
  '/quote/kline?k_period=1w&where=obj=SH000001.idx&start=-4&count=4',
  '/quote/kline?k_period=1M&where=obj=SH510300.fnd&start=-3&count=3',
  '/quote/kline?k_period=1q&where=obj=SH600036.stk&start=-2&count=2',
  '/quote/kline?k_period=hy&where=obj=SH600036.stk',
  '/quote/kline?k_period=1y&where=obj=SH600036.stk',
  '/quote/kline?k_period=50d&where=obj=SH600036.stk',
  '/quote/kline?k_period=tick&where=obj=SH600036.stk&start=-3&count=3',
  '/quote/min?get_prefix=1&where=obj=SH600000.stk',
  '/quote/tick?k_period=tick&field=time,buyprice,sellprice,volume,outter&where=obj=SH600000.stk;time>=&start=-20&count=20',
  '/quote/tick?where=obj=SH600000.stk&start=0&count=0&ds_wait_sync=1',
  '/quote/report?where=obj=SH600000.stk&start=-10&count=10',
  '/quote/mmpex?k_period=1d&field=time,price&where=obj=SH600000.stk;time>=&start=-5&count=5',
  '/quote/split?k_period=1d&where=obj=SH600000.stk;time>=20200101000000;time<=20240401000000;',
  '/quote/dyna?where=obj=SH600000.stk,SZ000001.stk',
  '/quote/dyna?field=lastclose,new,buyprice,buyvolume,sellprice,sellvolume&where=obj=SH600000.stk',
  '/quote/dynaex?field=lastclose,new,buyprice,buyvolume,sellprice,sellvolume&where=obj=SH600000.stk',
  '/quote/l2min?where=obj=SH600000.stk;time>=20240315013000;',
  '/quote/l2day?where=obj=SH600000.stk;time>=20130313000000&count!=0',
  '/quote/l2today?where=obj=SH600000.stk&start=0&count=10',
  '/quote/queue?where=obj=SH600000.stk',
  '/objinfo/base?where=obj=SH600000.stk,SZ200001.stk,SH510300.fnd,SH000001.idx',
  '/objinfo/base?field=name,label,pricedigit,volunit&where=obj=SH600000.stk',
  '/objinfo/getinfo?field=time,new,volume,marketname&where=obj=SH600000.stk',
  '/objinfo/getinfo?field=obj,exchange,updnratio,lastclose,open,new,volume,amount,nowvol,high,low,advstop,decstop&where=obj=SH600000.stk,SZ000001.stk',
  '/marketinfo/base?where=market=SH,SZ',
  '/finance/basic_finance?where=obj=SH600000.stk',
  '/finance/basic_finance?where=data=SZ000001.stk',
  '/infonotice/notice?response_times=-1&response_mode=0',
  '/infonotice/noticestat?where=obj=SH600000.stk',
  '/news/spec?where=obj=SH600000.stk;did=',
  '/blockinfo/leaf?source=local&block=自选股1&cache_timeout=0',
  '/infomine/historytitle?where=obj=SH600000.stk',
  '/indicator/query?where=name=MACD;type=ind',
  '/indicator/ind?title=MA&parameter=5,10,20,30&where=obj=SH600000.stk&k_period=1d&k_split=0',
  '/indicator/ind?title=VOL&parameter=5,10&where=obj=SH600000.stk&k_period=5m',
  '/did?did=100130&field&where=obj=SH510300.fnd',
  '/did?did=100102&where=obj=SH510300.fnd&start=-5&count=5',
  '/did?did=100132&where=obj=SH510300&start=-64&count=64',
];

function handMade() {
  const out = [];
  const inner = new Table('<x:i;name:s', 'in');
  inner.addRow([-2, null]);
  inner.setNull(0, 1);
  const all = new Table("k=c:c;C:C;h:h;H:H;i:i;I:I;q:q;Q:Q;f:f;d:d;s:s;t:t;b:b;T:T;p:p;v:v;fix:6c;arr:3i;z:0i;'n;m':2f", '所有');
  all.addRow([-5, 250, -300, 65000, -70000, 4000000000, -(2n ** 40n), 2n ** 63n + 5n, 1.1, -2.5e300, '浦东',
    inner, Buffer.from([0, 1, 2]), { seconds: 1700000000, millis: 250 }, pfloat(-12.5, 2), vfloat(1234.5, 1),
    '600000', [1, -2, 3], 0, [0.5, -0.25]]);
  all.addRow([]);
  all.setNull(1, 4);
  all.setText('svc', '行情');
  all.setInt(3, 9, 1);
  out.push(['every column type', all]);
  out.push(['an empty table', new Table('', '')]);
  out.push(['an exception', exceptionTable(parseRequest('/quote/kline?where=obj=A'), '不支持的周期')]);
  return out;
}

function main() {
  const start = startMinuteOf('2024-03-15T10:30');
  const cases = handMade();
  for (const text of REQUESTS) {
    const clock = new M.Clock(start);
    const opened = openAnswer(parseRequest(text), clock);
    if (opened.exception) throw new Error(`${text}: ${opened.exception}`);
    const first = firstOf(opened.source);
    if (first.exception) throw new Error(`${text}: ${first.exception}`);
    cases.push([text, first.table]);
    clock.advance(1);
    const next = nextOf(opened.source);
    if (next && next.table) cases.push([`${text} (update)`, next.table]);
  }
  const lines = [];
  for (const [name, table] of cases) {
    lines.push(`case\t${name}`, `buffer\t${table.encode().toString('base64')}`, ...factLines(table), 'end');
  }
  process.stdout.write(`${lines.join('\n')}\n`);
}

main();
