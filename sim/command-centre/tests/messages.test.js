// The messages against the worked example of docs/formats/command-centre.md,
// and the records and values through the reader and back.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const M = require('../lib/messages');

const REMOVAL = '01000000b3010000410000000a0000007375627461626c653a740f0000005461626c6553657269616c697a6572000000000000000000000000000000000000000002000000e500000001000000e5000000bd000000530000007372635f69643a493b7372635f696e735f69643a493b6473745f69643a493b6473745f696e735f69643a493b7472616e735f69643a493b7472616e735f73733a493b7375625f747970653a693b666c61673a510a0000004d53475f484541444552000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000100000000000000000000000000000000000000000000000000000000000000000000000000000081000000010000008100000070000000240000007665723a633b696e735f69643a493b6f626a5f6e616d653a733b696e735f6e616d653a730c0000006f626a20696e7320696e666f00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000100000001050000000000000000000000';

test('the removal of object 5, byte for byte', () => {
  const [header, node] = M.unpackList(Buffer.from(REMOVAL, 'hex'));
  assert.deepStrictEqual(M.decodeHeader(header), { src_id: 0, src_ins_id: 0, dst_id: 0, dst_ins_id: 0, trans_id: 0,
    trans_ss: 0, sub_type: 0, flag: 0n });
  assert.deepStrictEqual(M.decodeNode(node), { ver: 1, id: 5, template: '', path: '', children: [] });
  const again = M.packList([M.encodeHeader({}), M.encodeNode({ id: 5, template: '', path: '' })]);
  assert.strictEqual(again.toString('hex'), REMOVAL);
});

test('values and requests through the reader', () => {
  const values = [null, { int: -3 }, { float: 0.25 }, '文字', { matrix: [[{ int: 1 }, 'b'], [null, { float: 2 }]] }];
  for (const v of values) assert.deepStrictEqual(M.decodeValue(M.unpackList(M.packList([M.encodeValue(v)]))[0]), v);
  const request = { app: 'main', path: 'a\\b', func: 'OnInvoke_Go', params: ['x', { int: 2 }] };
  const back = M.decodeRequest(M.unpackList(M.packList([M.encodeRequest(request)]))[0]);
  assert.deepStrictEqual(back, { ver: 1, ...request });
  const bare = M.decodeRequest(M.unpackList(M.packList([M.encodeRequest({ app: '', path: 'p', func: 'f' })]))[0]);
  assert.deepStrictEqual(bare.params, []);
  assert.strictEqual(M.decodeReply(M.unpackList(M.packList([M.encodeReply(null)]))[0]), null);
  assert.strictEqual(M.decodeReply(M.unpackList(M.packList([M.encodeReply(undefined)]))[0]), undefined, 'no ret');
  assert.throws(() => M.unpackList(Buffer.from('not a table')));
});
