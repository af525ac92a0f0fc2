// The table buffer, written from docs/formats/table-buffer.md: a table of
// typed columns with properties, null marks and nested tables, encoded as the
// flat little-endian buffer that every answer of the quote server carries.
//
//   const t = new Table('obj:32c;data:t', 'name');
//   t.addRow(['SH600000', inner]);
//   const bytes = t.encode();
//
// Cell values by column type: c/C with a count above 1 take a text (GBK,
// padded with zeros, cut at the width); the other fixed types take a number
// (q and Q also a BigInt) or, with a count above 1, an array of numbers; s
// takes a text and b a Buffer (null: absent); t takes a Table (null: absent);
// T takes {seconds, millis}, a number of seconds or the whole 8-byte word as a
// BigInt; p and v take the packed word as a BigInt, or {value, precision}
// (see pfloat and vfloat).
'use strict';

const iconv = require('iconv-lite');

const TYPE_LETTERS = ' chiqfdstCHIQbTpv';
const ELEMENT_SIZE = [0, 1, 2, 4, 8, 4, 8, 8, 8, 1, 2, 4, 8, 8, 8, 8, 8];
const POINTER_TYPES = new Set([7, 8, 13]);
const MAX_PROPS = 8;

// Text as the system keeps it: GBK bytes.
function gbk(text) {
  if (Buffer.isBuffer(text)) return text;
  return iconv.encode(String(text), 'gbk');
}

// Schema text to columns, as the reader parses it.
function parseSchema(schema) {
  const bytes = gbk(schema);
  const text = bytes.toString('latin1');
  const eq = text.indexOf('=');
  const body = eq >= 0 ? text.slice(eq + 1) : text;
  const pieces = [];
  let quoted = false;
  let start = 0;
  for (let i = 0; i <= body.length; ++i) {
    if (i === body.length || (body[i] === ';' && !quoted)) {
      pieces.push(body.slice(start, i));
      start = i + 1;
    } else if (body[i] === "'") {
      quoted = !quoted;
    }
  }
  const columns = [];
  let key = -1;
  let order = 0;
  for (let piece of pieces) {
    const colon = piece.lastIndexOf(':');
    if (colon < 0) continue;
    let mark = 0;
    if (piece[0] === '<' || piece[0] === '>') {
      mark = piece[0] === '<' ? 1 : 2;
      piece = piece.slice(1);
    }
    const at = piece.lastIndexOf(':');
    let name = piece.slice(0, at);
    if (name.length >= 2 && name[0] === "'" && name[name.length - 1] === "'") name = name.slice(1, -1);
    const rest = piece.slice(at + 1);
    const digits = /^[0-9]*/.exec(rest)[0];
    let count = digits.length ? parseInt(digits, 10) : 1;
    const letter = rest[digits.length];
    let type = letter === undefined || letter === ' ' ? 0 : TYPE_LETTERS.indexOf(letter);
    if (type < 0) type = 0;
    if (POINTER_TYPES.has(type) && count === 0) count = 1;
    if (mark) {
      key = columns.length;
      order = mark;
    }
    columns.push({
      name: Buffer.from(name, 'latin1'),
      nameText: iconv.decode(Buffer.from(name, 'latin1'), 'gbk'),
      type,
      count,
      size: POINTER_TYPES.has(type) ? 8 * count : ELEMENT_SIZE[type] * count,
    });
  }
  return { columns, key, order };
}

// A packed price: bit 0 the sign, bits 1-55 the magnitude, bits 56-63 the precision.
function pfloat(value, precision) {
  const negative = value < 0;
  const magnitude = BigInt(Math.round(Math.abs(value) * 10 ** precision));
  return (BigInt(precision) << 56n) | (magnitude << 1n) | (negative ? 1n : 0n);
}

// A packed volume: bit 0 the sign, bits 1-60 the magnitude, bits 61-63 the precision.
function vfloat(value, precision) {
  const negative = value < 0;
  const magnitude = BigInt(Math.round(Math.abs(value) * 10 ** precision));
  return (BigInt(precision) << 61n) | (magnitude << 1n) | (negative ? 1n : 0n);
}

class Table {
  constructor(schema, name = '') {
    this.schema = gbk(schema);
    this.name = gbk(name);
    const parsed = parseSchema(schema);
    this.columns = parsed.columns;
    this.key = parsed.key;
    this.keyOrder = parsed.order;
    this.rows = [];
    this.nulls = new Set();
    this.nullMapInUse = false;
    // Block 0 is the table's, block c + 1 column c's.
    this.props = this.columns.concat([null]).map(() => ({ texts: [], ints: [] }));
  }

  get cols() {
    return this.columns.length;
  }

  colIndex(name) {
    return this.columns.findIndex((c) => c.nameText === name);
  }

  addRow(values) {
    const row = this.columns.map((_, c) => (values && c < values.length ? values[c] : undefined));
    this.rows.push(row);
    return this.rows.length - 1;
  }

  // Marks a cell null; its value is still written beside the mark.
  setNull(row, col) {
    this.nullMapInUse = true;
    this.nulls.add(row * this.cols + col);
  }

