// Columns of an answer: a catalogue per kind of data names each field's
// schema piece (type letter and count) and how its value is read from a
// generated row; the request's field list picks the columns.
'use strict';

const { Table } = require('./table');
const { hashText, unit, roundTo } = require('./market');

// A field the catalogue does not know: a float from the security's seed and
// the field name, in [0, 100) with two decimals.
function unknownField(name) {
  const salt = hashText(name);
  return { spec: 'f', get: (row) => roundTo(unit(row.s ? row.s.seed : 0, salt, 7) * 100, 2) };
}

function column(catalogue, name) {
  const entry = catalogue[name];
  if (!entry) return { name, ...unknownField(name) };
  if (typeof entry === 'string') return { name, spec: entry, get: (row) => row[name] };
  return { name, spec: entry.spec, get: entry.get || ((row) => row[name]) };
}

// The columns of an answer: the key columns, then the requested fields in
// their order (or the defaults when the request names none); each name once,
// empty names skipped.
function pickColumns(catalogue, keys, requested, defaults) {
  const names = [];
  const add = (n) => {
    if (n && !names.includes(n)) names.push(n);
  };
  keys.forEach(add);
  (requested.length ? requested : defaults).forEach(add);
  return names.map((n) => column(catalogue, n));
}

function schemaOf(columns) {
  return columns.map((c) => `${c.name}:${c.spec}`).join(';');
}

function tableOf(columns, rows, name = '') {
  const t = new Table(schemaOf(columns), name);
  for (const row of rows) t.addRow(columns.map((c) => c.get(row)));
  return t;
}

module.exports = { pickColumns, schemaOf, tableOf, unknownField };
