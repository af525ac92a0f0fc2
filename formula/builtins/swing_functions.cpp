/*
 * Computes a parabolic stop-and-reverse, a threshold zigzag and the zigzag's peaks and troughs
 * over the current object's bars, and registers them as built-ins. The exported C functions pick a
 * mode or kind and hand over to StopAndReverse, ZigZagLegs or TurningPoints. The first two group
 * the bars by the parameters found at them, run one recursion per distinct set into a vector of
 * slots and copy the wanted bars to result. TurningPoints walks a single price series and writes
 * one slot. Working state lives in locals of the call, and an early return hands back result.
 */
#include "formula/builtins/swing_functions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

#include "formula/builtins/bar_functions_internal.h"
#include "formula/builtins/builtin_values_internal.h"
#include "formula/builtins/field_reads_internal.h"
#include "formula/builtins/series_calls_internal.h"
#include "formula/builtins/stop_and_reverse_internal.h"
#include "formula/builtins/swing_functions_internal.h"
#include "formula/runtime/data_group.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/mem_block.h"
#include "formula/runtime/series_section_internal.h"

namespace qor_formula {

namespace {

// Float keys compare by their bits, so a NaN parameter still groups.
uint32_t Bits(float v) {
  // Keys need a strict order for std::map. A NaN compared as a float is neither below nor above
  // any other value, so it would pass as equal to whatever key it met; its bits compare like any
  // integer.
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// One output of a computation: a value, or nothing written at that bar.
struct Slot {
  // The flag is kept apart from the value because a bar without output must leave result alone; no
  // double is reserved to mean "nothing".
  double value = 0;
  bool written = false;
};

// current == -1 asks for the whole series, so each bar offered is stored; otherwise the one bar
// equal to current gets through.
void WriteSelected(MemBlock* result, int current, int bar, double value) {
  if (current == -1 || bar == current) SetMemValue(result, bar, value);
}

// The stop-and-reverse recursion from bar start (= fv + n) to bar last with
// one parameter set; out[j] is what bar j shows when it is the bar computed.
void RunStopAndReverse(const MemBlock* high, const MemBlock* low, int fv, int n, float s, float m,
                       int last, SarMode mode, std::vector<Slot>& out) {
  const double* h = high->data;
  const double* l = low->data;
  // First bar with n full bars before it. Callers admit only bars at or after start and n >= 2, so
  // bar fv + 1, read on the next line, exists.
  const int start = fv + n;
  // Compares the sums high + low of the first two valid bars; a tie counts as rising. The first
  // pass of the loop flips this direction: sums of 20 and then 21 give up = true, and bar start
  // begins a falling run.
  bool up = !(h[fv + 1] + l[fv + 1] < h[fv] + l[fv]);
  float sar = 0;
  float af = s;
  // Starting as pending sends the first bar through the reversal branch, which sets sar, af and
  // the direction, so no separate initialisation is needed.
  bool pending = true;
  for (int j = start; j <= last; ++j) {
    // The window is the n bars before j, without j itself, so bar j can be tested against it for a
    // new extreme. The starting values bound what can enter: a high must be above 0 and a low
    // below 1e11.
    float hh = 0;
    float ll = 1e11f;
    for (int k = j - 1; k >= j - n; --k) {
      if (h[k] > hh) hh = static_cast<float>(h[k]);
      if (l[k] < ll) ll = static_cast<float>(l[k]);
    }
    // A crossing found at the bar before takes effect here: the step starts over at s and sar
    // restarts at the window's extreme on the other side, the lowest low for a rising run, the
    // highest high for a falling one. The turn is recorded before the flip, so up still names the
    // run that ended.
    if (pending) {
      if (mode == SarMode::kTurns) out[j] = {up ? -1.0 : 1.0, true};
      af = s;
      up = !up;
      sar = up ? ll : hh;
      pending = false;
    } else if (up) {
      // A high above the window speeds up the approach by s, held at m. With s = 2 and m = 5 the
      // factor goes 2, 4, 5, 5.
      if (h[j] > hh) {
        af += s;
        if (!(af < m)) af = m;
      }
      // af is a percentage of the distance still to go: sar = 10, hh = 12 and af = 2 give 10 + 2 *
      // 2 / 100 = 10.04.
      sar = sar + af * (hh - sar) / 100.0f;
      // Only marks the reversal. This bar still shows the value of the run that was crossed.
      if (l[j] < sar) pending = true;
    } else {
      if (l[j] < ll) {
        af += s;
        if (!(af < m)) af = m;
      }
      sar = sar + af * (ll - sar) / 100.0f;
      if (h[j] > sar) pending = true;
    }
    // In turns mode the slots between reversals stay unwritten; StopAndReverse fills them from the
    // turn before.
    if (mode == SarMode::kValues) out[j] = {sar, true};
  }
}

// One zigzag parameter set: the price series (or 4), the threshold and its
// kind, and whether legs run over prices or between 0 and 1.
struct ZigParams {
  // k indexes prices as open, high, low, close; 4 combines high and low. thr is in price units
  // when abs is set, else a fraction, such as 0.05 for 5 percent.
  int k;
  float thr;
  bool abs;
};

// The zigzag of one parameter set over bars fv .. cnt - 1; every leg closed
// writes its segment and, at the last bar, the tail.
void RunZigZag(const MemBlock* const prices[4], int fv, int cnt, ZigParams p, ZigMode mode,
               std::vector<Slot>& line) {
  // dir is 0 until a first move reaches the threshold, then 1 in a rising leg and -1 in a falling
  // one. prev_* is the turn where the leg began, cur_* the furthest point reached so far, which
  // becomes a turn once the price reverses far enough.
  int dir = 0;
  float prev_ext = 0, cur_ext = 0;
  int prev_pos = fv, cur_pos = fv;
  const int last = cnt - 1;
  // Needs from_pos < to_pos, since it divides by the distance; close_leg checks that before each
  // call. Both ends are written, so neighbouring legs write their shared turn twice. From 10 at
  // bar 2 to 14 at bar 4 the slots get 10, 12, 14.
  auto interpolate = [&line](int from_pos, int to_pos, double from, double to) {
    for (int s = from_pos; s <= to_pos; ++s)
      line[s] = {from + (to - from) * (s - from_pos) / (to_pos - from_pos), true};
  };
  // Must see dir before it is flipped at the end, because the unit form takes the direction of the
  // leg from it. Afterwards the old extreme is the start of the next leg and bar j, with price x,
  // its first candidate.
  auto close_leg = [&](int j, float x) {
    if (cur_pos > prev_pos) {
      if (mode == ZigMode::kPrices)
        interpolate(prev_pos, cur_pos, prev_ext, cur_ext);
      else
        interpolate(prev_pos, cur_pos, dir > 0 ? 0.0 : 1.0, dir > 0 ? 1.0 : 0.0);
    }
    // The last bar has no later bar to confirm a turn, so the stretch from the extreme to it is
    // drawn as an unconfirmed leg the other way. It is skipped when the extreme is the last bar
    // itself, as its length would be 0.
    if (j == last && cur_pos != j) {
      if (mode == ZigMode::kPrices)
        interpolate(cur_pos, j, cur_ext, x);
      else
        interpolate(cur_pos, j, dir > 0 ? 1.0 : 0.0, dir > 0 ? 0.0 : 1.0);
    }
    prev_ext = cur_ext;
    prev_pos = cur_pos;
    cur_ext = x;
    cur_pos = j;
    dir = -dir;
  };
  for (int j = fv; j <= last; ++j) {
    // a is the price that can extend the current leg and b the one that can reverse it. They
    // differ only for k == 4 once a leg has a direction: a rising leg grows with the high and is
    // broken by the low.
    float a, b;
    if (p.k < 4) {
      a = b = static_cast<float>(prices[p.k]->data[j]);
    } else if (dir == 0) {
      a = b = static_cast<float>(prices[3]->data[j]);
    } else {
      const float hi = static_cast<float>(prices[1]->data[j]);
      const float lo = static_cast<float>(prices[2]->data[j]);
      a = dir > 0 ? hi : lo;
      b = dir > 0 ? lo : hi;
      // A zero price would look like a fall to nothing in the ratio test, so the other price of
      // the bar stands in for it.
      if (b == 0) b = a;
    }
    // The first valid bar only seeds both extremes; with no later bar nothing is written.
    if (j == fv) {
      prev_ext = cur_ext = a;
      continue;
    }
    const float ref = dir != 0 ? cur_ext : prev_ext;
    // The relative tests mirror each other: with thr = 0.25 a rise from 100 counts at 125, and a
    // fall from 125 counts at 100, since 100 / 125 = 1 / 1.25.
    const bool up = p.abs ? b - ref >= p.thr : b / ref >= 1 + p.thr;
    const bool down = p.abs ? ref - b >= p.thr : b / ref <= 1 / (1 + p.thr);
    // Closes the leg whether or not the threshold is met, so the line reaches the end. A new
    // extreme here is taken first, which ends the leg on this bar and leaves no tail. If no leg
    // ever began, dir is still 0 and the tail is one straight line from the first valid bar.
    if (j == last) {
      if ((dir > 0 && a > cur_ext) || (dir < 0 && a < cur_ext)) {
        cur_ext = a;
        cur_pos = j;
      }
      close_leg(j, b);
    } else if (dir == 0) {
      // prev_pos stays at fv, so the first leg starts at the first valid bar even if the price
      // went a little lower or higher before the move.
      if (up || down) {
        dir = up ? 1 : -1;
        cur_ext = a;
        cur_pos = j;
      }
    } else if (dir == 1 ? down : up) {
      close_leg(j, b);
    } else if (dir == 1 ? a > cur_ext : a < cur_ext) {
      cur_ext = a;
      cur_pos = j;
    }
  }
}

// The value at position i of a parameter block: its one slot for a scalar,
// the invalid value beyond a short series.
double ParamAt(const MemBlock* block, int i) {
  // A count of -1 marks a scalar, which serves any i. Anything not numeric also reads as the
  // invalid value, which leaves the range checks to the callers.
  if (!IsNumeric(block) || (block->count != -1 && i >= block->count)) return kInvalidValue;
  return ValueAt(block, i);
}

// k indexes the table directly and must be 0 to 3; TurningPoints checks it before calling.
OwnedBlock ReadPrice(Environment* env, int k) {
  static const char* const kFields[] = {"open", "high", "low", "close"};
  return OwnedBlock(ReadBarField(env, kFields[k]));
}

}  // namespace

// Intersects the blocks: the latest first valid bar and the shortest length. Firsts of 3 and 5
// with lengths 100 and 90 give first = 5, count = 90. first may reach or pass count, which callers
// must check. False for a null block or an empty list.
bool SeriesSpan(std::initializer_list<const MemBlock*> blocks, int& first, int& count) {
  first = 0;
  count = INT32_MAX;
  for (const MemBlock* block : blocks) {
    if (!block) return false;
    first = std::max(first, FirstValidIndex(block));
    count = std::min(count, MemBlockSize(block));
  }
  return blocks.size() > 0;
}

namespace {

bool IsScalarNumber(const MemBlock* block) { return IsNumeric(block) && block->count == -1; }

// The first valid position of count values (count when none is).
int FirstValidOf(const double* x, int count) {
  int i = 0;
  while (i < count && x[i] == kInvalidValue) ++i;
  return i;
}

// SAR over the whole series with one parameter set, on the cached bars
// themselves: false, with nothing written, when the call is not of that kind.
bool WholeSeriesRun(Environment* env, MemBlock* result, const MemBlock* N, const MemBlock* S,
                    const MemBlock* M, SarMode mode) {
  // Every refusal comes before the first write to result, because StopAndReverse then goes on with
  // the same result bar by bar.
  if (!env || result->type != kBlockDouble || result->count < 1 || !IsScalarNumber(N) ||
      !IsScalarNumber(S) || !IsScalarNumber(M))
    return false;
  const int n = TruncInt(ValueAt(N, 0));
  const float s = static_cast<float>(ValueAt(S, 0));
  const float m = static_cast<float>(ValueAt(M, 0));
  // The same limits as the per-bar path; a NaN fails the comparisons and is refused too.
  if (!(n >= 2 && s >= 1 && m <= 100)) return false;
  const _FieldRange high = env->GetDataGroup()->GetData(*env, 4001, "high", 0);
  const _FieldRange low = env->GetDataGroup()->GetData(*env, 4001, "low", 0);
  for (const _FieldRange* range : {&high, &low}) {
    if (!range->data || !range->data->values || range->data->values->type != kBlockDouble ||
        range->data->values->count == -1 || range->count < 1)
      return false;
  }
  // Bar 0 of the range sits at start within the cached block, so the pointers are shifted and the
  // indices below count from the range's first bar.
  const double* h = high.data->values->data + high.start;
  const double* l = low.data->values->data + low.start;
  const int fv = std::max(FirstValidOf(h, high.count), FirstValidOf(l, low.count));
  const int end = std::min({high.count, low.count, result->count});
  // Summed in 64 bits, since a huge n could overflow an int. It also ensures at least one bar to
  // compute and keeps the fill up to fv + n inside result.
  if (int64_t{fv} + n >= end) return false;
  // The values go into every slot from fv + n to end; a result of a section
  // gets the invalid value only around them.
  if (mode == SarMode::kValues && SeriesSection::Claim(result)) {
    std::fill(result->data, result->data + fv + n, kInvalidValue);
    std::fill(result->data + end, result->data + result->count, kInvalidValue);
  } else {
    // Turns need the invalid value in all slots first: StopAndReverseRun carries a turn over a bar
    // only where it finds that value.
    SeriesSection::Fill(result);
  }
  StopAndReverseRun(h, l, fv, end, n, s, m, mode, result);
  return true;
}

}  // namespace

MemBlock* StopAndReverse(Environment* env, int current, MemBlock* result, const MemBlock* N,
                         const MemBlock* S, const MemBlock* M, SarMode mode) {
  if (current < -1 || !result || !N || !S || !M) return result;
  SettleArguments(env, {N, S, M});
  if (current == -1 && WholeSeriesRun(env, result, N, S, M, mode)) return result;
  SeriesSection::Fill(result);
  OwnedBlock high(ReadBarField(env, "high")), low(ReadBarField(env, "low"));
  int fv = 0, cnt = 0;
  if (!SeriesSpan({low.get(), high.get()}, fv, cnt)) return result;
  if ((current != -1 && current > cnt - 1) || cnt < 1) return result;
  const int size = MemBlockSize(result);
  const int from = current == -1 ? 0 : current;
  const int to = current == -1 ? cnt : current + 1;

  // Bars grouped by their parameters; one recursion per group.
  using Key = std::tuple<int, uint32_t, uint32_t>;
  // Whole-series calls with varying parameters land here; the cost is one run of the recursion per
  // distinct set, not one per bar.
  std::map<Key, std::vector<int>> groups;
  // Holds fv + n for unusable bars as well, because the carry at the end looks at each bar's
  // start.
  std::vector<int64_t> starts(static_cast<size_t>(to - from));
  // Runs of bars with the same parameters skip the map.
  Key last_key;
  std::vector<int>* last_bars = nullptr;
  for (int i = from; i < to; ++i) {
    const int n = TruncInt(ParamAt(N, i));
    const float s = static_cast<float>(ParamAt(S, i));
    const float m = static_cast<float>(ParamAt(M, i));
    const int64_t start = int64_t{fv} + n;
    starts[i - from] = start;
    const int end = std::min({i + 1, cnt, size});
    // A bar joins a group only if it has n bars before it and exists in both prices and result.
    // The negated form also drops NaN parameters.
    if (!(n >= 2 && s >= 1 && m <= 100 && start <= i && i < end)) continue;
    const Key key{n, Bits(s), Bits(m)};
    // The pointer survives later insertions, because std::map does not move its nodes.
    if (!last_bars || key != last_key) last_bars = &groups[key], last_key = key;
    // Bars arrive in ascending order, so bars.back() is the furthest one and the recursion can
    // stop there.
    last_bars->push_back(i);
  }
  std::vector<Slot> out(static_cast<size_t>(cnt));
  std::vector<Slot> run;
  for (const auto& [key, bars] : groups) {
    float s, m;
    const uint32_t s_bits = std::get<1>(key), m_bits = std::get<2>(key);
    std::memcpy(&s, &s_bits, sizeof s);
    std::memcpy(&m, &m_bits, sizeof m);
    if (groups.size() == 1) {
      // One parameter set: every bar takes its own value of the one run.
      RunStopAndReverse(high.get(), low.get(), fv, std::get<0>(key), s, m, bars.back(), mode, out);
      break;
    }
    // Cleared for each group; otherwise slots written under the previous parameters would show
    // through, above all in turns mode, where few bars are written.
    run.assign(static_cast<size_t>(cnt), Slot{});
    RunStopAndReverse(high.get(), low.get(), fv, std::get<0>(key), s, m, bars.back(), mode, run);
    for (int i : bars) out[i] = run[i];
  }
  for (int i = from; i < to; ++i) {
    if (out[i].written) SetMemValue(result, i, out[i].value);
    if (current != -1) continue;
    // Fills forward in bar order, after bar i has had its own value: a turn at bar 12 is copied to
    // 13, then from 13 to 14, until the next written bar. Bars before their start look at slot
    // start instead.
    const int64_t w = std::max<int64_t>(starts[i - from], i);
    if (w > 0 && w < size && result->type == kBlockDouble && result->data[w] == kInvalidValue)
      result->data[w] = result->data[w - 1];
  }
  return result;
}

MemBlock* ZigZagLegs(Environment* env, int current, MemBlock* result, const MemBlock* K,
                     const MemBlock* N, const MemBlock* ABS, ZigMode mode) {
  if (current < -1 || !result || !K || !N) return result;
  OwnedBlock open(ReadPrice(env, 0)), high(ReadPrice(env, 1)), low(ReadPrice(env, 2)),
      close(ReadPrice(env, 3));
  int fv = 0, cnt = 0;
  if (!SeriesSpan({open.get(), high.get(), low.get(), close.get()}, fv, cnt)) return result;
  const MemBlock* const prices[4] = {open.get(), high.get(), low.get(), close.get()};
  const int s0 = fv;
  int n = std::min(cnt, MemBlockSize(result));
  if (s0 > n) return result;
  if (current >= 0) {
    if (current > n - 1 || current < s0) return result;
    // Narrows the bars reported to one. The prices still run to cnt, because later bars decide
    // where the legs turn.
    n = current + 1;
  }
  const int from = current == -1 ? s0 : current;

  using Key = std::tuple<int, uint32_t, bool>;
  std::map<Key, std::vector<int>> groups;
  std::vector<char> usable(static_cast<size_t>(std::max(n, 0)), 0);
  Key last_key;
  std::vector<int>* last_bars = nullptr;
  for (int s = from; s < n; ++s) {
    const int k = TruncInt(ParamAt(K, s));
    // A missing ABS means a relative threshold, a non-numeric one an absolute one.
    const bool abs = ABS && (!IsNumeric(ABS) || ParamAt(ABS, s) != 0);
    const float given = static_cast<float>(ParamAt(N, s));
    const float thr = abs ? given : given / 100.0f;
    if (k < 0 || k > 4 || thr <= 0) continue;
    usable[s] = 1;
    const Key key{k, Bits(thr), abs};
    if (!last_bars || key != last_key) last_bars = &groups[key], last_key = key;
    last_bars->push_back(s);
  }
  // A usable bar's value depends on its parameters only, so the groups write
  // first; the bars without usable parameters then copy in bar order.
  std::vector<Slot> line;
  for (const auto& [key, bars] : groups) {
    float thr;
    const uint32_t bits = std::get<1>(key);
    std::memcpy(&thr, &bits, sizeof thr);
    line.assign(static_cast<size_t>(cnt), Slot{});
    RunZigZag(prices, fv, cnt, {std::get<0>(key), thr, std::get<2>(key)}, mode, line);
    for (int s : bars)
      if (line[s].written) WriteSelected(result, current, s, line[s].value);
  }
  // Ascending order lets a run of unusable bars pass the value along: with 7 and 8 unusable, 7
  // takes 6's value and 8 takes 7's. For a single bar, result must already hold a valid value at
  // current - 1.
  for (int s = from; s < n; ++s) {
    if (!usable[s] && s > s0 && IsValidValue(result, s - 1))
      SetMemValue(result, s, GetMemValue(result, s - 1));
  }
  return result;
}

MemBlock* TurningPoints(Environment* env, int current, MemBlock* result, float k_given, float n_given,
                        float m_given, bool abs, TurnKind kind) {
  const int k = TruncInt(k_given);
  const int m = TruncInt(m_given);
  // 4 is refused here, unlike in ZigZagLegs, since the walk follows one price series.
  if (k < 0 || k > 3) return result;
  OwnedBlock prices(ReadPrice(env, k));
  if (!prices) return result;
  const float thr = abs ? n_given : n_given / 100.0f;
  // Written as !(thr > 0) so that a NaN threshold is refused as well.
  if (!(thr > 0) || m < 0) return result;
  const int fv = FirstValidIndex(prices.get());
  const int size = MemBlockSize(prices.get());
  const int n = std::min(size, MemBlockSize(result));
  if ((current != -1 && current > n - 1) || fv >= n) return result;

  const bool peaks = kind == TurnKind::kPeakValue || kind == TurnKind::kPeakBars;
  // Parallel lists in bar order: positions[i] is the bar of the extreme values[i].
  std::vector<int> positions;
  std::vector<float> values;
  int dir = 0;
  float prev_ext = 0, cur_ext = 0;
  int cur_pos = fv;
  // The walk covers all prices even when result is shorter, as a turn inside result may be
  // confirmed only by a later bar.
  const int last = size - 1;
  for (int j = fv; j <= last; ++j) {
    const float a = static_cast<float>(prices->data[j]);
    if (j == fv) {
      prev_ext = cur_ext = a;
      continue;
    }
    const float ref = dir != 0 ? cur_ext : prev_ext;
    const bool up = abs ? a - ref >= thr : a / ref >= 1 + thr;
    const bool down = abs ? ref - a >= thr : a / ref <= 1 / (1 + thr);
    bool close = false, rose = false, fell = false;
    if (j == last) {
      if ((dir > 0 && a > cur_ext) || (dir < 0 && a < cur_ext)) {
        cur_ext = a;
        cur_pos = j;
      }
      rose = abs ? a - prev_ext >= thr : a / prev_ext >= 1 + thr;
      fell = abs ? prev_ext - a >= thr : a / prev_ext <= 1 / (1 + thr);
      close = true;
    } else if (dir == 0) {
      if (up || down) {
        dir = up ? 1 : -1;
        cur_ext = a;
        cur_pos = j;
      }
    } else if (dir == 1 ? down : up) {
      close = true;
    } else if (dir == 1 ? a > cur_ext : a < cur_ext) {
      cur_ext = a;
      cur_pos = j;
    }
    if (!close) continue;
    const bool tail = j == last && cur_pos != j;
    if (peaks ? (dir > 0 || (tail && rose)) : (dir < 0 || (tail && fell))) {
      positions.push_back(cur_pos);
      values.push_back(cur_ext);
    }
    const int previous = cur_pos;
    prev_ext = cur_ext;
    cur_ext = a;
    cur_pos = j;
    dir = -dir;
    // Positions only grow, so once a leg has closed beyond n no later turn can be reported.
    if (previous > n) break;
  }

  const int q = static_cast<int>(positions.size());
  // positions[m - 1] inside the range proves that at least m turns are, so the search below stops
  // in time and reported is not negative. For turns at 10, 20, 30, 40 with n = 35 and m = 2,
  // latest is index 2 and the turn reported is the one at 20, or 34 - 20 = 14 bars back.
  if (m < 1 || q < m || positions[m - 1] > n - 1) return result;
  int latest = q - 1;
  while (positions[latest] > n - 1) --latest;
  const int reported = latest - (m - 1);
  const bool bars = kind == TurnKind::kPeakBars || kind == TurnKind::kTroughBars;
  const double value = bars ? (n - 1) - positions[reported] : values[reported];
  SetMemValue(result, current == -1 ? n - 1 : current, value);
  return result;
}

}  // namespace qor_formula

namespace {

using qor_formula::Environment;
using qor_formula::SarMode;
using qor_formula::TurnKind;
using qor_formula::ZigMode;

Environment* Env(void* env) { return static_cast<Environment*>(env); }

bool IsScalar(const MemBlock* block) { return block && block->count == -1; }

MemBlock* Turning(void* env, int current, MemBlock* result, const MemBlock* K, const MemBlock* N,
                  const MemBlock* M, const MemBlock* ABS, TurnKind kind) {
  // Stricter than ZIG: all four parameters must be scalars, and a null ABS is refused, so the
  // reads of slot 0 below have a block to read.
  if (current < -1 || !result || !IsScalar(K) || !IsScalar(N) || !IsScalar(M) || !IsScalar(ABS))
    return result;
  if (!qor_formula::IsValidValue(ABS, 0)) return result;
  const double m = qor_formula::GetMemValue(M, 0);
  if (qor_formula::TruncInt(m) < 1) return result;
  return qor_formula::TurningPoints(Env(env), current, result,
                                    static_cast<float>(qor_formula::GetMemValue(K, 0)),
                                    static_cast<float>(qor_formula::GetMemValue(N, 0)),
                                    static_cast<float>(m), qor_formula::GetMemValue(ABS, 0) != 0, kind);
}

}  // namespace

extern "C" {

MemBlock* SAR(void* env, int current, MemBlock* result, const MemBlock* N, const MemBlock* S,
              const MemBlock* M) {
  return qor_formula::StopAndReverse(Env(env), current, result, N, S, M, SarMode::kValues);
}
MemBlock* SARTURN(void* env, int current, MemBlock* result, const MemBlock* N, const MemBlock* S,
                  const MemBlock* M) {
  return qor_formula::StopAndReverse(Env(env), current, result, N, S, M, SarMode::kTurns);
}
MemBlock* ZIG(void* env, int current, MemBlock* result, const MemBlock* K, const MemBlock* N,
              const MemBlock* ABS) {
  return qor_formula::ZigZagLegs(Env(env), current, result, K, N, ABS, ZigMode::kPrices);
}
MemBlock* FLATZIG(void* env, int current, MemBlock* result, const MemBlock* K, const MemBlock* N,
                  const MemBlock* ABS) {
  return qor_formula::ZigZagLegs(Env(env), current, result, K, N, ABS, ZigMode::kUnits);
}
MemBlock* PEAK(void* env, int current, MemBlock* result, const MemBlock* K, const MemBlock* N,
               const MemBlock* M, const MemBlock* ABS) {
  return Turning(env, current, result, K, N, M, ABS, TurnKind::kPeakValue);
}
MemBlock* PEAKBARS(void* env, int current, MemBlock* result, const MemBlock* K, const MemBlock* N,
                   const MemBlock* M, const MemBlock* ABS) {
  return Turning(env, current, result, K, N, M, ABS, TurnKind::kPeakBars);
}
MemBlock* TROUGH(void* env, int current, MemBlock* result, const MemBlock* K, const MemBlock* N,
                 const MemBlock* M, const MemBlock* ABS) {
  return Turning(env, current, result, K, N, M, ABS, TurnKind::kTroughValue);
}
MemBlock* TROUGHBARS(void* env, int current, MemBlock* result, const MemBlock* K, const MemBlock* N,
                     const MemBlock* M, const MemBlock* ABS) {
  return Turning(env, current, result, K, N, M, ABS, TurnKind::kTroughBars);
}
}

namespace qor_formula {

namespace {

using exprfront::kParamBlock;

// Says that a call passes env, current and result ahead of the parameter blocks, as the exported
// functions above take them.
constexpr uint32_t kFlags = exprfront::kCallEnv | exprfront::kCallCurrent | exprfront::kCallResult;

void WriteThree(const std::string& name, std::string& out) {
  // Must follow the extern "C" definitions argument by argument: C linkage carries no parameter
  // types, so the linker would not notice a mismatch.
  AppendPrototype(out, "void *", name, "void *,int,void *,const void *,const void *,const void *");
}
void WriteFour(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name,
                  "void *,int,void *,const void *,const void *,const void *,const void *");
}

constexpr ParamText kSarN{"N", kParamBlock, "常量，计算周期数"};
constexpr ParamText kSarS{"S", kParamBlock, "常量，计算步长，单位为％"};
constexpr ParamText kSarM{"M", kParamBlock, "常量，极限值，单位为％"};
constexpr ParamText kZigK{
    "K", kParamBlock,
    "常量，其数表示 0:开盘价,1:最高价,2:最低价,3:收盘价,4:低点采用最低价、高点采用最高价"};
constexpr ParamText kZigN{"N", kParamBlock, "常量，转向阈值，单位为％"};
constexpr ParamText kZigAbs{"ABS", kParamBlock, "若ABS为0或省略，则表示相对ZIG转向，否则为绝对ZIG转向"};
// Separate from kZigK because the peak and trough functions accept only 0 to 3.
constexpr ParamText kPeakK{"K", kParamBlock, "常量，其数表示 0:开盘价,1:最高价,2:最低价,3:收盘价"};
constexpr ParamText kPeakM{"M", kParamBlock, "常量，波峰位置，M 必须大于等于1"};

bool RegistSar(FormulaAPIInfo& r) {
  return FinishRecord(r, "抛物转向", kFlags, exprfront::kResultBlock, {kSarN, kSarS, kSarM},
                      {{4001, "low"}, {4001, "high"}});
}
bool RegistSarTurn(FormulaAPIInfo& r) {
  return FinishRecord(r, "抛物转向点", kFlags, exprfront::kResultBlock, {kSarN, kSarS, kSarM},
                      {{4001, "high"}, {4001, "low"}});
}
// All four prices are declared because ZigZagLegs reads them all before it looks at K.
bool Zig(FormulaAPIInfo& r, const char* description) {
  return FinishRecord(r, description, kFlags, exprfront::kResultBlock, {kZigK, kZigN, kZigAbs},
                      {{4001, "high"}, {4001, "low"}, {4001, "close"}, {4001, "open"}});
}
// K picks the price only when the call runs, so all four are declared. The parameters must keep
// the order K, N, M, ABS of the exported functions.
bool Peak(FormulaAPIInfo& r, const char* description) {
  return FinishRecord(r, description, kFlags, exprfront::kResultBlock, {kPeakK, kZigN, kPeakM, kZigAbs},
                      {{4001, "high"}, {4001, "low"}, {4001, "close"}, {4001, "open"}});
}
bool RegistZig(FormulaAPIInfo& r) { return Zig(r, "之字转向"); }
bool RegistFlatZig(FormulaAPIInfo& r) { return Zig(r, "归一化之字转向"); }
bool RegistPeak(FormulaAPIInfo& r) { return Peak(r, "前M个波峰值"); }
bool RegistPeakBars(FormulaAPIInfo& r) { return Peak(r, "前M个波峰位置"); }
bool RegistTrough(FormulaAPIInfo& r) { return Peak(r, "前M个波谷值"); }
bool RegistTroughBars(FormulaAPIInfo& r) { return Peak(r, "前M个波谷位置"); }

// clang-format off
constexpr BuiltinEntry kSwingFunctions[] = {
    {"SAR", &WriteThree, &RegistSar},           {"SARTURN", &WriteThree, &RegistSarTurn},
    {"ZIG", &WriteThree, &RegistZig},           {"FLATZIG", &WriteThree, &RegistFlatZig},
    {"PEAK", &WriteFour, &RegistPeak},          {"PEAKBARS", &WriteFour, &RegistPeakBars},
    {"TROUGH", &WriteFour, &RegistTrough},      {"TROUGHBARS", &WriteFour, &RegistTroughBars},
};
// clang-format on

}  // namespace

// The table has static storage, so the pointer stays valid and the caller must not free it; count
// must not be null.
const BuiltinEntry* SwingFunctions(size_t* count) {
  *count = std::size(kSwingFunctions);
  return kSwingFunctions;
}

}  // namespace qor_formula
