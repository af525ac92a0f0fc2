// page_check.js, the oracle of browser-simulator runs: recorded scripts run
// in order in one page context; page functions record their arguments and
// parse the ones marked as JSON; anything that fails makes it exit 1.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawnSync} = require('node:child_process');

const script = path.join(__dirname, '..', 'page_check.js');

function run(functions, callbacks) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'page_check_'));
  try {
    fs.writeFileSync(path.join(dir, 'page.json'), JSON.stringify({page_functions: functions}));
    fs.writeFileSync(path.join(dir, 'callbacks.json'), JSON.stringify(callbacks));
    const r = spawnSync(process.execPath, [script, path.join(dir, 'page.json'), dir], {encoding: 'utf8'});
    return {status: r.status, out: r.stdout ? JSON.parse(r.stdout) : null, err: r.stderr};
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

const guard = (id) => `if(typeof(setNPPanelHostId) == 'undefined'){}else{setNPPanelHostId('${id}');};`;

test('a recorded call whose third argument is JSON is parsed, after the guard', () => {
  const r = run({onData: {json: [2]}}, [
    {embed: 'p1', element: 'chart', script: guard('chart') + `onData('k', '0', '{"data":[[1,"中文\\'s"]]}')`},
  ]);
  assert.strictEqual(r.status, 0, r.err);
  assert.deepStrictEqual(r.out.calls.map((c) => [c.function, c.args]), [
    ['setNPPanelHostId', ['chart']],
    ['onData', ['k', '0', {data: [[1, "中文's"]]}]],
  ]);
  assert.strictEqual(r.out.calls[1].script, 1);
  assert.strictEqual(r.out.calls[1].embed, 'p1');
});

test('a malformed JSON argument fails the check', () => {
  const r = run({onData: {json: [2]}}, [{embed: 'p1', element: '', script: `onData('k', '0', '{"data": [1,')`}]);
  assert.strictEqual(r.status, 1);
  assert.match(r.out.failures[0], /script 1: argument 3 of onData is not JSON/);
});

test('dotted page functions, the element, and state kept across scripts in order', () => {
  const r = run({'lumera_link.doQuery': {}, 'note': {}}, [
    {embed: 'p1', element: 'a', script: `var seen = 1; lumera_link.doQuery({'type':'keyevent','vkey':65});`},
    {embed: 'p2', element: 'b', script: `note(seen + 1, document.getElementById('b'), window.seen)`},
  ]);
  assert.strictEqual(r.status, 0, r.err);
  assert.deepStrictEqual(r.out.calls[0].args, [{type: 'keyevent', vkey: 65}]);
  assert.deepStrictEqual(r.out.calls[1].args, [2, {id: 'b'}, 1]);
});

test('a script that throws, calls an unknown function, or names another element fails', () => {
  const cases = [
    [`nothere(1)`,                          /script 1 \(embed p1\) failed: nothere is not defined/],
    [`note(`,                               /script 1 \(embed p1\) failed: /],
    [guard('other'),                        /setNPPanelHostId\('other'\) in a script of element 'mine'/],
  ];
  for (const [text, failure] of cases) {
    const r = run({note: {}}, [{embed: 'p1', element: 'mine', script: text}]);
    assert.strictEqual(r.status, 1, text);
    assert.match(r.out.failures.join('\n'), failure, text);
  }
});

test('unreadable inputs exit 2', () => {
  const r = spawnSync(process.execPath, [script, '/no/such/page.json', '/no/such'], {encoding: 'utf8'});
  assert.strictEqual(r.status, 2);
});
