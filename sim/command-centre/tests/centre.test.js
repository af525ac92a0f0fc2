// The centre against a small client of the test's own over loopback: what it
// records, what it answers, the commands it sends, and its switches.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const net = require('net');
const wire = require('../../quote-server/lib/wire');
const M = require('../lib/messages');
const { Centre } = require('../lib/centre');
const { handle } = require('../lib/control');

class Client {
  constructor(port) {
    this.packets = [];
    this.waiters = [];
    this.framer = new wire.Framer();
    this.socket = net.connect(port, '127.0.0.1');
    this.socket.on('data', (chunk) => {
      for (const p of this.framer.push(chunk)) {
        this.packets.push({ type: wire.parseHead(p).type, payload: p.subarray(wire.HEAD_SIZE) });
      }
      this.waiters = this.waiters.filter((w) => !w());
    });
    this.socket.on('error', () => {});
    this.ready = new Promise((resolve) => this.socket.once('connect', resolve));
  }
  send(type, payload) {
    this.socket.write(wire.packet(type, payload));
  }
  message(type, record, header = {}) {
    this.send(type, M.packList([M.encodeHeader(header), record]));
  }
  until(predicate, ms = 3000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('timed out')), ms);
      const check = () => {
        const found = this.packets.find(predicate);
        if (!found) return false;
        clearTimeout(timer);
        resolve(found);
        return true;
      };
      if (!check()) this.waiters.push(check);
    });
  }
  close() {
    this.socket.destroy();
  }
}

// Polls until the condition holds.
async function eventually(condition, ms = 3000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (condition()) return;
    await new Promise((r) => setTimeout(r, 5));
  }
  assert.ok(condition(), 'timed out');
}

function node(id, path, children = []) {
  return { id, template: 'CTest', path, children };
}

