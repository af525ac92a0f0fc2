#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "formula/builtins/stop_and_reverse_internal.h"
#include "formula/runtime/mem_block.h"

#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define QOR_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define QOR_KERNEL
#endif

namespace qor_formula {

namespace {

// Lanes side by side: the floats of a vector.
constexpr int kLanes = 8;
constexpr int kTile = 256;
// Lanes from this many bars each.
constexpr int kLaneBars = 16384;
constexpr double kNone = DBL_MAX;

struct State {
  float sar, af;
  bool up, pending;
};

bool Same(const State& a, const State& b) {
  return a.up == b.up && a.pending == b.pending && std::memcmp(&a.sar, &b.sar, sizeof a.sar) == 0 &&
         std::memcmp(&a.af, &b.af, sizeof a.af) == 0;
}

// The highest high and lowest low of the n bars before each bar j of [from,
// from + len), as the recursion takes them: a price replaces the running
// value (0, and 1e11 in single precision) when higher (lower), so a NaN
// never does, and the value kept is the float of the extreme.
QOR_KERNEL void Extremes(const double* h, const double* l, int64_t from, int len, int n, float* hh,
                         float* ll) {
  double top[kTile], bottom[kTile];
  for (int j = 0; j < len; ++j) {
    top[j] = 0;
    bottom[j] = static_cast<double>(1e11f);
  }
  for (int k = 0; k < n; ++k) {
    const double* hk = h + from - n + k;
    const double* lk = l + from - n + k;
    for (int j = 0; j < len; ++j) {
      top[j] = hk[j] > top[j] ? hk[j] : top[j];
      bottom[j] = lk[j] < bottom[j] ? lk[j] : bottom[j];
    }
  }
  for (int j = 0; j < len; ++j) {
    hh[j] = static_cast<float>(top[j]);
    ll[j] = static_cast<float>(bottom[j]);
  }
}

// One bar of the recursion; turn: the turn it makes, 0 for none.
inline void Step(State& st, double high, double low, float hh, float ll, float s, float m, double& sar,
                 double& turn) {
  if (st.pending) {
    turn = st.up ? -1.0 : 1.0;
    st.af = s;
    st.up = !st.up;
    st.sar = st.up ? ll : hh;
    st.pending = false;
  } else {
    turn = 0;
    const bool grows = st.up ? high > hh : low < ll;
    if (grows) {
      st.af += s;
      if (!(st.af < m)) st.af = m;
    }
    st.sar = st.sar + st.af * ((st.up ? hh : ll) - st.sar) / 100.0f;
    st.pending = st.up ? low < st.sar : high > st.sar;
  }
  sar = st.sar;
}

// The recursion of one lane over [from, to), writing from `write` on: the
// values into out, or the turns (0 for none) into out.
void RunLane(const double* h, const double* l, int n, float s, float m, SarMode mode, State& st,
             int64_t from, int64_t write, int64_t to, double* out) {
  float hh[kTile], ll[kTile];
  for (int64_t p = from; p < to; p += kTile) {
    const int len = static_cast<int>(std::min<int64_t>(kTile, to - p));
    Extremes(h, l, p, len, n, hh, ll);
    for (int j = 0; j < len; ++j) {
      double sar, turn;
      Step(st, h[p + j], l[p + j], hh[j], ll[j], s, m, sar, turn);
      if (p + j >= write) out[p + j] = mode == SarMode::kValues ? sar : turn;
    }
  }
}

#if defined(__x86_64__)
#define QOR_LANES 1
#define QOR_AVX2 __attribute__((target("avx2")))
#define QOR_AVX2_INLINE inline __attribute__((always_inline, target("avx2")))

// Bars of a tile of the lanes side by side, in blocks of eight.
constexpr int kRows = 64;
// The lanes take windows up to this long.
constexpr int kLongestWindow = 256;
// Prices asked for this many bars ahead.
constexpr int kAhead = 128;

// r[i][j] becomes r[j][i].
QOR_AVX2_INLINE void Transpose(__m256 r[8]) {
  __m256 t[8], u[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = _mm256_unpacklo_ps(r[i], r[i + 1]);
    t[i + 1] = _mm256_unpackhi_ps(r[i], r[i + 1]);
  }
  for (int i = 0; i < 8; i += 4) {
    u[i] = _mm256_shuffle_ps(t[i], t[i + 2], 0x44);
    u[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], 0xee);
    u[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], 0x44);
    u[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], 0xee);
  }
  for (int i = 0; i < 4; ++i) {
    r[i] = _mm256_permute2f128_ps(u[i], u[i + 4], 0x20);
    r[i + 4] = _mm256_permute2f128_ps(u[i], u[i + 4], 0x31);
  }
}

