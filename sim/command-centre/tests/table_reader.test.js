// The reader against the worked examples of docs/formats/table-buffer.md and
// against buffers it must refuse; what it reads writes back the same bytes.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Table } = require('../../quote-server/lib/table');
const { readTable, TableBufferError } = require('../lib/table_reader');

const EXAMPLE_56 =
  '01000000380000002c00000004000000736e3a69000000000000000000000000000000000000000000000000' +
  '020000000500000007000000';
const EXAMPLE_286 =
  '010000001e0100008c000000210000006b3d636f64653a34633b70783a703b733a733b7375623a743b623a623b746d' +
  '3a54010000007103000000723d390100000003000000737663020000006b6c00000000000000000000000000000000' +
  '0100000007000000ffffffff000000000000000000000000000000000000000000000000000000000000000000800200' +
  '00003630303000000000c409000000000002000000000000000002000000c6d6000000004a000000010000004a000000' +
  '3e0000000b0000003c783a693b6e616d653a7302000000696e0000000000000000000000000000000000000000000000' +
  '00000000004001000000feffffff0000000000000000000000000200000001020000000000000000fa00000000f15365';

test('the 56-byte example: one int column, two rows', () => {
  const t = readTable(Buffer.from(EXAMPLE_56, 'hex'));
  assert.strictEqual(t.schema.toString(), 'sn:i');
  assert.deepStrictEqual(t.rows, [[5], [7]]);
  assert.strictEqual(t.encode().toString('hex'), EXAMPLE_56);
});

test('the 286-byte example: properties, nulls, a nested table, the extra text', () => {
  const t = readTable(Buffer.from(EXAMPLE_286, 'hex'));
  assert.strictEqual(t.name.toString(), 'q');
  assert.deepStrictEqual(t.columns.map((c) => c.nameText), ['code', 'px', 's', 'sub', 'b', 'tm']);
  assert.strictEqual(t.rows[0][0], '6000');
  assert.strictEqual(t.rows[0][1], 0x02000000000009C4n);
  assert.strictEqual(t.rows[0][2], '浦');
  const inner = t.rows[0][3];
  assert.ok(inner instanceof Table);
  assert.strictEqual(inner.name.toString(), 'in');
  assert.strictEqual(inner.key, 0);
  assert.strictEqual(inner.rows[0][0], -2);
  assert.ok(inner.nulls.has(1));
  assert.strictEqual(t.rows[1][3], null);
  assert.deepStrictEqual(t.rows[1][4], Buffer.from([1, 2]));
  assert.deepStrictEqual(t.rows[1][5], { seconds: 1700000000, millis: 250 });
  assert.ok(t.nulls.has(8), 'cell (1, 2) is null');
  assert.strictEqual(t.props[0].texts[0].key.toString(), 'svc');
  assert.strictEqual(t.props[0].texts[0].value.toString(), 'kl');
  assert.deepStrictEqual(t.props[2].ints, [{ key: 7, value: -1 }]);
  // Written again without the extra text: the same bytes but for E.
  const again = readTable(t.encode('r=9'));
  assert.strictEqual(again.encode('r=9').toString('hex'), EXAMPLE_286);
});

test('every column type and the older form', () => {
  const w = new Table('a:c;b:C;c:h;d:H;e:i;f:I;g:q;h:Q;i:f;j:d;k:s;l:t;m:b;n:T;o:p;p:v;q:3i;r:6c;s:0i', 'all');
  const sub = new Table('x:s', 'sub');
  sub.addRow(['内层']);
  w.addRow([-1, 255, -300, 65000, -70000, 4000000000, -5n, 18446744073709551615n, 1.5, -2.25, '文本', sub,
    Buffer.from('bin'), { seconds: 3, millis: 4 }, 5n, 6n, [1, 2, 3], 'SH6000', undefined]);
  const bytes = w.encode();
  const t = readTable(bytes);
  assert.deepStrictEqual(t.rows[0].slice(0, 11),
    [-1, 255, -300, 65000, -70000, 4000000000, -5n, 18446744073709551615n, 1.5, -2.25, '文本']);
  assert.strictEqual(t.rows[0][11].rows[0][0], '内层');
  assert.deepStrictEqual(t.rows[0].slice(12), [Buffer.from('bin'), { seconds: 3, millis: 4 }, 5n, 6n, [1, 2, 3],
    'SH6000', undefined]);
  assert.ok(t.encode().equals(bytes));

  // ROWS_AT right after the extra text: no properties, no null map.
  const older = Buffer.from('01000000' + '24000000' + '1c000000' + '04000000' + '736e3a69' + '00000000' +
    '00000000' + '01000000' + '09000000', 'hex');
  const o = readTable(older);
  assert.deepStrictEqual(o.rows, [[9]]);
});

test('buffers that hold no table are refused', () => {
  const good = Buffer.from(EXAMPLE_56, 'hex');
  const cases = {
    'no bytes': Buffer.alloc(0),
    'cut short': good.subarray(0, 50),
    'ROWS_AT inside the texts': Buffer.concat([good.subarray(0, 8), Buffer.from('10000000', 'hex'), good.subarray(12)]),
    'ROWS_AT past the end': Buffer.concat([good.subarray(0, 8), Buffer.from('ff000000', 'hex'), good.subarray(12)]),
    'rows that cannot fit': Buffer.concat([good.subarray(0, 44), Buffer.from('ffffff0f', 'hex'), good.subarray(48)]),
  };
  for (const [name, bytes] of Object.entries(cases)) {
    assert.throws(() => readTable(bytes), TableBufferError, name);
  }
  // 65 levels of nesting.
  let t = new Table('x:i', '');
  t.addRow([1]);
  for (let i = 0; i < 64; ++i) {
    const outer = new Table('t:t', '');
    outer.addRow([t]);
    t = outer;
  }
  assert.throws(() => readTable(t.encode()), TableBufferError);
});