test('the centre records, answers and commands', async (t) => {
  const centre = new Centre();
  const port = await centre.listen(0);
  t.after(() => centre.close());
  const c = new Client(port);
  await c.ready;
  t.after(() => c.close());

  await t.test('registration, templates and the tree; a removed node takes its subtree', async () => {
    const reg = new (require('../../quote-server/lib/table').Table)('ver:c;id:I;name:s;cmd:s', 'pingpong v1 info');
    reg.addRow([1, 4242, 'demo', '/opt/demo']);
    c.message(M.TYPE.REGISTER, reg);
    const { Table } = require('../../quote-server/lib/table');
    const funcs = new Table('ver:c;type:c;return:i;id:i;name:s;params:s;param_name:s;document:s', 'template functions info');
    funcs.addRow([1, 0, 3, 1, 'OnInvoke_Draw', '\x03', 'what', '画']);
    const templates = new Table('ver:c;name:s;func:t', 'functions info');
    templates.addRow([1, 'CTest', funcs]);
    c.message(M.TYPE.TEMPLATES, templates);
    c.message(M.TYPE.TREE, M.encodeNode(node(0, 'npdemo', [node(1, 'a', [node(2, 'a\\b', [node(3, 'a\\b\\c')])]),
      node(4, 'd')])));
    c.message(M.TYPE.NODE_ADDED, M.encodeNode(node(4, 'd', [node(5, 'd\\e')])));
    c.message(M.TYPE.NODE_ADDED, M.encodeNode({ id: 0, template: 'ObjectManager', path: 'npdemo',
      children: [node(6, 'f')] }));
    c.message(M.TYPE.NODE_REMOVED, M.encodeNode({ id: 2, template: '', path: '' }));
    await eventually(() => centre.received.length === 6);
    const s = (await handle(centre, { cmd: 'status' })).clients[0];
    assert.deepStrictEqual(s.registration, { ver: 1, id: 4242, name: 'demo', cmd: '/opt/demo' });
    assert.strictEqual(s.templates[0].funcs[0].document, '画');
    const paths = (n) => [n.path].concat(...n.children.map(paths));
    assert.deepStrictEqual(paths(s.tree), ['npdemo', 'a', 'd', 'd\\e', 'f']);
  });

  await t.test('the handshake comes back, and tree requests go out', async () => {
    c.send(M.TYPE.END_PROCESS, Buffer.from('1234'));
    const back = await c.until((p) => p.type === M.TYPE.END_PROCESS);
    assert.strictEqual(back.payload.toString(), '1234');
    await handle(centre, { cmd: 'askTree' });
    await c.until((p) => p.type === M.TYPE.TREE);
  });

  await t.test('requests of the process are answered by the reply mode', async () => {
    const ask = (flag, params, trans = 0) => c.message(M.TYPE.COMMAND,
      M.encodeRequest({ app: 'main', path: 'x', func: 'f', params }), { sub_type: 1, flag, trans_ss: trans, trans_id: 77 });
    const replyOf = async (flag) => {
      const p = await c.until((q) => q.type === M.TYPE.COMMAND &&
        M.decodeHeader(M.unpackList(q.payload)[0]).flag === BigInt(flag));
      const [h, r] = M.unpackList(p.payload);
      return { header: M.decodeHeader(h), value: M.decodeReply(r) };
    };
    ask(1, ['hello', { int: 2 }]);
    let r = await replyOf(1);
    assert.strictEqual(r.header.sub_type, 2);
    assert.strictEqual(r.header.trans_id, 77);
    assert.strictEqual(r.value, 'hello');
    await handle(centre, { cmd: 'set', replyMode: 'fail' });
    ask(2, []);
    r = await replyOf(2);
    assert.ok(r.header.trans_ss & M.TRANS.FAILED);
    await handle(centre, { cmd: 'set', replyMode: 'value', replyValue: { matrix: [[{ int: 1 }], ['two']] } });
    ask(3, []);
    r = await replyOf(3);
    assert.deepStrictEqual(r.value, { matrix: [[{ int: 1 }], ['two']] });
    ask(4, [], M.TRANS.NO_REPLY);
    await eventually(() => centre.requests.length === 4);
    assert.strictEqual(centre.requests[3].wantsReply, false);
    await handle(centre, { cmd: 'set', replyMode: 'echo' });
  });

  await t.test('commands to the process have their replies checked', async () => {
    const pending = handle(centre, { cmd: 'command', path: 'view', func: 'OnInvoke_Echo', params: ['x'] });
    const p = await c.until((q) => q.type === M.TYPE.COMMAND &&
      M.decodeHeader(M.unpackList(q.payload)[0]).sub_type === 1);
    const [h, body] = M.unpackList(p.payload);
    const header = M.decodeHeader(h);
    assert.deepStrictEqual(M.decodeRequest(body).params, ['x']);
    c.message(M.TYPE.COMMAND, M.encodeReply({ float: 0.5 }), { ...header, sub_type: 2 });
    const { reply } = await pending;
    assert.strictEqual(reply.ok, true);
    assert.strictEqual(reply.echoed, true);
    assert.deepStrictEqual(reply.value, { float: 0.5 });
    const late = await handle(centre, { cmd: 'command', path: 'view', func: 'f', timeoutMs: 50 });
    assert.strictEqual(late.reply.timeout, true);
  });

  await t.test('silent, drop and restart', async () => {
    await handle(centre, { cmd: 'set', silent: true });
    const before = c.packets.length;
    c.send(M.TYPE.END_PROCESS, Buffer.from('5'));
    await eventually(() => centre.handshakes.length === 2);
    await new Promise((r) => setTimeout(r, 50));
    assert.strictEqual(c.packets.length, before, 'nothing answered');
    await handle(centre, { cmd: 'set', silent: false });
    const closed = new Promise((r) => c.socket.once('close', r));
    assert.strictEqual((await handle(centre, { cmd: 'drop' })).dropped, 1);
    await closed;
    const restarted = await handle(centre, { cmd: 'restart', ms: 20 });
    assert.strictEqual(restarted.port, port);
    const again = new Client(port);
    await again.ready;
    again.close();
  });
});
