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
// Prints {"ok", "calls": [{script, embed, element, function, args}],
// "failures": [...]} on standard output. Exits 0 when every script ran and
// every check held, 1 on any failure, 2 when its inputs cannot be read.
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

function check(page, callbacks) {
  const calls = [];
  const failures = [];
  const functions = page.page_functions || {};
  let current = null; // the callback whose script runs

  const record = (name, jsonIndexes) =>
    function (...args) {
      const entry = {
        script: current.index,
        embed: current.embed,
        element: current.element,
        function: name,
        args: args.map((a, i) => {
          if (!jsonIndexes.includes(i)) return a;
          if (typeof a !== 'string') {
            failures.push(`script ${current.index}: argument ${i + 1} of ${name} is not a JSON string`);
            return a;
          }
          try {
            return JSON.parse(a);
          } catch (e) {
            failures.push(`script ${current.index}: argument ${i + 1} of ${name} is not JSON: ${e.message}`);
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

  callbacks.forEach((c, i) => {
    current = {index: i + 1, embed: c.embed, element: c.element};
    try {
      vm.runInContext(c.script, context, {filename: `callback ${i + 1}`, timeout: 5000});
    } catch (e) {
      failures.push(`script ${i + 1} (embed ${c.embed}) failed: ${e && e.message ? e.message : e}`);
    }
  });
  return {ok: failures.length === 0, calls, failures};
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
  const result = check(page, callbacks);
  process.stdout.write(JSON.stringify(result, null, 2) + '\n');
  for (const f of result.failures) process.stderr.write(`page_check: ${f}\n`);
  return result.ok ? 0 : 1;
}

if (require.main === module) process.exitCode = main(process.argv.slice(2));

module.exports = {check};
