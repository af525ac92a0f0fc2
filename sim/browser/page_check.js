#!/usr/bin/env node
// page_check.js PAGE.json OUTDIR
//
// The oracle of a browser-simulator run: runs the scripts the plug-in had
// the page evaluate (OUTDIR/callbacks.json), in order, in one vm context
// standing for the page. The page defines the functions the description
// names under "page_functions" (dotted names make objects on the way:
// "lumera_link.doQuery"), and setNPPanelHostId; each records its arguments,
// and those the description marks as JSON ({"json": [indexes]}) are parsed
// with JSON.parse. setNPPanelHostId must be given the id of the element
// whose script calls it. document.getElementById(id) gives {id}.
//
// A component's call of a page callback object (an entry with "callback")
// calls the page function of that name, in the same order, with the
// entry's args (0, message type, the variant's text, user value). An invoke
// step whose description marks out values as JSON ({"json": [indexes]})
// has those values of OUTDIR/results.json parsed too.
//
// Prints {"ok", "calls": [{script, embed, element, function, args}, or
// {script, object, function, args} for components], "outs": [{step, object,
// method, out, value}], "failures": [...]} on standard output. Exits 0 when
// every script ran and every check held, 1 on any failure, 2 when its
// inputs cannot be read.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

function readJson(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (e) {
    process.stderr.write(`page_check: cannot read ${file}: ${e.message}\n`);
    process.exit(2);
  }
}

function check(page, callbacks, results) {
  const calls = [];
  const outs = [];
  const failures = [];
  const functions = page.page_functions || {};
  let current = null; // the callback whose script runs

  const where = () =>
    current.object === undefined ? `script ${current.index}` : `callback ${current.index} (object ${current.object})`;

  const record = (name, jsonIndexes) =>
    function (...args) {
      const entry = {
        script: current.index,
        ...(current.object === undefined
          ? {embed: current.embed, element: current.element}
          : {object: current.object}),
        function: name,
        args: args.map((a, i) => {
          if (!jsonIndexes.includes(i)) return a;
          if (typeof a !== 'string') {
            failures.push(`${where()}: argument ${i + 1} of ${name} is not a JSON string`);
            return a;
          }
          try {
            return JSON.parse(a);
          } catch (e) {
            failures.push(`${where()}: argument ${i + 1} of ${name} is not JSON: ${e.message}`);
            return a;
          }
        }),
      };
      calls.push(entry);
    };

  const context = vm.createContext({});
  vm.runInContext('var window = this;', context);
  context.document = {getElementById: (id) => ({id: String(id)})};
  for (const [name, spec] of Object.entries(functions)) {
    const jsonIndexes = (spec && Array.isArray(spec.json)) ? spec.json : [];
    const parts = name.split('.');
    let holder = context;
    for (const part of parts.slice(0, -1)) {
      if (typeof holder[part] !== 'object' || holder[part] === null) holder[part] = {};
      holder = holder[part];
    }
    holder[parts[parts.length - 1]] = record(name, jsonIndexes);
  }
  const hostId = record('setNPPanelHostId', []);
  context.setNPPanelHostId = function (id) {
    hostId(id);
    if (String(id) !== current.element) {
      failures.push(`script ${current.index}: setNPPanelHostId('${id}') in a script of element '${current.element}'`);
    }
  };

  const pageFunction = (name) => {
    let holder = context;
    for (const part of name.split('.')) {
      if (holder === null || (typeof holder !== 'object' && typeof holder !== 'function')) return undefined;
      holder = holder[part];
    }
    return holder;
  };

  callbacks.forEach((c, i) => {
    if (c.callback !== undefined) {
      current = {index: i + 1, object: c.object};
      const fn = pageFunction(String(c.callback));
      if (typeof fn !== 'function') {
        failures.push(`callback ${i + 1} (object ${c.object}) calls ${c.callback}, which the page does not define`);
        return;
      }
      try {
        fn(...(Array.isArray(c.args) ? c.args : []));
      } catch (e) {
        failures.push(`callback ${i + 1} (object ${c.object}) failed: ${e && e.message ? e.message : e}`);
      }
      return;
    }
    current = {index: i + 1, embed: c.embed, element: c.element};
    try {
      vm.runInContext(c.script, context, {filename: `callback ${i + 1}`, timeout: 5000});
    } catch (e) {
      failures.push(`script ${i + 1} (embed ${c.embed}) failed: ${e && e.message ? e.message : e}`);
    }
  });

  const steps = Array.isArray(page.steps) ? page.steps : [];
  const records = results && Array.isArray(results.components) ? results.components : [];
  for (const r of records) {
    const step = steps[r.step - 1];
    if (r.invoke === undefined || !step || !Array.isArray(step.json)) continue;
    for (const index of step.json) {
      const value = Array.isArray(r.out) ? r.out[index] : undefined;
      const where = `step ${r.step}: out ${index + 1} of ${r.method}`;
      if (typeof value !== 'string') {
        failures.push(`${where} is not a string`);
        continue;
      }
      try {
        outs.push({step: r.step, object: r.invoke, method: r.method, out: index, value: JSON.parse(value)});
      } catch (e) {
        failures.push(`${where} is not JSON: ${e.message}`);
      }
    }
  }
  return {ok: failures.length === 0, calls, outs, failures};
}

function main(argv) {
  if (argv.length !== 2) {
    process.stderr.write('usage: page_check.js PAGE.json OUTDIR\n');
    return 2;
  }
  const page = readJson(argv[0]);
  const callbacks = readJson(path.join(argv[1], 'callbacks.json'));
  if (!Array.isArray(callbacks)) {
    process.stderr.write('page_check: callbacks.json is not a list\n');
    return 2;
  }
  const resultsFile = path.join(argv[1], 'results.json');
  const results = fs.existsSync(resultsFile) ? readJson(resultsFile) : null;
  const result = check(page, callbacks, results);
  process.stdout.write(JSON.stringify(result, null, 2) + '\n');
  for (const f of result.failures) process.stderr.write(`page_check: ${f}\n`);
  return result.ok ? 0 : 1;
}

if (require.main === module) process.exitCode = main(process.argv.slice(2));

module.exports = {check};
