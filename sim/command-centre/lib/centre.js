// The command centre: listens on the loopback address, takes the processes
// that connect, keeps what each one registers (its registration, its
// templates, its object tree as nodes come and go), answers the handshake
// and the tree requests, answers the commands a process sends it, and sends
// commands of its own whose replies it checks.
'use strict';

const net = require('net');
const wire = require('../../quote-server/lib/wire');
const M = require('./messages');

// Removes the node of that id (with its subtree) from under parent; true when found.
function removeNode(parent, id) {
  const i = parent.children.findIndex((c) => c.id === id);
  if (i >= 0) {
    parent.children.splice(i, 1);
    return true;
  }
  return parent.children.some((c) => removeNode(c, id));
}

function findNode(node, id) {
  if (node.id === id) return node;
  for (const c of node.children) {
    const found = findNode(c, id);
    if (found) return found;
  }
  return null;
}

class Client {
  constructor(id, socket) {
    this.id = id;
    this.socket = socket;
    this.framer = new wire.Framer();
    this.registration = null;
    this.registrations = 0;
    this.templates = new Map();
    this.templateMessages = 0;
    this.tree = null;
    this.treeMessages = 0;
    this.pending = new Map();
    this.open = true;
  }

  summary() {
    return {
      id: this.id,
      open: this.open,
      registration: this.registration,
      registrations: this.registrations,
      templates: [...this.templates.values()],
      templateMessages: this.templateMessages,
      tree: this.tree,
      treeMessages: this.treeMessages,
    };
  }
}

class Centre {
  constructor({ host = '127.0.0.1', silent = false, replyMode = 'echo' } = {}) {
    this.host = host;
    this.port = 0;
    this.silent = silent;
    this.replyMode = replyMode;
    this.replyValue = null;
    this.clients = [];
    this.nextClient = 1;
    this.nextFlag = 1n;
    this.received = [];
    this.requests = [];
    this.replies = [];
    this.handshakes = [];
    this.clientInfo = [];
    this.server = null;
  }

  listen(port) {
    return new Promise((resolve, reject) => {
      const server = net.createServer((socket) => this.accept(socket));
      server.once('error', reject);
      server.listen(port, this.host, () => {
        this.server = server;
        this.port = server.address().port;
        resolve(this.port);
      });
    });
  }

  accept(socket) {
    socket.setNoDelay(true);
    const client = new Client(this.nextClient++, socket);
    this.clients.push(client);
    socket.on('data', (chunk) => {
      let packets;
      try {
        packets = client.framer.push(chunk);
      } catch (e) {
        socket.destroy();
        return;
      }
      for (const p of packets) {
        const h = wire.parseHead(p);
        try {
          this.onPacket(client, h.type, p.subarray(wire.HEAD_SIZE));
        } catch (e) {
          this.received.push({ client: client.id, type: h.type, length: p.length - wire.HEAD_SIZE, error: e.message });
        }
      }
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      client.open = false;
      for (const resolve of client.pending.values()) resolve({ closed: true });
      client.pending.clear();
    });
  }

  send(client, type, payload) {
    if (this.silent || !client.open) return false;
    client.socket.write(wire.packet(type, payload));
    return true;
  }

  onPacket(client, type, payload) {
    const entry = { client: client.id, type, length: payload.length };
    this.received.push(entry);
    if (type === M.TYPE.END_PROCESS) {
      const text = payload.toString('latin1');
      this.handshakes.push({ client: client.id, text });
      this.send(client, M.TYPE.END_PROCESS, payload);
      return;
    }
    if (type === M.TYPE.TREE && payload.length === 0) return;
    const tables = M.unpackList(payload);
    if (tables.length < 2) throw new Error(`${tables.length} tables`);
    const header = M.decodeHeader(tables[0]);
    switch (type) {
      case M.TYPE.REGISTER:
        client.registration = M.decodeRegister(tables[1]);
        client.registrations += 1;
        break;
      case M.TYPE.TEMPLATES:
        client.templateMessages += 1;
        for (const t of M.decodeTemplates(tables[1])) client.templates.set(t.name, t);
        break;
      case M.TYPE.TREE:
        client.treeMessages += 1;
        client.tree = M.decodeNode(tables[1]);
        break;
      case M.TYPE.NODE_ADDED: {
        const parent = M.decodeNode(tables[1]);
        if (!client.tree) client.tree = { ver: 1, id: 0, template: 'ObjectManager', path: '', children: [] };
        const under = findNode(client.tree, parent.id) || client.tree;
        for (const child of parent.children) {
          removeNode(client.tree, child.id);
          under.children.push(child);
        }
        entry.node = parent.children[0] && parent.children[0].id;
        break;
      }
      case M.TYPE.NODE_REMOVED: {
        const node = M.decodeNode(tables[1]);
        entry.node = node.id;
        if (client.tree) removeNode(client.tree, node.id);
        break;
      }
      case M.TYPE.CLIENT_INFO:
        this.clientInfo.push({ client: client.id, ...M.decodeClientInfo(tables[1]) });
        break;
      case M.TYPE.COMMAND:
        if (header.sub_type === M.SUB.REQUEST) this.onRequest(client, header, M.decodeRequest(tables[1]));
        else if (header.sub_type === M.SUB.REPLY) this.onReply(client, header, M.decodeReply(tables[1]));
        break;
      default:
        break;
    }
  }

