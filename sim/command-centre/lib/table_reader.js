// A reader of the table buffer written from docs/formats/table-buffer.md:
// the header words, the schema, name and extra texts, the property blocks,
// the null map, the row count and the column data, nested tables inside. It
// gives a Table of ../../quote-server/lib/table.js holding the cells in the
// forms that Table's encoder takes, so a table read and written again gives
// back the same bytes.
//
//   const t = readTable(bytes);   // throws TableBufferError when the bytes hold no table
//   t.rows[r][c], t.colIndex(name), t.props, t.nulls
//
// Cells by column type: c/C with a count above 1 a text (GBK decoded, up to
// the first zero), other fixed types a number (q and Q a BigInt, f and d as
// read) or, with a count above 1, an array; T {seconds, millis}; p and v the
// packed word as a BigInt; s a text ('' for L = 0); t a Table (null for
// L = 0); b a Buffer; columns of size 0 undefined.
'use strict';

const iconv = require('iconv-lite');
const { Table, ELEMENT_SIZE } = require('../../quote-server/lib/table');

const MAX_DEPTH = 64;
const ZERO_BYTE_ROWS = 65536;

class TableBufferError extends Error {}

// A text: the bytes up to the first zero.
function cutAtZero(bytes) {
  const z = bytes.indexOf(0);
  return z < 0 ? bytes : bytes.subarray(0, z);
}

class Cursor {
  constructor(buf, start, end) {
    this.buf = buf;
    this.pos = start;
    this.end = end;
  }
  need(n) {
    if (n < 0 || this.pos + n > this.end) throw new TableBufferError(`${n} bytes past the end at ${this.pos}`);
  }
  u32() {
    this.need(4);
    const v = this.buf.readUInt32LE(this.pos);
    this.pos += 4;
    return v;
  }
  i32() {
    this.need(4);
    const v = this.buf.readInt32LE(this.pos);
    this.pos += 4;
    return v;
  }
  bytes(n) {
    this.need(n);
    const b = this.buf.subarray(this.pos, this.pos + n);
    this.pos += n;
    return b;
  }
  text() {
    return this.bytes(this.u32());
  }
}

function readNumber(buf, at, type) {
  switch (type) {
    case 1: return buf.readInt8(at);
    case 9: return buf.readUInt8(at);
    case 2: return buf.readInt16LE(at);
    case 10: return buf.readUInt16LE(at);
    case 3: return buf.readInt32LE(at);
    case 11: return buf.readUInt32LE(at);
    case 5: return buf.readFloatLE(at);
    case 6: return buf.readDoubleLE(at);
    case 4: return buf.readBigInt64LE(at);
    case 12:
    case 15:
    case 16: return buf.readBigUInt64LE(at);
    case 14: return { seconds: buf.readUInt32LE(at + 4), millis: buf.readUInt32LE(at) };
    default: return undefined;
  }
}

function fixedValue(col, bytes) {
  if (col.size === 0 || col.type === 0) return undefined;
  if ((col.type === 1 || col.type === 9) && col.count > 1) return iconv.decode(cutAtZero(bytes), 'gbk');
  const elem = ELEMENT_SIZE[col.type];
  if (col.count === 1) return readNumber(bytes, 0, col.type);
  const out = [];
  for (let i = 0; i < col.count; ++i) out.push(readNumber(bytes, i * elem, col.type));
  return out;
}

function minimumRow(columns) {
  return columns.reduce((n, c) => n + ([7, 8, 13].includes(c.type) ? 4 : c.size), 0);
}

function readProps(t, cur) {
  for (let block = 0; block <= t.cols; ++block) {
    const texts = cur.u32();
    for (let i = 0; i < texts; ++i) {
      const key = cutAtZero(cur.text());
      const value = cutAtZero(cur.text());
      const list = t.props[block].texts;
      const found = list.find((p) => p.key.equals(key));
      if (found) found.value = Buffer.from(value);
      else if (list.length < 8) list.push({ key: Buffer.from(key), value: Buffer.from(value) });
    }
    const ints = cur.u32();
    for (let i = 0; i < ints; ++i) {
      const key = cur.i32();
      const value = cur.i32();
      if (key === 0) continue;
      const list = t.props[block].ints;
      const found = list.find((p) => p.key === key);
      if (found) found.value = value;
      else if (list.length < 8) list.push({ key, value });
    }
  }
}

function read(buf, start, end, depth, budget) {
  if (depth >= MAX_DEPTH) throw new TableBufferError('tables nested too deep');
  const cur = new Cursor(buf, start, end);
  cur.u32();  // format word, not checked
  cur.u32();  // total length, bounded by the caller's length
  const rowsAt = cur.u32();
  const schema = cutAtZero(cur.text());
  const name = cutAtZero(cur.text());
  cur.text();  // extra text, skipped
  const extraEnd = cur.pos;
  if (!(start + rowsAt >= extraEnd && start + rowsAt <= end - 4)) throw new TableBufferError(`ROWS_AT ${rowsAt}`);
  const t = new Table(schema, name);
  cur.pos = start + rowsAt;
  let rows = cur.u32();
  const minRow = minimumRow(t.columns);
  if (minRow === 0) {
    rows = Math.min(rows, budget.zeroRows);
    budget.zeroRows -= rows;
  } else if (rows * minRow > end - cur.pos) {
    throw new TableBufferError(`${rows} rows cannot fit`);
  }
  for (let r = 0; r < rows; ++r) t.rows.push(new Array(t.cols).fill(undefined));
  t.columns.forEach((col, c) => {
    for (let r = 0; r < rows; ++r) {
      let v;
      if (col.type === 7) v = iconv.decode(cutAtZero(cur.text()), 'gbk');
      else if (col.type === 13) v = Buffer.from(cur.text());
      else if (col.type === 8) {
        const n = cur.u32();
        if (n === 0) v = null;
        else {
          cur.need(n);
          v = read(buf, cur.pos, cur.pos + n, depth + 1, budget);
          cur.pos += n;
        }
      } else v = fixedValue(col, cur.bytes(col.size));
      t.rows[r][c] = v;
    }
  });
  if (start + rowsAt > extraEnd) {
    const meta = new Cursor(buf, extraEnd, start + rowsAt);
    readProps(t, meta);
    const left = meta.end - meta.pos;
    if (left > 0) {
      const bits = rows * t.cols;
      const size = Math.ceil(bits / 8);
      if (left < size) throw new TableBufferError('null map cut short');
      if (size > 0) t.nullMapInUse = true;
      for (let i = 0; i < bits; ++i) if (buf[meta.pos + (i >> 3)] & (0x80 >> (i & 7))) t.nulls.add(i);
    }
  }
  return t;
}

function readTable(buf, length = buf.length) {
  if (!Buffer.isBuffer(buf) || length <= 0) throw new TableBufferError('no bytes');
  return read(buf, 0, Math.min(length, buf.length), 0, { zeroRows: ZERO_BYTE_ROWS });
}

module.exports = { readTable, TableBufferError };
