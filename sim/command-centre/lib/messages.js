// The messages of the command-centre link (docs/formats/command-centre.md):
// each packet's type names the message, its payload a list of tables packed
// into one table buffer ("TableSerializer", "subtable:t"), header first; the
// end-of-process handshake carries a decimal text instead.
//
// Values travel as "value" tables; here they are written in a JSON form:
//   null                 null
//   {"int": 5}           an int (32 bits on the wire)
//   {"float": 1.5}       a float
//   "text"               a string
//   {"matrix": [[...]]}  a matrix, rows of cells
//   {"indicator": {"id": 7, "table": <table>}}  an indicator (read only)
'use strict';

const { Table } = require('../../quote-server/lib/table');
const { readTable } = require('./table_reader');

const TYPE = { REGISTER: 1, TEMPLATES: 2, TREE: 3, COMMAND: 4, END_PROCESS: 8, CLIENT_INFO: 9, NODE_ADDED: 11, NODE_REMOVED: 12 };
const TRANS = { NO_REPLY: 0x04, NO_REPLY_OTHER: 0x08, FAILED: 0x10, STATE_BITS: 0xF0 };
const SUB = { REQUEST: 1, REPLY: 2 };
const HEADER_SCHEMA = 'src_id:I;src_ins_id:I;dst_id:I;dst_ins_id:I;trans_id:I;trans_ss:I;sub_type:i;flag:Q';

// --- lists of tables -----------------------------------------------------------

function packList(tables) {
  const list = new Table('subtable:t', 'TableSerializer');
  for (const t of tables) list.addRow([t]);
  return list.encode();
}

function unpackList(bytes) {
  const list = readTable(bytes);
  return list.rows.map((row, i) => {
    if (!(row[0] instanceof Table)) throw new Error(`row ${i} of the list holds no table`);
    return row[0];
  });
}

// A cell read by position, with a fallback for a column the table lacks.
function cell(t, c, fallback) {
  return t.rows.length && c < t.cols && t.rows[0][c] !== undefined ? t.rows[0][c] : fallback;
}

// --- records ------------------------------------------------------------------

function encodeHeader(h = {}) {
  const t = new Table(HEADER_SCHEMA, 'MSG_HEADER');
  t.addRow([h.src_id || 0, h.src_ins_id || 0, h.dst_id || 0, h.dst_ins_id || 0, h.trans_id || 0,
    h.trans_ss || 0, h.sub_type || 0, BigInt(h.flag || 0)]);
  return t;
}

function decodeHeader(t) {
  const names = ['src_id', 'src_ins_id', 'dst_id', 'dst_ins_id', 'trans_id', 'trans_ss', 'sub_type'];
  const h = {};
  names.forEach((n, i) => { h[n] = Number(cell(t, i, 0)); });
  h.flag = BigInt(cell(t, 7, 0n));
  return h;
}

function decodeRegister(t) {
  return { ver: cell(t, 0, 0), id: cell(t, 1, 0), name: cell(t, 2, ''), cmd: cell(t, 3, '') };
}

function decodeFunctions(t) {
  if (!t) return [];
  return t.rows.map((r) => {
    const at = (c, fallback) => (c < t.cols && r[c] !== undefined ? r[c] : fallback);
    return { ver: at(0, 1), type: at(1, 0), ret: at(2, 0), id: at(3, -1), name: at(4, ''),
      params: at(5, ''), param_name: at(6, ''), document: at(7, '') };
  });
}

function decodeTemplates(t) {
  return t.rows.map((r) => ({ ver: r[0], name: r[1] || '', funcs: decodeFunctions(r[2] instanceof Table ? r[2] : null) }));
}

function decodeNode(t) {
  if (!t.rows.length) throw new Error('a node without a row');
  const node = { ver: cell(t, 0, 1), id: cell(t, 1, 0), template: cell(t, 2, ''), path: cell(t, 3, ''), children: [] };
  for (let c = 4; c < t.cols; ++c) {
    const sub = t.rows[0][c];
    if (sub instanceof Table) node.children.push(decodeNode(sub));
  }
  return node;
}