  onRequest(client, header, request) {
    const wantsReply = (header.trans_ss & (M.TRANS.NO_REPLY | M.TRANS.NO_REPLY_OTHER)) === 0;
    this.requests.push({ client: client.id, ...request, trans_ss: header.trans_ss, flag: header.flag.toString(),
      wantsReply });
    if (!wantsReply || this.replyMode === 'none') return;
    const reply = { ...header, sub_type: M.SUB.REPLY };
    let value = null;
    if (this.replyMode === 'fail') {
      reply.trans_ss |= M.TRANS.FAILED;
    } else {
      reply.trans_ss &= ~M.TRANS.STATE_BITS;
      value = this.replyMode === 'value' ? this.replyValue : request.params.length ? request.params[0] : null;
    }
    this.send(client, M.TYPE.COMMAND, M.packList([M.encodeHeader(reply), M.encodeReply(value)]));
  }

  onReply(client, header, value) {
    const key = header.flag.toString();
    const resolve = client.pending.get(key);
    const request = resolve && resolve.header;
    const echoed = !!request && ['src_id', 'src_ins_id', 'dst_id', 'dst_ins_id', 'trans_id'].every(
      (f) => header[f] === request[f]);
    const reply = { client: client.id, flag: key, ok: (header.trans_ss & M.TRANS.FAILED) === 0,
      trans_ss: header.trans_ss, value: value === undefined ? 'no ret' : value, echoed };
    this.replies.push(reply);
    if (resolve) {
      client.pending.delete(key);
      resolve(reply);
    }
  }

  client(id) {
    const open = this.clients.filter((c) => c.open);
    if (id === undefined) return open[open.length - 1] || null;
    return this.clients.find((c) => c.id === id) || null;
  }

  // Sends a command; with wait, resolves with the checked reply, or
  // {timeout: true} after timeoutMs.
  command(client, { app = '@', path = '', func = '', params = [], wait = true, timeoutMs = 5000 }) {
    const flag = wait ? this.nextFlag++ : 0n;
    const header = { src_id: 7, src_ins_id: 8, dst_id: 9, dst_ins_id: 10, trans_id: Number(flag % 100000n) + 11,
      trans_ss: wait ? 0 : M.TRANS.NO_REPLY, sub_type: M.SUB.REQUEST, flag };
    const payload = M.packList([M.encodeHeader(header), M.encodeRequest({ app, path, func, params })]);
    if (!this.send(client, M.TYPE.COMMAND, payload)) return Promise.resolve({ sent: false });
    if (!wait) return Promise.resolve({ sent: true });
    return new Promise((resolve) => {
      const key = flag.toString();
      const timer = setTimeout(() => {
        client.pending.delete(key);
        resolve({ timeout: true });
      }, timeoutMs);
      const done = (reply) => {
        clearTimeout(timer);
        resolve(reply);
      };
      done.header = header;
      client.pending.set(key, done);
    });
  }

  askTree(client) {
    return this.send(client, M.TYPE.TREE, Buffer.alloc(0));
  }

  drop() {
    let n = 0;
    for (const c of this.clients) {
      if (c.open) {
        c.socket.destroy();
        n += 1;
      }
    }
    return n;
  }

  // Stops listening and drops every process; listens again on the same port after ms.
  restart(ms) {
    return new Promise((resolve) => {
      const port = this.port;
      this.drop();
      this.server.close(() => {
        setTimeout(() => this.listen(port).then(() => resolve(port)), ms);
      });
    });
  }

  close() {
    this.drop();
    if (this.server) this.server.close();
  }
}

module.exports = { Centre, removeNode, findNode };
