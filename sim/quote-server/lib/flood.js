// Writing a flood as fast as the peer takes it: each unit (or burst) in
// turn, waiting for the socket to drain whenever it holds too much, so that
// this process never holds the whole flood.
'use strict';

// Writes next() results to the socket until it gives null; wrote(n) counts,
// done() at the end (not called when the socket goes first).
function pump(socket, next, wrote, done) {
  const more = () => {
    for (;;) {
      if (socket.destroyed || !socket.writable) return;
      const chunk = next();
      if (!chunk) {
        done();
        return;
      }
      wrote(chunk.length);
      if (!socket.write(chunk)) {
        socket.once('drain', more);
        return;
      }
    }
  };
  more();
}

// count units as bursts of up to 256 units.
function bursts(unit, count) {
  const burst = Buffer.concat(Array(Math.min(count, 256)).fill(unit));
  let left = count;
  return () => {
    if (left <= 0) return null;
    const n = Math.min(left, 256);
    left -= n;
    return n * unit.length === burst.length ? burst : burst.subarray(0, n * unit.length);
  };
}

module.exports = { pump, bursts };
