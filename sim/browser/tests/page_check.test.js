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

function run(functions, callbacks, steps, results) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'page_check_'));
  try {
    fs.writeFileSync(path.join(dir, 'page.json'), JSON.stringify({page_functions: functions, steps}));
    fs.writeFileSync(path.join(dir, 'callbacks.json'), JSON.stringify(callbacks));
    if (results) fs.writeFileSync(path.join(dir, 'results.json'), JSON.stringify(results));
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

test('components\' callbacks call their page functions in order with the scripts', () => {
  const r = run({onAnswer: {json: [2]}, note: {}}, [
    {embed: 'p1', element: 'a', script: `note('first')`},
    {callback: 'onAnswer', object: 'tc', args: [0, 0, '{"n":0,"text":"中文𠮷"}\n', 7], delivered: true},
    {callback: 'onAnswer', object: 'tc', args: [0, 3, '', 7], delivered: true},
  ]);
  assert.strictEqual(r.status, 1, 'the empty text is not JSON');
  assert.deepStrictEqual(r.out.calls.map((c) => [c.function, c.object, c.args]), [
    ['note', undefined, ['first']],
    ['onAnswer', 'tc', [0, 0, {n: 0, text: '中文𠮷'}, 7]],
    ['onAnswer', 'tc', [0, 3, '', 7]],
  ]);
  assert.deepStrictEqual(r.out.failures, ['callback 3 (object tc): argument 3 of onAnswer is not JSON: Unexpected end of JSON input']);

  const missing = run({}, [{callback: 'nowhere', object: 'tc', args: [0, 0, null, 0]}]);
  assert.strictEqual(missing.status, 1);
  assert.match(missing.out.failures[0], /callback 1 \(object tc\) calls nowhere, which the page does not define/);
});

test('out values an invoke step marks as JSON are parsed', () => {
  const steps = [{load: 'lib.so'}, {invoke: 'wp', method: 'Scan', json: [0]}, {invoke: 'wp', method: 'Bad', json: [0, 1]}];
  const results = {components: [
    {step: 1, load: 'lib.so', result: '0x00000000'},
    {step: 2, invoke: 'wp', method: 'Scan', result: '0x00000000', out: ['{"D:\\\\ProgA\\\\":"甲"}\n', true]},
    {step: 3, invoke: 'wp', method: 'Bad', result: '0x00000000', out: ['{', false]},
  ]};
  const r = run({}, [], steps, results);
  assert.strictEqual(r.status, 1);
  assert.deepStrictEqual(r.out.outs, [{step: 2, object: 'wp', method: 'Scan', out: 0, value: {'D:\\ProgA\\': '甲'}}]);
  assert.strictEqual(r.out.failures.length, 2);
  assert.match(r.out.failures[0], /step 3: out 1 of Bad is not JSON/);
  assert.match(r.out.failures[1], /step 3: out 2 of Bad is not a string/);
});

test('unreadable inputs exit 2', () => {
  const r = spawnSync(process.execPath, [script, '/no/such/page.json', '/no/such'], {encoding: 'utf8'});
  assert.strictEqual(r.status, 2);
});