// The eight values x[at[k] + b], b in [0, 8), of each lane k as floats side
// by side: out[b * 8 + k]. Into bad, bits of the values that are not floats
// (a NaN of the usual kind is one).
QOR_AVX2_INLINE void Interleave8(const double* x, const int64_t* at, float* out, __m256d& bad) {
  __m256 r[8];
  for (int i = 0; i < 8; ++i) {
    const double* p = x + at[i];
    _mm_prefetch(reinterpret_cast<const char*>(p + kAhead), _MM_HINT_T0);
    const __m256d lo = _mm256_loadu_pd(p), hi = _mm256_loadu_pd(p + 4);
    const __m128 flo = _mm256_cvtpd_ps(lo), fhi = _mm256_cvtpd_ps(hi);
    bad = _mm256_or_pd(bad, _mm256_xor_pd(_mm256_cvtps_pd(flo), lo));
    bad = _mm256_or_pd(bad, _mm256_xor_pd(_mm256_cvtps_pd(fhi), hi));
    r[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(flo), fhi, 1);
  }
  Transpose(r);
  for (int j = 0; j < 8; ++j) _mm256_storeu_ps(out + j * kLanes, r[j]);
}

// The reverse: in[b * 8 + k], b in [0, 8), into out[at[k] + b] as doubles.
QOR_AVX2_INLINE void Deinterleave8(const float* in, const int64_t* at, double* out) {
  __m256 r[8];
  for (int j = 0; j < 8; ++j) r[j] = _mm256_loadu_ps(in + j * kLanes);
  Transpose(r);
  for (int i = 0; i < 8; ++i) {
    double* p = out + at[i];
    _mm_prefetch(reinterpret_cast<const char*>(p + kAhead), _MM_HINT_T0);
    _mm256_storeu_pd(p, _mm256_cvtps_pd(_mm256_castps256_ps128(r[i])));
    _mm256_storeu_pd(p + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(r[i], 1)));
  }
}

// The lanes' states side by side; up and pending as masks.
struct LaneStates {
  __m256 sar, af, up, pending;
};

QOR_AVX2 void LoadStates(LaneStates& st, const State* states) {
  alignas(32) float sar[kLanes], af[kLanes], up[kLanes], pending[kLanes];
  const float yes = [] {
    float f;
    const uint32_t ones = ~0u;
    std::memcpy(&f, &ones, sizeof f);
    return f;
  }();
  for (int k = 0; k < kLanes; ++k) {
    sar[k] = states[k].sar;
    af[k] = states[k].af;
    up[k] = states[k].up ? yes : 0.0f;
    pending[k] = states[k].pending ? yes : 0.0f;
  }
  st.sar = _mm256_load_ps(sar);
  st.af = _mm256_load_ps(af);
  st.up = _mm256_load_ps(up);
  st.pending = _mm256_load_ps(pending);
}

QOR_AVX2 void SaveStates(const LaneStates& st, State* states) {
  alignas(32) float sar[kLanes], af[kLanes];
  _mm256_store_ps(sar, st.sar);
  _mm256_store_ps(af, st.af);
  const int up = _mm256_movemask_ps(st.up), pending = _mm256_movemask_ps(st.pending);
  for (int k = 0; k < kLanes; ++k)
    states[k] = State{sar[k], af[k], ((up >> k) & 1) != 0, ((pending >> k) & 1) != 0};
}

