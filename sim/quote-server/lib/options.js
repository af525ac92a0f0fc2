// The command line of server.js.
'use strict';

const M = require('./market');

const USAGE = `usage: node server.js [options]
  --host ADDRESS          address to listen on (127.0.0.1)
  --tcp-port N            TCP port (0: any free port)
  --ws-port N             websocket port, path /feedhub_plugin (0: any)
  --tls-dir DIR           make or reuse a CA and a 127.0.0.1 certificate in DIR and
                          listen for SPDY and wss too (off without it)
  --spdy-port N           SPDY port over TLS (0: any)
  --wss-port N            websocket over TLS port (0: any)
  --control-port N        control port, JSON lines (0: any)
  --start YYYY-MM-DDTHH:MM   market clock start, UTC+8 (2024-03-15T10:30)
  --tick-ms N             milliseconds between clock steps (1000; 0: only the control port steps)
  --delay-ms N            delay before every answer
  --first-delay-ms N      delay before the first answer of each request
  --login-delay-ms N      delay before the login reply
  --drop N                swallow the next N answers (-1: all)
  --login MODE            accept | zero | refuse | silent
  --login-word N          request-id word of the login reply
  --kind N                kind written into responses (0)
  --exception-kind N      kind written into exceptions (-1)
  --zlib                  zlib-compress websocket answers
  --ignore-cancel         keep answering cancelled requests
  --exit-with-stdin       exit when standard input closes
`;

function usage() {
  return USAGE;
}

const PORTS = { 'tcp-port': 'tcpPort', 'ws-port': 'wsPort', 'spdy-port': 'spdyPort', 'wss-port': 'wssPort',
  'control-port': 'controlPort' };
const SWITCH_INTS = { 'delay-ms': 'delayMs', 'first-delay-ms': 'firstDelayMs', 'login-delay-ms': 'loginDelayMs',
  drop: 'drop', 'login-word': 'loginWord', kind: 'kind', 'exception-kind': 'exceptionKind' };

function integer(name, text) {
  if (!/^-?\d+$/.test(String(text))) throw new Error(`--${name} wants a number, not "${text}"`);
  return parseInt(text, 10);
}

function startMinuteOf(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(text);
  if (!m) throw new Error(`--start wants YYYY-MM-DDTHH:MM, not "${text}"`);
  const seconds = Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5]) / 1000 - M.ZONE;
  const minute = M.minuteAt(seconds);
  if (minute < 0) throw new Error('--start lies before the first trading day, 2020-01-06');
  return minute;
}

function parseOptions(argv) {
  const o = { host: '127.0.0.1', tcpPort: 0, wsPort: 0, spdyPort: 0, wssPort: 0, controlPort: 0, tlsDir: null,
    startMinute: startMinuteOf('2024-03-15T10:30'), tickMs: 1000, switches: {}, exitWithStdin: false, help: false };
  for (let i = 0; i < argv.length; ++i) {
    let arg = argv[i];
    let value;
    const eq = arg.indexOf('=');
    if (arg.startsWith('--') && eq > 0) {
      value = arg.slice(eq + 1);
      arg = arg.slice(0, eq);
    }
    const name = arg.replace(/^--/, '');
    const take = () => {
      if (value !== undefined) return value;
      if (i + 1 >= argv.length) throw new Error(`--${name} wants a value`);
      return argv[++i];
    };
    if (name === 'help' || name === 'h') o.help = true;
    else if (name === 'host') o.host = take();
    else if (PORTS[name]) o[PORTS[name]] = integer(name, take());
    else if (name === 'tls-dir') o.tlsDir = take();
    else if (name === 'start') o.startMinute = startMinuteOf(take());
    else if (name === 'tick-ms') o.tickMs = integer(name, take());
    else if (SWITCH_INTS[name]) o.switches[SWITCH_INTS[name]] = integer(name, take());
    else if (name === 'login') o.switches.login = take();
    else if (name === 'zlib') o.switches.zlib = true;
    else if (name === 'ignore-cancel') o.switches.ignoreCancel = true;
    else if (name === 'exit-with-stdin') o.exitWithStdin = true;
    else throw new Error(`unknown option ${arg}`);
  }
  return o;
}

module.exports = { parseOptions, usage, startMinuteOf };