  setText(key, value, block = 0) {
    const list = this.props[block].texts;
    const k = gbk(key);
    const found = list.find((p) => p.key.equals(k));
    if (found) found.value = gbk(value);
    else if (list.length < MAX_PROPS) list.push({ key: k, value: gbk(value) });
    else throw new Error('more than 8 text properties');
  }

  setInt(key, value, block = 0) {
    if (key === 0) throw new Error('integer property key 0');
    const list = this.props[block].ints;
    const found = list.find((p) => p.key === key);
    if (found) found.value = value;
    else if (list.length < MAX_PROPS) list.push({ key, value });
    else throw new Error('more than 8 integer properties');
  }

  encode(extra = '') {
    return encodeTable(this, gbk(extra));
  }
}

function u32(n) {
  const b = Buffer.alloc(4);
  b.writeUInt32LE(n >>> 0);
  return b;
}

function text(bytes) {
  if (bytes.includes(0)) throw new Error('a text holds a zero byte');
  return Buffer.concat([u32(bytes.length), bytes]);
}

function propSection(t) {
  const parts = [];
  for (const block of t.props) {
    parts.push(u32(block.texts.length));
    for (const p of block.texts) parts.push(text(p.key), text(p.value));
    parts.push(u32(block.ints.length));
    for (const p of block.ints) {
      const b = Buffer.alloc(8);
      b.writeInt32LE(p.key);
      b.writeInt32LE(p.value, 4);
      parts.push(b);
    }
  }
  return Buffer.concat(parts);
}

function nullMap(t) {
  if (!t.nullMapInUse) return Buffer.alloc(0);
  const bits = t.rows.length * t.cols;
  const map = Buffer.alloc(Math.ceil(bits / 8));
  for (const i of t.nulls) map[i >> 3] |= 0x80 >> (i & 7);
  return map;
}

function writeNumber(buf, at, type, value) {
  switch (type) {
    case 1: buf.writeInt8(value, at); break;
    case 9: buf.writeUInt8(value, at); break;
    case 2: buf.writeInt16LE(value, at); break;
    case 10: buf.writeUInt16LE(value, at); break;
    case 3: buf.writeInt32LE(value, at); break;
    case 11: buf.writeUInt32LE(value, at); break;
    case 5: buf.writeFloatLE(value, at); break;
    case 6: buf.writeDoubleLE(value, at); break;
    case 4: buf.writeBigInt64LE(BigInt(value), at); break;
    case 12:
    case 14:
    case 15:
    case 16: buf.writeBigUInt64LE(BigInt.asUintN(64, BigInt(value)), at); break;
    default: break;
  }
}

function packedWord(type, value) {
  if (typeof value === 'bigint') return value;
  if (typeof value === 'number') return BigInt(value);
  if (type === 15) return pfloat(value.value, value.precision);
  return vfloat(value.value, value.precision);
}

function fixedCell(col, value) {
  const cell = Buffer.alloc(col.size);
  if (value === undefined || value === null || col.size === 0) return cell;
  const elem = ELEMENT_SIZE[col.type];
  if ((col.type === 1 || col.type === 9) && col.count > 1) {
    gbk(value).copy(cell, 0, 0, col.size);
    return cell;
  }
  let values = Array.isArray(value) ? value : [value];
  if (col.type === 14) {
    values = values.map((v) => {
      if (typeof v === 'bigint') return v;
      const t = typeof v === 'number' ? { seconds: v, millis: 0 } : v;
      return (BigInt(t.seconds >>> 0) << 32n) | BigInt(t.millis >>> 0);
    });
  } else if (col.type === 15 || col.type === 16) {
    values = values.map((v) => packedWord(col.type, v));
  }
  values.slice(0, col.count).forEach((v, i) => writeNumber(cell, i * elem, col.type, v));
  return cell;
}

function cellBytes(col, value) {
  switch (col.type) {
    case 7: return value === undefined || value === null ? u32(0) : text(gbk(value));
    case 13: return value === undefined || value === null ? u32(0) : Buffer.concat([u32(value.length), value]);
    case 8: {
      if (value === undefined || value === null) return u32(0);
      const sub = encodeTable(value, Buffer.alloc(0));
      return Buffer.concat([u32(sub.length), sub]);
    }
    default: return fixedCell(col, value);
  }
}

function encodeTable(t, extra) {
  const head = Buffer.concat([text(t.schema), text(t.name), text(extra)]);
  const meta = Buffer.concat([propSection(t), nullMap(t)]);
  const rowsAt = 12 + head.length + meta.length;
  const body = [u32(t.rows.length)];
  t.columns.forEach((col, c) => {
    for (const row of t.rows) body.push(cellBytes(col, row[c]));
  });
  const bodyBytes = Buffer.concat(body);
  return Buffer.concat([u32(1), u32(rowsAt + bodyBytes.length), u32(rowsAt), head, meta, bodyBytes]);
}

module.exports = { Table, parseSchema, pfloat, vfloat, gbk, TYPE_LETTERS, ELEMENT_SIZE };
