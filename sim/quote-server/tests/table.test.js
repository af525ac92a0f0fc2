// The encoder against the worked examples of docs/formats/table-buffer.md, byte for byte.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Table, parseSchema, pfloat, vfloat } = require('../lib/table');

test('one int column, two rows: the 56-byte example', () => {
  const t = new Table('sn:i', '');
  t.addRow([5]);
  t.addRow([7]);
  assert.strictEqual(t.encode().toString('hex'),
    '01000000380000002c00000004000000736e3a69000000000000000000000000000000000000000000000000' +
    '020000000500000007000000');
});

test('an empty schema with no rows is 36 bytes', () => {
  const words = [1, 36, 32, 0, 0, 0, 0, 0, 0];
  const want = Buffer.concat(words.map((w) => { const b = Buffer.alloc(4); b.writeUInt32LE(w); return b; }));
  assert.deepStrictEqual(new Table('', '').encode(), want);
});

test('properties, nulls, a nested table and the extra text: the 286-byte example', () => {
  const inner = new Table('<x:i;name:s', 'in');
  inner.addRow([-2, null]);
  inner.setNull(0, 1);
  const w = new Table('k=code:4c;px:p;s:s;sub:t;b:b;tm:T', 'q');
  w.addRow(['6000', { value: 12.5, precision: 2 }, '浦', inner, null, undefined]);
  w.addRow([undefined, undefined, null, null, Buffer.from([1, 2]), { seconds: 1700000000, millis: 250 }]);
  w.setNull(1, 2);
  w.setText('svc', 'kl');
  w.setInt(7, -1, 2);
  assert.strictEqual(w.encode('r=9').toString('hex'),
    '010000001e0100008c000000210000006b3d636f64653a34633b70783a703b733a733b7375623a743b623a623b746d' +
    '3a54010000007103000000723d390100000003000000737663020000006b6c00000000000000000000000000000000' +
    '0100000007000000ffffffff000000000000000000000000000000000000000000000000000000000000000000800200' +
    '00003630303000000000c409000000000002000000000000000002000000c6d6000000004a000000010000004a000000' +
    '3e0000000b0000003c783a693b6e616d653a7302000000696e0000000000000000000000000000000000000000000000' +
    '00000000004001000000feffffff0000000000000000000000000200000001020000000000000000fa00000000f15365');
});

test('packed words and schema pieces', () => {
  assert.strictEqual(pfloat(12.5, 2), 0x02000000000009C4n);
  assert.strictEqual(vfloat(12.5, 2), 0x40000000000009C4n);
  assert.strictEqual(pfloat(-1.5, 1), (1n << 56n) | (15n << 1n) | 1n);
  const cases = [
    ['a:i;;b', ['a'], [3]],
    ["x='a;b':s;c:3f", ['a;b', 'c'], [7, 5]],
    ["p=q=<k:i;>m:d", ['q=<k', 'm'], [3, 6]],
    ["'q':0c;z:ix;w:", ['q', 'z', 'w'], [1, 3, 0]],
  ];
  for (const [schema, names, types] of cases) {
    const cols = parseSchema(schema).columns;
    assert.deepStrictEqual(cols.map((c) => c.nameText), names, schema);
    assert.deepStrictEqual(cols.map((c) => c.type), types, schema);
  }
  assert.strictEqual(parseSchema("'q':0c").columns[0].size, 0);
  assert.strictEqual(parseSchema('v:31i').columns[0].size, 124);
});
