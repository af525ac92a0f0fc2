// The switches that make the server misbehave on purpose, set from the
// command line and changed through the control port (README.md lists them).
'use strict';

const DEFAULTS = {
  // Milliseconds before every answer packet, and before the first answer of each request.
  delayMs: 0,
  firstDelayMs: 0,
  loginDelayMs: 0,
  // Answer packets to swallow from now on; -1 swallows every one.
  drop: 0,
  // The login reply: accept (1), zero (0), refuse (2) or silent (none).
  login: 'accept',
  // The request-id word of the login reply; null: login number n gives (n & 0x7F) << 24.
  loginWord: null,
  // Websocket answers zlib-compressed (last word 1).
  zlib: false,
  // The kind written into responses and exceptions.
  kind: 0,
  exceptionKind: -1,
  // Answers keep coming after a cancel (late packets).
  ignoreCancel: false,
};

const LOGIN_MODES = ['accept', 'zero', 'refuse', 'silent'];

class Switches {
  constructor(initial = {}) {
    Object.assign(this, DEFAULTS);
    this.set(initial);
  }

  // Applies the known keys; throws on an unknown key or a bad value.
  set(values) {
    for (const [key, value] of Object.entries(values)) {
      if (!(key in DEFAULTS)) throw new Error(`unknown switch ${key}`);
      if (key === 'login' && !LOGIN_MODES.includes(value)) throw new Error(`login must be one of ${LOGIN_MODES}`);
      if (key === 'loginWord' && value !== null && !(Number.isInteger(value) && value >= 0 && value <= 0xffffffff)) {
        throw new Error('loginWord must be a 32-bit unsigned integer or null');
      }
      if (['delayMs', 'firstDelayMs', 'loginDelayMs'].includes(key) && !(Number.isInteger(value) && value >= 0)) {
        throw new Error(`${key} must be a whole number of milliseconds`);
      }
      if (['drop', 'kind', 'exceptionKind'].includes(key) && !Number.isInteger(value)) {
        throw new Error(`${key} must be an integer`);
      }
      if (['zlib', 'ignoreCancel'].includes(key) && typeof value !== 'boolean') throw new Error(`${key} must be true or false`);
      this[key] = value;
    }
  }

  reset() {
    Object.assign(this, DEFAULTS);
  }

  snapshot() {
    const out = {};
    for (const key of Object.keys(DEFAULTS)) out[key] = this[key];
    return out;
  }

  // Whether the next answer packet is swallowed (and counts it).
  takeDrop() {
    if (this.drop === -1) return true;
    if (this.drop > 0) {
      this.drop -= 1;
      return true;
    }
    return false;
  }
}

module.exports = { Switches, DEFAULTS, LOGIN_MODES };
