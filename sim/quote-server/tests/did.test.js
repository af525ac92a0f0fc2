// The data-id answers (ETF flow and IOPV): today's minutes by default, the
// days before today with history_days, the days from a time bound on; each
// day's flow cumulative from its first minute.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const M = require('../lib/market');
const { startMinuteOf } = require('../lib/options');
const { parseRequest } = require('../lib/request');
const { openAnswer, firstOf, nextOf } = require('../lib/answers');

const CODE = '510050.SH';

function recordsOf(text, clock) {
  const source = openAnswer(parseRequest(text), clock).source;
  const top = firstOf(source).table;
  assert.strictEqual(top.rows.length, 1);
  return { source, rows: top.rows[0][1].rows };
}
// UpdateTime: the 64-bit time word, seconds since 1900 in its low 44 bits.
const timeOf = (row) => Number(row[0] & ((1n << 44n) - 1n)) - 2208988800;
// YYYYMMDDhhmmss in universal time, as the time conditions are written.
const stamp = (t) => new Date(t * 1000).toISOString().replace(/[-T:]/g, '').slice(0, 14);

test('data-id answers cover today, earlier days or the days from a bound', () => {
  const clock = new M.Clock(startMinuteOf('2024-03-15T10:30'));
  const today = M.dayStart(clock.day);

  const flow = recordsOf(`service=did&did=100130&where=obj=${CODE}&response_times=-1`, clock);
  assert.strictEqual(flow.rows.length, 60); // 09:31 to 10:30
  assert.ok(flow.rows.every((r) => timeOf(r) > today));

  const back = recordsOf(`service=did&did=100130&where=obj=${CODE}&history_days=3`, clock).rows;
  assert.strictEqual(back.length, 3 * 240); // three whole days, not today
  assert.ok(back.every((r) => timeOf(r) < today));
  for (let d = 0; d < 3; ++d) {
    const day = back.slice(240 * d, 240 * (d + 1));
    assert.strictEqual(timeOf(day[0]), M.minuteEnd((clock.day - 3 + d) * 240));
    // Cumulative within the day: the counts never fall, and start afresh.
    for (let i = 1; i < day.length; ++i) {
      assert.ok(day[i][1] >= day[i - 1][1] && day[i][5].value >= day[i - 1][5].value);
    }
    assert.ok(day[0][1] <= 1 && day[0][2] <= 1);
  }

  const bound = M.dayStart(clock.day - 2);
  const iopv = recordsOf(`service=did&did=100102&where=obj=${CODE};time>=${stamp(bound)}`, clock).rows;
  assert.strictEqual(iopv.length, 2 * 240 + 60);
  assert.strictEqual(timeOf(iopv[0]), M.minuteEnd((clock.day - 2) * 240));
  assert.strictEqual(timeOf(iopv[iopv.length - 1]), clock.now);
});

test('a today subscription brings the new minute on each step, a history one nothing', () => {
  const clock = new M.Clock(startMinuteOf('2024-03-15T10:30'));
  const todayText = `service=did&did=100130&where=obj=${CODE}&response_times=-1`;
  const live = recordsOf(todayText, clock);
  const past = recordsOf(`service=did&did=100130&where=obj=${CODE}&history_days=2&response_times=-1`, clock);
  const last = live.rows[live.rows.length - 1];
  clock.advance(1);
  const update = nextOf(live.source).table.rows[0][1].rows;
  assert.strictEqual(update.length, 1);
  assert.strictEqual(timeOf(update[0]), timeOf(last) + 60);
  assert.ok(update[0][1] >= last[1]);
  assert.strictEqual(nextOf(past.source), null);
});