function encodeNode(node) {
  const children = node.children || [];
  const schema = 'ver:c;ins_id:I;obj_name:s;ins_name:s' + children.map((_, i) => `;sub${i}:t`).join('');
  const t = new Table(schema, 'obj ins info');
  t.addRow([1, node.id || 0, node.template || '', node.path || ''].concat(children.map(encodeNode)));
  return t;
}

// --- values ------------------------------------------------------------------

function encodeValue(v) {
  if (v === null || v === undefined) {
    const t = new Table('type:i', 'value');
    t.addRow([0]);
    return t;
  }
  if (typeof v === 'string') {
    const t = new Table('type:i;value:s', 'value');
    t.addRow([3, v]);
    return t;
  }
  if (typeof v === 'object' && 'int' in v) {
    const t = new Table('type:i;value:i', 'value');
    t.addRow([1, v.int | 0]);
    return t;
  }
  if (typeof v === 'object' && 'float' in v) {
    const t = new Table('type:i;value:f', 'value');
    t.addRow([2, v.float]);
    return t;
  }
  if (typeof v === 'object' && 'matrix' in v) {
    const rows = v.matrix.length;
    const cols = rows ? v.matrix[0].length : 0;
    const t = new Table('type:i;line:I;column:I' + ';value:t'.repeat(rows * cols), 'value');
    const cells = [];
    for (const row of v.matrix) for (const c of row) cells.push(encodeValue(c));
    t.addRow([5, rows, cols].concat(cells));
    return t;
  }
  throw new Error(`no table form for ${JSON.stringify(v)}`);
}

function decodeValue(t) {
  if (!(t instanceof Table)) return undefined;
  if (t.rows.length !== 1) throw new Error('a value table of more than one row');
  const r = t.rows[0];
  switch (r[0]) {
    case 0: return null;
    case 1: return { int: r[1] };
    case 2: return { float: r[1] };
    case 3: return r[1] === undefined ? '' : r[1];
    case 4: return { indicator: { id: r[1], table: r[2] || null } };
    case 5: {
      const rows = r[1];
      const cols = r[2];
      if (rows * cols > t.cols - 3) throw new Error('a matrix without its cells');
      const m = [];
      for (let i = 0; i < rows; ++i) {
        const row = [];
        for (let j = 0; j < cols; ++j) row.push(decodeValue(r[3 + i * cols + j]));
        m.push(row);
      }
      return { matrix: m };
    }
    default: throw new Error(`value type ${r[0]}`);
  }
}

function encodeValues(values) {
  const t = new Table('type:t', 'values');
  for (const v of values) t.addRow([encodeValue(v)]);
  return t;
}

function decodeValues(t) {
  return t instanceof Table ? t.rows.map((r) => decodeValue(r[0])) : [];
}

function encodeRequest({ app = '', path = '', func = '', params = [] }) {
  const withParams = params.length > 0;
  const t = new Table('ver:c;app_name:s;path_name:s;func_name:s' + (withParams ? ';param:t' : ''), 'cmd info');
  t.addRow([1, app, path, func].concat(withParams ? [encodeValues(params)] : []));
  return t;
}

function decodeRequest(t) {
  return { ver: cell(t, 0, 1), app: cell(t, 1, ''), path: cell(t, 2, ''), func: cell(t, 3, ''),
    params: t.cols > 4 ? decodeValues(cell(t, 4, null)) : [] };
}

function encodeReply(value) {
  const t = new Table('ret:t', 'MSG_CMD_INVOKE_REPLY');
  let ret = null;
  try {
    ret = value === undefined ? null : encodeValue(value);
  } catch (e) {
    ret = null;
  }
  t.addRow([ret]);
  return t;
}

function decodeReply(t) {
  const ret = cell(t, 0, null);
  return ret instanceof Table ? decodeValue(ret) : undefined;
}

function decodeClientInfo(t) {
  return { ver: cell(t, 0, 1), id: cell(t, 1, 0), text: cell(t, 2, '') };
}

module.exports = {
  TYPE, TRANS, SUB, packList, unpackList, encodeHeader, decodeHeader, decodeRegister, decodeTemplates,
  decodeFunctions, decodeNode, encodeNode, encodeValue, decodeValue, encodeValues, decodeValues,
  encodeRequest, decodeRequest, encodeReply, decodeReply, decodeClientInfo,
};
