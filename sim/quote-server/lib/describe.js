// A table as plain data (for the control port's peek) and as fact lines (for
// the C++ check, which prints the same lines from the table that our reader
// makes of the encoded buffer).
//
// Fact lines, tab-separated; texts and byte cells in lower-case hex, floats
// as the hex of their little-endian bytes; the top table's path is "/", the
// table in cell (r, c) of the table at P has the path P + "r.c/":
//   table  path rows cols name schema
//   column path index name type size
//   null   path row col
//   cell   path row col value
'use strict';

const { ELEMENT_SIZE } = require('./table');

function hex(buf) {
  return Buffer.from(buf).toString('hex');
}

function fixedBytes(col, value) {
  // Encodes one table of one cell and cuts the cell out of it.
  const { Table } = require('./table');
  const t = new Table(`x:${col.count}${' chiqfdstCHIQbTpv'[col.type]}`);
  t.addRow([value]);
  const b = t.encode();
  return b.subarray(b.length - col.size);
}

function cellFact(col, value) {
  if (col.type === 7) return value === undefined || value === null ? '' : hex(require('./table').gbk(value));
  if (col.type === 13) return value ? hex(value) : '';
  if (col.size === 0) return null;
  const bytes = fixedBytes(col, value);
  if (col.count !== 1) return hex(bytes);
  switch (col.type) {
    case 1: return String(bytes.readInt8(0));
    case 2: return String(bytes.readInt16LE(0));
    case 3: return String(bytes.readInt32LE(0));
    case 4: return bytes.readBigInt64LE(0).toString();
    case 9: return String(bytes.readUInt8(0));
    case 10: return String(bytes.readUInt16LE(0));
    case 11: return String(bytes.readUInt32LE(0));
    case 12: return bytes.readBigUInt64LE(0).toString();
    case 5:
    case 6: return hex(bytes);
    case 14: return `${bytes.readUInt32LE(4)} ${bytes.readInt32LE(0)}`;
    case 15:
    case 16: {
      const w = bytes.readBigUInt64LE(0);
      const magnitude = col.type === 15 ? (w >> 1n) & ((1n << 55n) - 1n) : (w >> 1n) & ((1n << 60n) - 1n);
      const precision = col.type === 15 ? w >> 56n : w >> 61n;
      return `${w & 1n} ${magnitude} ${precision}`;
    }
    default: return null;
  }
}

function factLines(t, path = '/', out = []) {
  out.push(['table', path, t.rows.length, t.cols, hex(t.name), hex(t.schema)].join('\t'));
  t.columns.forEach((c, i) => out.push(['column', path, i, hex(c.name), c.type, c.size].join('\t')));
  t.rows.forEach((row, r) => {
    t.columns.forEach((col, c) => {
      if (t.nulls.has(r * t.cols + c)) out.push(['null', path, r, c].join('\t'));
      const v = row[c];
      if (col.type === 8) {
        const present = v !== undefined && v !== null;
        out.push(['cell', path, r, c, present ? 'table' : 'absent'].join('\t'));
        if (present) factLines(v, `${path}${r}.${c}/`, out);
        return;
      }
      const f = cellFact(col, v);
      if (f !== null) out.push(['cell', path, r, c, f].join('\t'));
    });
  });
  return out;
}

// Plain data: {name, schema, rows: [{column: value}]}, nested tables alike.
function describeTable(t) {
  const iconv = require('iconv-lite');
  return {
    name: iconv.decode(t.name, 'gbk'),
    schema: iconv.decode(t.schema, 'gbk'),
    rows: t.rows.map((row) => {
      const o = {};
      t.columns.forEach((col, c) => {
        let v = row[c];
        if (v && typeof v === 'object' && v.columns) v = describeTable(v);
        else if (typeof v === 'bigint') v = v.toString();
        else if (Buffer.isBuffer(v)) v = v.toString('hex');
        else if (col.type === 5 && typeof v === 'number') v = Math.fround(v);
        else if (col.type === 5 && Array.isArray(v)) v = v.map(Math.fround);
        else if (v && typeof v === 'object' && typeof v.value === 'number') v = v.value;
        o[col.nameText] = v === undefined ? null : v;
      });
      return o;
    }),
  };
}

module.exports = { factLines, describeTable, ELEMENT_SIZE };