// Eight bars of the lanes at once, without branches, in single precision:
// high and low the bars' prices side by side from n bars before the first,
// each a float (so that comparing in single precision is comparing the
// doubles), the extremes taken over them as Extremes takes them (max and
// min keep the second operand when the first is not larger, or smaller, or
// is NaN). The values (or turns) into out.
QOR_AVX2_INLINE void LaneSteps8(LaneStates& st, const float* high, const float* low, int n, __m256 step_s,
                                __m256 limit, bool turns, float* out) {
  const __m256 hundred = _mm256_set1_ps(100), minus = _mm256_set1_ps(-1), plus = _mm256_set1_ps(1);
  const __m256 zero = _mm256_setzero_ps(), none_low = _mm256_set1_ps(1e11f);
  for (int j = 0; j < 8; ++j) {
    __m256 top = zero, bottom = none_low;
    for (int k = 0; k < n; ++k) {
      top = _mm256_max_ps(_mm256_loadu_ps(high + (j + k) * kLanes), top);
      bottom = _mm256_min_ps(_mm256_loadu_ps(low + (j + k) * kLanes), bottom);
    }
    const __m256 hi = _mm256_loadu_ps(high + (j + n) * kLanes),
                 lo = _mm256_loadu_ps(low + (j + n) * kLanes);
    const __m256 rising = st.up, waiting = st.pending;
    const __m256 grows = _mm256_blendv_ps(_mm256_cmp_ps(lo, bottom, _CMP_LT_OQ),
                                          _mm256_cmp_ps(hi, top, _CMP_GT_OQ), rising);
    const __m256 grown = _mm256_min_ps(_mm256_add_ps(st.af, step_s), limit);
    const __m256 step = _mm256_blendv_ps(st.af, grown, grows);
    const __m256 extreme = _mm256_blendv_ps(bottom, top, rising);
    const __m256 moved = _mm256_add_ps(
        st.sar, _mm256_div_ps(_mm256_mul_ps(step, _mm256_sub_ps(extreme, st.sar)), hundred));
    const __m256 crossed = _mm256_blendv_ps(_mm256_cmp_ps(hi, moved, _CMP_GT_OQ),
                                            _mm256_cmp_ps(lo, moved, _CMP_LT_OQ), rising);
    const __m256 value = _mm256_blendv_ps(moved, extreme, waiting);
    _mm256_storeu_ps(
        out + j * kLanes,
        turns ? _mm256_blendv_ps(zero, _mm256_blendv_ps(plus, minus, rising), waiting) : value);
    st.sar = value;
    st.af = _mm256_blendv_ps(step, step_s, waiting);
    st.up = _mm256_xor_ps(rising, waiting);
    st.pending = _mm256_andnot_ps(waiting, crossed);
  }
}

// The lanes side by side over [begin[l], begin[l] + q), writing every bar (a
// lane's first `warm` bars are written again by the lane before it, later),
// the states at `warm` bars into arrived. q and warm are multiples of 8, n
// at most kLongestWindow. Blocks of eight bars whose prices are not all
// floats are run bar by bar in double precision.
QOR_AVX2 void RunLanes(const double* h, const double* l, int n, float s, float m, SarMode mode,
                       State* states, const int64_t* begin, int64_t q, int64_t warm, State* arrived,
                       double* out) {
  // Rows [0, n) the n bars before the tile's, from n on its bars.
  std::vector<float> high(static_cast<size_t>((kRows + n) * kLanes)), low(high.size());
  alignas(32) float got[8 * kLanes];
  LaneStates st;
  LoadStates(st, states);
  const bool turns = mode == SarMode::kTurns;
  const __m256 step_s = _mm256_set1_ps(s), limit = _mm256_set1_ps(m);
  for (int64_t t = 0; t < q; t += kRows) {
    if (t == 0) {
      for (int r = 0; r < n; ++r) {
        for (int k = 0; k < kLanes; ++k) {
          high[r * kLanes + k] = static_cast<float>(h[begin[k] - n + r]);
          low[r * kLanes + k] = static_cast<float>(l[begin[k] - n + r]);
        }
      }
    } else {
      std::memmove(high.data(), high.data() + kRows * kLanes, sizeof(float) * n * kLanes);
      std::memmove(low.data(), low.data() + kRows * kLanes, sizeof(float) * n * kLanes);
    }
    const int rows = static_cast<int>(std::min<int64_t>(kRows, q - t));
    for (int b = 0; b < rows; b += 8) {
      int64_t bar[kLanes];
      for (int k = 0; k < kLanes; ++k) bar[k] = begin[k] + t + b;
      __m256d bad = _mm256_setzero_pd();
      Interleave8(h, bar, high.data() + (n + b) * kLanes, bad);
      Interleave8(l, bar, low.data() + (n + b) * kLanes, bad);
      if (_mm256_testz_si256(_mm256_castpd_si256(bad), _mm256_castpd_si256(bad))) {
        LaneSteps8(st, high.data() + b * kLanes, low.data() + b * kLanes, n, step_s, limit, turns, got);
        Deinterleave8(got, bar, out);
      } else {
        // Prices a float does not hold: compared as doubles, bar by bar.
        State one[kLanes];
        SaveStates(st, one);
        for (int k = 0; k < kLanes; ++k) {
          float hh[8], ll[8];
          Extremes(h, l, bar[k], 8, n, hh, ll);
          for (int j = 0; j < 8; ++j) {
            double sar, turn;
            Step(one[k], h[bar[k] + j], l[bar[k] + j], hh[j], ll[j], s, m, sar, turn);
            out[bar[k] + j] = turns ? turn : sar;
          }
        }
        LoadStates(st, one);
      }
      if (t + b + 8 == warm) SaveStates(st, arrived);
    }
  }
  SaveStates(st, states);
}
#endif  // __x86_64__

}  // namespace

