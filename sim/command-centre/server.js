#!/usr/bin/env node
// The command-centre simulator: the main application's side of the link. It
// prints one JSON line with its ports when it is ready. README.md describes
// the options and the control port.
'use strict';

const { Centre } = require('./lib/centre');
const { startControl } = require('./lib/control');

function parseOptions(argv) {
  const o = { host: '127.0.0.1', port: 0, controlPort: 0, silent: false, replyMode: 'echo', exitWithStdin: false };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const number = () => {
      const n = Number(argv[++i]);
      if (!Number.isInteger(n) || n < 0 || n > 65535) throw new Error(`${a} needs a port number`);
      return n;
    };
    if (a === '--port') o.port = number();
    else if (a === '--control-port') o.controlPort = number();
    else if (a === '--silent') o.silent = true;
    else if (a === '--reply-mode') o.replyMode = argv[++i];
    else if (a === '--exit-with-stdin') o.exitWithStdin = true;
    else if (a === '--help') o.help = true;
    else throw new Error(`unknown option ${a}`);
  }
  return o;
}

const USAGE = `usage: server.js [--port N] [--control-port N] [--silent] [--reply-mode echo|fail|value|none]
                 [--exit-with-stdin]
`;

async function main() {
  let o;
  try {
    o = parseOptions(process.argv.slice(2));
  } catch (e) {
    process.stderr.write(`command-centre: ${e.message}\n${USAGE}`);
    process.exit(2);
  }
  if (o.help) {
    process.stdout.write(USAGE);
    return;
  }
  const centre = new Centre({ host: o.host, silent: o.silent, replyMode: o.replyMode });
  const port = await centre.listen(o.port);
  const control = await startControl(centre, o.host, o.controlPort);
  const stop = () => {
    centre.close();
    control.close();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  if (o.exitWithStdin) {
    process.stdin.on('end', stop);
    process.stdin.on('error', stop);
    process.stdin.resume();
  }
  process.stdout.write(`${JSON.stringify({ ready: true, host: o.host, pid: process.pid, port,
    control: control.address().port })}\n`);
}

main().catch((e) => {
  process.stderr.write(`command-centre: ${e.stack || e.message}\n`);
  process.exit(1);
});
