// Request strings as the system sends them: the path form
// "/service/type?key=value&..." (or the key form "service=...&type=...&...").
// Only what the server needs is kept: service and type, the extra
// parameters, the fields, the where items, the row range and the number of
// responses wanted.
'use strict';

const OPERATORS = ['<', '<=', '=', '>', '>='];
const NUMBER_KEYS = {
  start: 'start', count: 'count', response_times: 'responseTimes', __repeat: 'responseTimes',
};
const KNOWN_KEYS = new Set(['field', '_fids', 'where', 'start', 'count', 'response_times', '__repeat',
  'response_mode', 'cache_timeout', '__timeout', 'request_timeout', 'dc_wait_sync', 'ds_wait_sync', 'id',
  'cache_range_expand', 'cache_field_expand', 'request_code', '_code', '_startdate', '_enddate']);

// atoi: leading blanks and a sign, then digits; 0 when there are none.
function atoi(text) {
  const m = /^\s*([+-]?\d+)/.exec(text);
  return m ? parseInt(m[1], 10) | 0 : 0;
}

function parseWhere(value, items) {
  for (const piece of value.split(';')) {
    const m = /^([^<=>]*?)([<=>]+)(.*)$/s.exec(piece);
    if (!m || !m[1]) continue;
    const op = OPERATORS.indexOf(m[2]);
    if (op < 0) return;
    items.push({ name: m[1], op: m[2], value: m[3] });
  }
}

function parseFields(value, fields) {
  if (!value) return;
  const parts = value.split(',');
  parts.forEach((p, i) => {
    if (i < parts.length - 1 || p) fields.push(p);
  });
}

// The parsed request; null when the text is no request at all.
function parseRequest(text) {
  const r = {
    text, service: '', type: '', params: {}, fields: [], where: [],
    start: 1, count: 0, responseTimes: 1,
  };
  let rest = text;
  if (text.startsWith('/')) {
    const q = text.indexOf('?');
    const path = q < 0 ? text : text.slice(0, q);
    rest = q < 0 ? '' : text.slice(q + 1);
    const parts = path.split('/');
    r.service = parts[1] || '';
    r.type = parts.slice(2).join('/');
  }
  for (const segment of rest.split('&')) {
    const eq = segment.indexOf('=');
    if (eq <= 0) continue;
    const key = segment.slice(0, eq);
    const value = segment.slice(eq + 1);
    if (key === 'service' && !text.startsWith('/')) r.service = value;
    else if (key === 'type' && !text.startsWith('/') && !r.type) r.type = value;
    else if (key === 'field' || key === '_fids') parseFields(value, r.fields);
    else if (key === 'where') parseWhere(value, r.where);
    else if (key === '_code') r.where.push({ name: 'obj', op: '=', value });
    else if (key === '_startdate') r.where.push({ name: 'time', op: '>=', value });
    else if (key === '_enddate') r.where.push({ name: 'time', op: '<=', value });
    else if (NUMBER_KEYS[key]) r[NUMBER_KEYS[key]] = atoi(value);
    else if (!KNOWN_KEYS.has(key) && !(key in r.params)) r.params[key] = value;
  }
  if (r.start === 0) r.start = 1;
  if (!r.service) return null;
  return r;
}

// The values of the where items of one name and operator, in order.
function whereValues(r, name, op = '=') {
  return r.where.filter((w) => w.name === name && w.op === op).map((w) => w.value);
}

// The objects a request names: the "obj" items (or another key), split at ",".
function objects(r, name = 'obj') {
  const list = [];
  for (const v of whereValues(r, name)) {
    for (const code of v.split(',')) if (code) list.push(code);
  }
  return list;
}

// A time condition: "YYYYMMDDhhmmss" as universal time, or plain seconds.
function parseTime(value) {
  if (!value) return null;
  const m = /^(\d{4})(\d{2})(\d{2})(\d{2})?(\d{2})?(\d{2})?$/.exec(value);
  if (m && value.length >= 8) {
    return Date.UTC(+m[1], +m[2] - 1, +m[3], +(m[4] || 0), +(m[5] || 0), +(m[6] || 0)) / 1000;
  }
  return /^-?\d+$/.test(value) ? parseInt(value, 10) : null;
}

// The time bounds of a request: {from, to} in seconds, null where open.
function timeRange(r) {
  let from = null;
  let to = null;
  for (const w of r.where) {
    if (w.name !== 'time') continue;
    const t = parseTime(w.value);
    if (t === null) continue;
    if (w.op === '>=') from = from === null ? t : Math.max(from, t);
    else if (w.op === '>') from = from === null ? t + 1 : Math.max(from, t + 1);
    else if (w.op === '<=') to = to === null ? t : Math.min(to, t);
    else if (w.op === '<') to = to === null ? t - 1 : Math.min(to, t - 1);
    else if (w.op === '=') { from = t; to = t; }
  }
  return { from, to };
}

// Rows start..start+count-1 (1-based; a negative start counts from the end, count 0 = all).
function applyRange(rows, start, count) {
  let first = start < 0 ? Math.max(0, rows.length + start) : start - 1;
  if (first > rows.length) first = rows.length;
  const last = count > 0 ? Math.min(rows.length, first + count) : rows.length;
  return rows.slice(first, last);
}

module.exports = { parseRequest, whereValues, objects, parseTime, timeRange, applyRange, atoi };