void StopAndReverseRun(const double* h, const double* l, int fv, int end, int n, float s, float m,
                       SarMode mode, MemBlock* result, int warm) {
  const int64_t start = int64_t{fv} + n;
  if (start >= end) return;
  // The turns first go to a list of their own, laid over the result after.
  std::vector<double> turns;
  double* out = result->data;
  if (mode == SarMode::kTurns) {
    turns.assign(static_cast<size_t>(end), 0.0);
    out = turns.data();
  }
  State st;
  st.up = !(h[fv + 1] + l[fv + 1] < h[fv] + l[fv]);
  st.sar = 0;
  st.af = s;
  st.pending = true;
  const int64_t bars = end - start;
  // Lane 0 from the true start; lane k from k * len bars later, warm bars
  // early, from a guess (a reversal pending either way). len is 72 past a
  // multiple of 512: lanes a multiple of 4 KB apart would share the sets of
  // the first-level cache.
  const int64_t len = ((bars + (kLanes - 1) * int64_t{warm}) / kLanes - warm - 72) / 512 * 512 + 72;
#if defined(QOR_LANES)
  static const bool lanes = __builtin_cpu_supports("avx2");
#else
  constexpr bool lanes = false;
  constexpr int kLongestWindow = 0;
#endif
  if (!lanes || warm < 0 || warm % 8 != 0 || bars < int64_t{kLanes} * kLaneBars || len < warm ||
      n > kLongestWindow) {
    RunLane(h, l, n, s, m, mode, st, start, start, end, out);
  } else {
#if defined(QOR_LANES)
    const int64_t q = len + warm;
    int64_t begin[kLanes];
    State states[kLanes], arrived[kLanes];
    begin[0] = start;
    states[0] = st;
    for (int k = 1; k < kLanes; ++k) {
      begin[k] = start + q + (k - 1) * len - warm;
      states[k] = State{0, s, k % 2 == 0, true};
      arrived[k] = states[k];
    }
    // Every lane writes its q bars: a lane's first warm bars are the lane
    // before's last, which it writes later.
    RunLanes(h, l, n, s, m, mode, states, begin, q, warm, arrived, out);
    for (int k = 1; k < kLanes; ++k) {
      if (Same(states[k - 1], arrived[k])) continue;
      State again = states[k - 1];
      const int64_t from = begin[k] + warm;
      RunLane(h, l, n, s, m, mode, again, from, from, from + len, out);
      states[k] = again;
    }
    State tail = states[kLanes - 1];
    const int64_t done = begin[kLanes - 1] + q;
    RunLane(h, l, n, s, m, mode, tail, done, done, end, out);
#endif
  }
  if (mode == SarMode::kTurns) {
    // The bars without a turn show the turn before them where the result
    // holds nothing.
    double* r = result->data;
    for (int64_t i = start; i < end; ++i) {
      if (out[i] != 0) {
        r[i] = out[i];
      } else if (r[i] == kNone) {
        r[i] = r[i - 1];
      }
    }
  }
}

}  // namespace qor_formula
