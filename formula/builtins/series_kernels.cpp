#include "formula/builtins/series_kernels_internal.h"

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Each kernel is built twice: for processors with AVX2 and FMA, and for the
// baseline; the loader picks one. Both give the same numbers (an FMA in the
// source is fused in both; nothing else is contracted).
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define QOR_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define QOR_KERNEL
#endif

namespace qor_formula::series {

namespace {

// The most bars of a one-lane tile (series_graph.cpp).
constexpr int kMostBars = 256;

template <Op kOp>
inline __attribute__((always_inline)) double Apply(double l, double r) {
  if constexpr (kOp == Op::kAdd) return l + r;
  if constexpr (kOp == Op::kSub) return l - r;
  if constexpr (kOp == Op::kMul) return l * r;
  if constexpr (kOp == Op::kDiv) {
    // Divided whatever the divisor, so that the loop stays in vectors.
    const double q = l / r;
    return std::fabs(r) < 6e-08 ? 0.0 : q;
  }
  if constexpr (kOp == Op::kGt) return l > r ? 1.0 : 0.0;
  if constexpr (kOp == Op::kLt) return l < r ? 1.0 : 0.0;
  if constexpr (kOp == Op::kGe) return l >= r ? 1.0 : 0.0;
  if constexpr (kOp == Op::kLe) return l <= r ? 1.0 : 0.0;
  if constexpr (kOp == Op::kEq) return l == r ? 1.0 : 0.0;
  if constexpr (kOp == Op::kNe) return l == r ? 0.0 : 1.0;
  if constexpr (kOp == Op::kAnd) return l != 0.0 && r != 0.0 ? 1.0 : 0.0;
  if constexpr (kOp == Op::kOr) return l != 0.0 || r != 0.0 ? 1.0 : 0.0;
  return 0;
}

template <Op kOp>
inline __attribute__((always_inline)) void ApplyAll(const double* a, const double* b, double* out,
                                                    int count) {
  int i = 0;
  if constexpr (kOp == Op::kDiv) {
    // Four at a time, the divisor's size tested on its bits.
    typedef double V4 __attribute__((vector_size(32)));
    typedef int64_t I4 __attribute__((vector_size(32)));
    const V4 limit = {6e-08, 6e-08, 6e-08, 6e-08};
    const I4 magnitude = {INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX};
    for (; i + 4 <= count; i += 4) {
      V4 l, r;
      std::memcpy(&l, a + i, sizeof l);
      std::memcpy(&r, b + i, sizeof r);
      const V4 q = l / r;
      const V4 size = reinterpret_cast<V4>(reinterpret_cast<I4>(r) & magnitude);
      const I4 small = size < limit;
      const V4 v = reinterpret_cast<V4>(reinterpret_cast<I4>(q) & ~small);
      std::memcpy(out + i, &v, sizeof v);
    }
  }
  for (; i < count; ++i) out[i] = Apply<kOp>(a[i], b[i]);
}

// The recursion's stated step over a tile, the lanes side by side.
template <int kLanes>
inline __attribute__((always_inline)) void Steps(const Recursion& r, double* y, const double* x,
                                                 double* out, int len) {
  double s[kLanes];
  for (int l = 0; l < kLanes; ++l) s[l] = y[l];
  const double c1 = r.c1, c2 = r.c2, d = r.d;
  for (int j = 0; j < len; ++j) {
    for (int l = 0; l < kLanes; ++l) {
      const double v = (c1 * x[j * kLanes + l] + c2 * s[l]) / d;
      s[l] = v;
      out[j * kLanes + l] = v;
    }
  }
  for (int l = 0; l < kLanes; ++l) y[l] = s[l];
}

// The sums of one lane: hi + lo, compensated.
inline __attribute__((always_inline)) void Accumulate(double& hi, double& lo, double v) {
  const double s = hi + v;
  const double bb = s - hi;
  lo += (hi - (s - bb)) + (v - bb);
  hi = s;
}

}  // namespace

namespace {

#if defined(__x86_64__)
// The vector kernels are built for processors with AVX2 and FMA.
#define QOR_AVX2 __attribute__((target("avx2,fma")))
#define QOR_AVX2_INLINE inline __attribute__((always_inline, target("avx2,fma")))

// Four vectors of four: r[i][j] becomes r[j][i].
QOR_AVX2_INLINE void Transpose4(__m256d r[4]) {
  const __m256d t0 = _mm256_unpacklo_pd(r[0], r[1]), t1 = _mm256_unpackhi_pd(r[0], r[1]);
  const __m256d t2 = _mm256_unpacklo_pd(r[2], r[3]), t3 = _mm256_unpackhi_pd(r[2], r[3]);
  r[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
  r[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
  r[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
  r[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// The lanes' tiles go past the caches, a whole line at a time (the lanes
// run only over series of megabytes, which nothing reads again soon), where
// every lane's place is on a line's start.
QOR_AVX2 void ScatterAvx2(const double* tile, int lanes, const bool* write, const int64_t* pos,
                          double* memory, int len) {
  bool lines = len % 8 == 0;
  for (int l = 0; l < lanes; ++l) lines = lines && reinterpret_cast<uintptr_t>(memory + pos[l]) % 64 == 0;
  for (int g = 0; g < lanes; g += 4) {
    double* to[4];
    for (int k = 0; k < 4; ++k) to[k] = memory + pos[g + k];
    if (lines) {
      for (int j = 0; j < len; j += 8) {
        __m256d r[4], s[4];
        for (int k = 0; k < 4; ++k) {
          r[k] = _mm256_loadu_pd(tile + (j + k) * lanes + g);
          s[k] = _mm256_loadu_pd(tile + (j + 4 + k) * lanes + g);
        }
        // Eight bars of four lanes into four lanes of eight bars.
        Transpose4(r);
        Transpose4(s);
        for (int k = 0; k < 4; ++k) {
          if (!write[g + k]) continue;
          _mm256_stream_pd(to[k] + j, r[k]);
          _mm256_stream_pd(to[k] + j + 4, s[k]);
        }
      }
      continue;
    }
    for (int j = 0; j < len; j += 4) {
      __m256d r[4];
      for (int k = 0; k < 4; ++k) r[k] = _mm256_loadu_pd(tile + (j + k) * lanes + g);
      Transpose4(r);
      for (int k = 0; k < 4; ++k)
        if (write[g + k]) _mm256_storeu_pd(to[k] + j, r[k]);
    }
  }
}

// One lane's tile into memory, past the caches where it lies on whole lines.
QOR_AVX2 void StreamAvx2(const double* tile, double* to, int len) {
  int j = 0;
  if (reinterpret_cast<uintptr_t>(to) % 32 == 0) {
    for (; j + 4 <= len; j += 4) _mm256_stream_pd(to + j, _mm256_loadu_pd(tile + j));
  }
  for (; j < len; ++j) to[j] = tile[j];
}

// Values a lane reads ahead of its gathers.
constexpr int kGatherAhead = 384;
QOR_AVX2 void GatherAvx2(const double* memory, int lanes, const int64_t* pos, double* tile, int len) {
  const int whole = len / 4 * 4;
  for (int l = 0; l < lanes; ++l) {
    for (int j = whole; j < len; ++j) tile[j * lanes + l] = memory[pos[l] + j];
  }
  for (int g = 0; g < lanes; g += 4) {
    const double* from[4];
    for (int k = 0; k < 4; ++k) from[k] = memory + pos[g + k];
    for (int j = 0; j < whole; j += 4) {
      // The lanes read as many streams: their lines are asked for well
      // ahead, where the processor's own prefetch gives up.
      if (j % 8 == 0)
        for (int k = 0; k < 4; ++k)
          _mm_prefetch(reinterpret_cast<const char*>(from[k] + j + kGatherAhead), _MM_HINT_T0);
      __m256d r[4];
      for (int k = 0; k < 4; ++k) r[k] = _mm256_loadu_pd(from[k] + j);
      // Four lanes of four bars into four bars of four lanes.
      Transpose4(r);
      for (int k = 0; k < 4; ++k) _mm256_storeu_pd(tile + (j + k) * lanes + g, r[k]);
    }
  }
}

// HHV's step keeps v unless a value is not below it (MAXPD keeps its first
// operand where it is larger, else takes the second), LLV's the reverse.
template <bool kHigh>
QOR_AVX2_INLINE __m256d Pick(__m256d v, __m256d x) {
  return kHigh ? _mm256_max_pd(v, x) : _mm256_min_pd(v, x);
}

template <bool kHigh>
QOR_AVX2 void ExtremesAvx2(const double* first, int lanes, int64_t n, double* out, int count) {
  const __m256d seed = _mm256_set1_pd(kHigh ? -std::numeric_limits<double>::infinity() : kInv);
  int k = 0;
  for (; k + 16 <= count; k += 16) {
    __m256d v0 = seed, v1 = seed, v2 = seed, v3 = seed;
    const double* x = first + k;
    for (int64_t b = 0; b < n; ++b, x += lanes) {
      v0 = Pick<kHigh>(v0, _mm256_loadu_pd(x));
      v1 = Pick<kHigh>(v1, _mm256_loadu_pd(x + 4));
      v2 = Pick<kHigh>(v2, _mm256_loadu_pd(x + 8));
      v3 = Pick<kHigh>(v3, _mm256_loadu_pd(x + 12));
    }
    _mm256_storeu_pd(out + k, v0);
    _mm256_storeu_pd(out + k + 4, v1);
    _mm256_storeu_pd(out + k + 8, v2);
    _mm256_storeu_pd(out + k + 12, v3);
  }
  for (; k + 4 <= count; k += 4) {
    __m256d v = seed;
    const double* x = first + k;
    for (int64_t b = 0; b < n; ++b, x += lanes) v = Pick<kHigh>(v, _mm256_loadu_pd(x));
    _mm256_storeu_pd(out + k, v);
  }
  for (; k < count; ++k) {
    double v = kHigh ? -std::numeric_limits<double>::infinity() : kInv;
    for (int64_t b = 0; b < n; ++b) {
      const double x = first[b * lanes + k];
      v = kHigh ? (x < v ? v : x) : (x > v ? v : x);
    }
    out[k] = v;
  }
}

// The most bars of a window the doubling below takes.
constexpr int64_t kMostDoubling = 64;

// One lane's extremes over windows of n bars by doubling: the extreme of
// each 2w bars from those of w, then a window's extreme from two spans
// that cover it. For values that are not NaN the step keeps, of values that
// tie, the later one in any grouping, as the stated loop does; a NaN makes
// the result depend on where it lies, so a span holding one is left to the
// stated loop (false).
template <bool kHigh>
QOR_AVX2 bool ExtremesDoublingAvx2(const double* first, int64_t n, double* out, int count) {
  const int span = static_cast<int>(count + n - 1);
  __m256d nan = _mm256_setzero_pd();
  int i = 0;
  for (; i + 4 <= span; i += 4) {
    const __m256d v = _mm256_loadu_pd(first + i);
    nan = _mm256_or_pd(nan, _mm256_cmp_pd(v, v, _CMP_UNORD_Q));
  }
  bool any = _mm256_movemask_pd(nan) != 0;
  for (; i < span; ++i) any = any || std::isnan(first[i]);
  if (any) return false;
  alignas(32) double levels[2][kMostBars + kMostDoubling + 4];
  const double* cur = first;
  int64_t w = 1;
  int size = span;
  for (int level = 0; 2 * w <= n; ++level) {
    double* next = levels[level % 2];
    const int next_size = size - static_cast<int>(w);
    int k = 0;
    for (; k + 4 <= next_size; k += 4)
      _mm256_store_pd(next + k, Pick<kHigh>(_mm256_loadu_pd(cur + k), _mm256_loadu_pd(cur + k + w)));
    for (; k < next_size; ++k) {
      const double v = cur[k], x = cur[k + w];
      next[k] = kHigh ? (x < v ? v : x) : (x > v ? v : x);
    }
    cur = next;
    size = next_size;
    w *= 2;
  }
  const double seed = kHigh ? -std::numeric_limits<double>::infinity() : kInv;
  const __m256d seeds = _mm256_set1_pd(seed);
  const int64_t back = n - w;
  int j = 0;
  for (; j + 4 <= count; j += 4) {
    const __m256d span_max = Pick<kHigh>(_mm256_loadu_pd(cur + j), _mm256_loadu_pd(cur + j + back));
    _mm256_storeu_pd(out + j, Pick<kHigh>(seeds, span_max));
  }
  for (; j < count; ++j) {
    double v = seed;
    for (const double x : {cur[j], cur[j + back]}) v = kHigh ? (x < v ? v : x) : (x > v ? v : x);
    out[j] = v;
  }
  return true;
}

// The extreme of bars at .. at + 3 for each of four bars, the NaNs of the
// first four noted.
template <bool kHigh>
QOR_AVX2_INLINE __m256d Span4(const double* first, int at, __m256d& nan) {
  const __m256d a = _mm256_loadu_pd(first + at);
  nan = _mm256_or_pd(nan, _mm256_cmp_pd(a, a, _CMP_UNORD_Q));
  return Pick<kHigh>(Pick<kHigh>(a, _mm256_loadu_pd(first + at + 1)),
                     Pick<kHigh>(_mm256_loadu_pd(first + at + 2), _mm256_loadu_pd(first + at + 3)));
}

// One lane's extremes over windows of 4 to 15 bars, the spans of four (and
// of eight) kept in registers from one group of four bars to the next: the
// window's extreme is that of its first span and of the bars after it, one
// at a time, each grouping taking the earlier values first. As with the
// doubling, values that tie give the later one and a span holding a NaN is
// left to the stated loop (false).
template <bool kHigh>
QOR_AVX2 bool ExtremesSlidingAvx2(const double* first, int64_t n, double* out, int count) {
  const __m256d seeds = _mm256_set1_pd(kHigh ? -std::numeric_limits<double>::infinity() : kInv);
  __m256d nan = _mm256_setzero_pd();
  const int wide = n >= 8 ? 8 : 4;
  const int extra = static_cast<int>(n) - wide;
  int j = 0;
  if (wide == 8) {
    __m256d before = count >= 4 ? Span4<kHigh>(first, 0, nan) : seeds;
    for (; j + 4 <= count; j += 4) {
      const __m256d after = Span4<kHigh>(first, j + 4, nan);
      __m256d v = Pick<kHigh>(before, after);
      for (int e = 0; e < extra; ++e) v = Pick<kHigh>(v, _mm256_loadu_pd(first + j + 8 + e));
      _mm256_storeu_pd(out + j, Pick<kHigh>(seeds, v));
      before = after;
    }
  } else {
    for (; j + 4 <= count; j += 4) {
      __m256d v = Span4<kHigh>(first, j, nan);
      for (int e = 0; e < extra; ++e) v = Pick<kHigh>(v, _mm256_loadu_pd(first + j + 4 + e));
      _mm256_storeu_pd(out + j, Pick<kHigh>(seeds, v));
    }
  }
  // The bars no first load of a span looked at.
  const int seen = j == 0 ? 0 : wide == 8 ? j + 4 : j;
  bool any = _mm256_movemask_pd(nan) != 0;
  for (int i = seen; i < count + n - 1; ++i) any = any || std::isnan(first[i]);
  if (any) return false;
  for (; j < count; ++j) {
    double v = kHigh ? -std::numeric_limits<double>::infinity() : kInv;
    for (int64_t b = 0; b < n; ++b) {
      const double x = first[j + b];
      v = kHigh ? (x < v ? v : x) : (x > v ? v : x);
    }
    out[j] = v;
  }
  return true;
}

// Four lanes of four values back into place: in[j * 4 + k] into
// out[pos[k] + j], len a multiple of 4, through the caches.
QOR_AVX2 void SpreadAvx2(const double* in, const int64_t* pos, double* out, int len) {
  for (int j = 0; j < len; j += 4) {
    __m256d r[4];
    for (int k = 0; k < 4; ++k) r[k] = _mm256_loadu_pd(in + (j + k) * 4);
    Transpose4(r);
    for (int k = 0; k < 4; ++k) _mm256_storeu_pd(out + pos[k] + j, r[k]);
  }
}

// x + y and x - y on the multiplier's ports: fma(y, +-1, x) rounds the same
// exact sum once, so its bits are the addition's (zeros' signs and NaNs
// among them), and the sums below spread over both kinds of port.
QOR_AVX2_INLINE __m256d AddOnFma(__m256d x, __m256d y) {
  return _mm256_fmadd_pd(y, _mm256_set1_pd(1.0), x);
}
QOR_AVX2_INLINE __m256d SubOnFma(__m256d x, __m256d y) {
  return _mm256_fnmadd_pd(y, _mm256_set1_pd(1.0), x);
}

// hi + lo, compensated, four lanes at once: the plain loop's additions, some
// on the multiplier's ports.
QOR_AVX2_INLINE void Accumulate4(__m256d& hi, __m256d& lo, __m256d v) {
  const __m256d s = _mm256_add_pd(hi, v);
  const __m256d bb = _mm256_sub_pd(s, hi);
  lo = AddOnFma(lo, _mm256_add_pd(_mm256_sub_pd(hi, SubOnFma(s, bb)), SubOnFma(v, bb)));
  hi = s;
}

// WindowSumsTile for lanes a multiple of four, each lane's arithmetic as the
// plain loop's.
QOR_AVX2 bool WindowSumsAvx2(const double* h, int lanes, int64_t n, int64_t reach, double* hi, double* lo,
                             double* hi2, double* lo2, const bool* fresh, double* s1, double* s2,
                             int len) {
  const double limit = s2 ? 0x1p500 : 0x1p1000;
  const __m256d bound = _mm256_set1_pd(limit), sign = _mm256_set1_pd(-0.0);
  __m256d bad = _mm256_setzero_pd();
  for (int g = 0; g < lanes; g += 4) {
    __m256d h1 = _mm256_loadu_pd(hi + g), l1 = _mm256_loadu_pd(lo + g);
    __m256d h2 = s2 ? _mm256_loadu_pd(hi2 + g) : h1, l2 = s2 ? _mm256_loadu_pd(lo2 + g) : l1;
    // Fresh lanes take the window before the tile's first bar.
    bool any_fresh = false;
    for (int k = 0; k < 4; ++k) any_fresh = any_fresh || fresh[g + k];
    if (any_fresh) {
      const __m256d keep = _mm256_castsi256_pd(_mm256_set_epi64x(
          fresh[g + 3] ? 0 : -1, fresh[g + 2] ? 0 : -1, fresh[g + 1] ? 0 : -1, fresh[g] ? 0 : -1));
      __m256d f1 = _mm256_setzero_pd(), e1 = f1, f2 = f1, e2 = f1;
      for (int64_t k = reach - n; k < reach; ++k) {
        const __m256d v = _mm256_and_pd(_mm256_loadu_pd(h + k * lanes + g),
                                        _mm256_xor_pd(keep, _mm256_castsi256_pd(_mm256_set1_epi64x(-1))));
        bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_andnot_pd(sign, v), bound, _CMP_NLT_UQ));
        Accumulate4(f1, e1, v);
        if (s2) Accumulate4(f2, e2, _mm256_mul_pd(v, v));
      }
      h1 = _mm256_blendv_pd(f1, h1, keep);
      l1 = _mm256_blendv_pd(e1, l1, keep);
      h2 = _mm256_blendv_pd(f2, h2, keep);
      l2 = _mm256_blendv_pd(e2, l2, keep);
    }
    const int64_t back = reach - n;
    for (int j = 0; j < len; ++j) {
      const __m256d v = _mm256_loadu_pd(h + (j + reach) * lanes + g);
      const __m256d old = _mm256_loadu_pd(h + (j + back) * lanes + g);
      bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_andnot_pd(sign, v), bound, _CMP_NLT_UQ));
      Accumulate4(h1, l1, v);
      Accumulate4(h1, l1, _mm256_xor_pd(old, sign));
      _mm256_storeu_pd(s1 + j * lanes + g, AddOnFma(h1, l1));
      if (s2) {
        Accumulate4(h2, l2, _mm256_mul_pd(v, v));
        Accumulate4(h2, l2, _mm256_xor_pd(_mm256_mul_pd(old, old), sign));
        _mm256_storeu_pd(s2 + j * lanes + g, AddOnFma(h2, l2));
      }
    }
    _mm256_storeu_pd(hi + g, h1);
    _mm256_storeu_pd(lo + g, l1);
    if (s2) {
      _mm256_storeu_pd(hi2 + g, h2);
      _mm256_storeu_pd(lo2 + g, l2);
    }
  }
  return _mm256_movemask_pd(bad) == 0;
}

// Four quotients s / d by a constant d from its reciprocal r = RN(1 / d):
// q = RN(s r), then twice q = RN(q + e r) with the remainder e = s - q d,
// which the FMA computes exactly. The first correction leaves q within an
// ulp of s / d, from which one more gives the correctly rounded quotient
// (Markstein), the division's bits. That holds for a divisor with
// 2^-64 <= |d| <= 2^64 (the caller's to check) and dividends with
// 2^-900 < |s| < 2^900, where nothing overflows or loses bits to underflow;
// any other dividend (zero, whose sign the corrections would lose, NaN,
// infinities, subnormals) is divided.
QOR_AVX2_INLINE __m256d DivideByConstant(__m256d s, __m256d d, __m256d r) {
  __m256d q = _mm256_mul_pd(s, r);
  q = _mm256_fmadd_pd(_mm256_fnmadd_pd(q, d, s), r, q);
  q = _mm256_fmadd_pd(_mm256_fnmadd_pd(q, d, s), r, q);
  const __m256d size = _mm256_andnot_pd(_mm256_set1_pd(-0.0), s);
  const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(size, _mm256_set1_pd(0x1p-900), _CMP_GT_OQ),
                                       _mm256_cmp_pd(size, _mm256_set1_pd(0x1p900), _CMP_LT_OQ));
  if (_mm256_movemask_pd(inside) == 0xF) return q;
  return _mm256_blendv_pd(_mm256_div_pd(s, d), q, inside);
}

// A divisor DivideByConstant takes.
inline bool IsConstantDivisor(double d) { return std::fabs(d) >= 0x1p-64 && std::fabs(d) <= 0x1p64; }

// FinishSums for MA and the dispersions, four at a time, dividing by their
// constant divisors through the reciprocal; each value the plain loop's.
QOR_AVX2 void FinishSumsAvx2(Op op, int64_t n, const double* s1, const double* s2, double* out,
                             int count) {
  const double c = static_cast<double>(n);
  const bool sample = op == Op::kStd || op == Op::kVar;
  const bool root = op == Op::kStd || op == Op::kStdp;
  const double divisor = op == Op::kMa ? c : sample ? c * (c - 1) : c * c;
  const __m256d vc = _mm256_set1_pd(c), d = _mm256_set1_pd(divisor), r = _mm256_set1_pd(1.0 / divisor);
  const __m256d sign = _mm256_set1_pd(-0.0);
  int k = 0;
  if (op == Op::kMa) {
    for (; k + 4 <= count; k += 4)
      _mm256_storeu_pd(out + k, DivideByConstant(_mm256_loadu_pd(s1 + k), d, r));
    for (; k < count; ++k) out[k] = s1[k] / c;
    return;
  }
  for (; k + 4 <= count; k += 4) {
    const __m256d a = _mm256_loadu_pd(s1 + k);
    const __m256d spread = _mm256_sub_pd(_mm256_mul_pd(vc, _mm256_loadu_pd(s2 + k)), _mm256_mul_pd(a, a));
    const __m256d v = DivideByConstant(_mm256_andnot_pd(sign, spread), d, r);
    _mm256_storeu_pd(out + k, root ? _mm256_sqrt_pd(v) : v);
  }
  for (; k < count; ++k) {
    const double v = std::fabs(c * s2[k] - s1[k] * s1[k]) / divisor;
    out[k] = root ? std::sqrt(v) : v;
  }
}

// The recursion's stated step over a tile of kGroups * 4 lanes, each
// product, the numerator and the quotient rounded in turn.
template <int kGroups>
QOR_AVX2 void StepsAvx2(const Recursion& r, double* y, const double* x, double* out, int len) {
  constexpr int kLanes = kGroups * 4;
  const __m256d c1 = _mm256_set1_pd(r.c1), c2 = _mm256_set1_pd(r.c2), d = _mm256_set1_pd(r.d);
  __m256d s[kGroups];
  for (int g = 0; g < kGroups; ++g) s[g] = _mm256_loadu_pd(y + 4 * g);
  for (int j = 0; j < len; ++j) {
    for (int g = 0; g < kGroups; ++g) {
      const __m256d t = _mm256_mul_pd(c1, _mm256_loadu_pd(x + j * kLanes + 4 * g));
      s[g] = _mm256_div_pd(_mm256_add_pd(t, _mm256_mul_pd(c2, s[g])), d);
      _mm256_storeu_pd(out + j * kLanes + 4 * g, s[g]);
    }
  }
  for (int g = 0; g < kGroups; ++g) _mm256_storeu_pd(y + 4 * g, s[g]);
}

// Up to four one-lane recursions side by side, one in each element of a
// vector, four bars at a time through transposes; each its stated step.
QOR_AVX2 void RecursionsAvx2(const Recursion* const* r, int count, double* y, const double* const* x,
                             double* const* out, int len) {
  alignas(32) double c1[4] = {0, 0, 0, 0}, c2[4] = {0, 0, 0, 0}, d[4] = {1, 1, 1, 1}, s[4] = {0, 0, 0, 0};
  alignas(32) double spare_in[4] = {0, 0, 0, 0}, spare_out[4];
  const double* in[4];
  double* to[4];
  for (int i = 0; i < 4; ++i) {
    const bool real = i < count;
    if (real) {
      c1[i] = r[i]->c1, c2[i] = r[i]->c2, d[i] = r[i]->d, s[i] = y[i];
    }
    in[i] = real ? x[i] : spare_in;
    to[i] = real ? out[i] : spare_out;
  }
  const __m256d vc1 = _mm256_load_pd(c1), vc2 = _mm256_load_pd(c2), vd = _mm256_load_pd(d);
  __m256d v = _mm256_load_pd(s);
  int j = 0;
  for (; j + 4 <= len; j += 4) {
    __m256d b[4];
    for (int i = 0; i < 4; ++i) b[i] = _mm256_loadu_pd(in[i] == spare_in ? spare_in : in[i] + j);
    // Four bars of each recursion into each bar of the four.
    Transpose4(b);
    for (int k = 0; k < 4; ++k) {
      v = _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(vc1, b[k]), _mm256_mul_pd(vc2, v)), vd);
      b[k] = v;
    }
    Transpose4(b);
    for (int i = 0; i < 4; ++i) _mm256_storeu_pd(to[i] == spare_out ? spare_out : to[i] + j, b[i]);
  }
  _mm256_store_pd(s, v);
  for (int i = 0; i < count; ++i) {
    double yi = s[i];
    for (int k = j; k < len; ++k) out[i][k] = yi = r[i]->Step(yi, x[i][k]);
    y[i] = yi;
  }
}

const bool kAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
constexpr bool kAvx2 = false;
#endif

}  // namespace

namespace {

template <Op kOp>
inline __attribute__((always_inline)) void ApplyScalar(const double* x, double k, bool k_first,
                                                       double* out, int count) {
  if (k_first) {
    for (int i = 0; i < count; ++i) out[i] = Apply<kOp>(k, x[i]);
  } else {
    for (int i = 0; i < count; ++i) out[i] = Apply<kOp>(x[i], k);
  }
}

}  // namespace

QOR_KERNEL void OperatorScalarTile(Op op, const double* x, double k, bool k_first, double* out,
                                   int count) {
  switch (op) {
    case Op::kAdd: return ApplyScalar<Op::kAdd>(x, k, k_first, out, count);
    case Op::kSub: return ApplyScalar<Op::kSub>(x, k, k_first, out, count);
    case Op::kMul: return ApplyScalar<Op::kMul>(x, k, k_first, out, count);
    case Op::kDiv: return ApplyScalar<Op::kDiv>(x, k, k_first, out, count);
    case Op::kGt: return ApplyScalar<Op::kGt>(x, k, k_first, out, count);
    case Op::kLt: return ApplyScalar<Op::kLt>(x, k, k_first, out, count);
    case Op::kGe: return ApplyScalar<Op::kGe>(x, k, k_first, out, count);
    case Op::kLe: return ApplyScalar<Op::kLe>(x, k, k_first, out, count);
    case Op::kEq: return ApplyScalar<Op::kEq>(x, k, k_first, out, count);
    case Op::kNe: return ApplyScalar<Op::kNe>(x, k, k_first, out, count);
    case Op::kAnd: return ApplyScalar<Op::kAnd>(x, k, k_first, out, count);
    case Op::kOr: return ApplyScalar<Op::kOr>(x, k, k_first, out, count);
    default: return;
  }
}

QOR_KERNEL void OperatorTile(Op op, const double* a, const double* b, double* out, int count) {
  switch (op) {
    case Op::kAdd: return ApplyAll<Op::kAdd>(a, b, out, count);
    case Op::kSub: return ApplyAll<Op::kSub>(a, b, out, count);
    case Op::kMul: return ApplyAll<Op::kMul>(a, b, out, count);
    case Op::kDiv: return ApplyAll<Op::kDiv>(a, b, out, count);
    case Op::kGt: return ApplyAll<Op::kGt>(a, b, out, count);
    case Op::kLt: return ApplyAll<Op::kLt>(a, b, out, count);
    case Op::kGe: return ApplyAll<Op::kGe>(a, b, out, count);
    case Op::kLe: return ApplyAll<Op::kLe>(a, b, out, count);
    case Op::kEq: return ApplyAll<Op::kEq>(a, b, out, count);
    case Op::kNe: return ApplyAll<Op::kNe>(a, b, out, count);
    case Op::kAnd: return ApplyAll<Op::kAnd>(a, b, out, count);
    case Op::kOr: return ApplyAll<Op::kOr>(a, b, out, count);
    default: return;
  }
}

QOR_KERNEL bool RecursionTile(const Recursion& r, int lanes, double* y, const double* x, double* out,
                              int len) {
  if (r.mode == Recursion::kHold) {
    for (int j = 0; j < len; ++j)
      for (int l = 0; l < lanes; ++l) out[j * lanes + l] = y[l];
    return true;
  }
#if defined(__x86_64__)
  if (kAvx2) {
    switch (lanes) {
      case 4: StepsAvx2<1>(r, y, x, out, len); return true;
      case 8: StepsAvx2<2>(r, y, x, out, len); return true;
      case 16: StepsAvx2<4>(r, y, x, out, len); return true;
      default: break;
    }
  }
#endif
  switch (lanes) {
    case 1: Steps<1>(r, y, x, out, len); return true;
    case 4: Steps<4>(r, y, x, out, len); return true;
    case 8: Steps<8>(r, y, x, out, len); return true;
    case 16: Steps<16>(r, y, x, out, len); return true;
    default: return false;
  }
}

void RecursionsTile(const Recursion* const* r, int count, double* y, const double* const* x,
                    double* const* out, int len) {
#if defined(__x86_64__)
  if (kAvx2 && count >= 2 && count <= 4) return RecursionsAvx2(r, count, y, x, out, len);
#endif
  for (int i = 0; i < count; ++i) RecursionTile(*r[i], 1, y + i, x[i], out[i], len);
}

namespace {

QOR_KERNEL bool WindowSumsPlain(const double* h, int lanes, int64_t n, int64_t reach, double* hi,
                                double* lo, double* hi2, double* lo2, const bool* fresh, double* s1,
                                double* s2, int len) {
  const double limit = s2 ? 0x1p500 : 0x1p1000;
  double bad = 0;
  // A fresh lane takes the window before the tile's first bar.
  for (int l = 0; l < lanes; ++l) {
    if (!fresh[l]) continue;
    hi[l] = lo[l] = 0;
    if (s2) hi2[l] = lo2[l] = 0;
    for (int64_t k = reach - n; k < reach; ++k) {
      const double v = h[k * lanes + l];
      bad += std::fabs(v) < limit ? 0.0 : 1.0;
      Accumulate(hi[l], lo[l], v);
      if (s2) Accumulate(hi2[l], lo2[l], v * v);
    }
  }
  const int64_t back = reach - n;
  for (int j = 0; j < len; ++j) {
    const double* add = h + (j + reach) * lanes;
    const double* drop = h + (j + back) * lanes;
    for (int l = 0; l < lanes; ++l) {
      const double v = add[l], old = drop[l];
      bad += std::fabs(v) < limit ? 0.0 : 1.0;
      Accumulate(hi[l], lo[l], v);
      Accumulate(hi[l], lo[l], -old);
      s1[j * lanes + l] = hi[l] + lo[l];
    }
    if (!s2) continue;
    for (int l = 0; l < lanes; ++l) {
      const double v = add[l], old = drop[l];
      Accumulate(hi2[l], lo2[l], v * v);
      Accumulate(hi2[l], lo2[l], -(old * old));
      s2[j * lanes + l] = hi2[l] + lo2[l];
    }
  }
  return bad == 0;
}

}  // namespace

bool WindowSumsTile(const double* h, int lanes, int64_t n, int64_t reach, double* hi, double* lo,
                    double* hi2, double* lo2, const bool* fresh, double* s1, double* s2, int len) {
#if defined(__x86_64__)
  if (kAvx2 && lanes % 4 == 0)
    return WindowSumsAvx2(h, lanes, n, reach, hi, lo, hi2, lo2, fresh, s1, s2, len);
  // One lane's tile as four lanes of a quarter each: the three later ones
  // start their sums at their first bar, as a lane side by side does (the
  // sums are exact before their rounding, so the values are the same).
  if (kAvx2 && lanes == 1 && len % 16 == 0 && len <= kMostBars && n <= len / 4 && reach <= kMostBars) {
    const int quarter = len / 4;
    alignas(32) double history[4 * (kMostBars / 4 + kMostBars)];
    alignas(32) double t1[kMostBars], t2[kMostBars];
    const int64_t pos[4] = {0, quarter, 2 * quarter, 3 * quarter};
    GatherAvx2(h, 4, pos, history, static_cast<int>(quarter + reach));
    double h4[4] = {hi[0]}, l4[4] = {lo[0]}, h24[4] = {s2 ? hi2[0] : 0}, l24[4] = {s2 ? lo2[0] : 0};
    const bool fresh4[4] = {fresh[0], true, true, true};
    const bool ok =
        WindowSumsAvx2(history, 4, n, reach, h4, l4, h24, l24, fresh4, t1, s2 ? t2 : nullptr, quarter);
    SpreadAvx2(t1, pos, s1, quarter);
    if (s2) SpreadAvx2(t2, pos, s2, quarter);
    hi[0] = h4[3];
    lo[0] = l4[3];
    if (s2) {
      hi2[0] = h24[3];
      lo2[0] = l24[3];
    }
    return ok;
  }
#endif
  return WindowSumsPlain(h, lanes, n, reach, hi, lo, hi2, lo2, fresh, s1, s2, len);
}

QOR_KERNEL void FinishSums(Op op, int64_t n, const double* s1, const double* s2, double* out, int count) {
  const double c = static_cast<double>(n);
#if defined(__x86_64__)
  if (kAvx2 && op != Op::kSum) {
    const double divisor = op == Op::kMa ? c : (op == Op::kStd || op == Op::kVar) ? c * (c - 1) : c * c;
    if (IsConstantDivisor(divisor)) return FinishSumsAvx2(op, n, s1, s2, out, count);
  }
#endif
  switch (op) {
    case Op::kMa:
      for (int k = 0; k < count; ++k) out[k] = s1[k] / c;
      return;
    case Op::kSum:
      for (int k = 0; k < count; ++k) out[k] = s1[k];
      return;
    case Op::kStd:
    case Op::kStdp: {
      const double divisor = op == Op::kStd ? c * (c - 1) : c * c;
      for (int k = 0; k < count; ++k) out[k] = std::sqrt(std::fabs(c * s2[k] - s1[k] * s1[k]) / divisor);
      return;
    }
    default: {
      const double divisor = op == Op::kVar ? c * (c - 1) : c * c;
      for (int k = 0; k < count; ++k) out[k] = std::fabs(c * s2[k] - s1[k] * s1[k]) / divisor;
      return;
    }
  }
}

namespace {

// HHV or LLV over count values, kBlock at a time kept in registers over the n
// bars of their windows.
template <bool kHigh>
inline __attribute__((always_inline)) void Extremes(const double* first, int lanes, int64_t n,
                                                    double* out, int count) {
  constexpr int kBlock = 16;
  const double seed = kHigh ? -std::numeric_limits<double>::infinity() : kInv;
  int k = 0;
  for (; k + kBlock <= count; k += kBlock) {
    double v[kBlock];
    for (int i = 0; i < kBlock; ++i) v[i] = seed;
    for (int64_t b = 0; b < n; ++b) {
      const double* x = first + b * lanes + k;
      for (int i = 0; i < kBlock; ++i)
        v[i] = kHigh ? (x[i] < v[i] ? v[i] : x[i]) : (x[i] > v[i] ? v[i] : x[i]);
    }
    for (int i = 0; i < kBlock; ++i) out[k + i] = v[i];
  }
  for (; k < count; ++k) {
    double v = seed;
    for (int64_t b = 0; b < n; ++b) {
      const double x = first[b * lanes + k];
      v = kHigh ? (x < v ? v : x) : (x > v ? v : x);
    }
    out[k] = v;
  }
}

}  // namespace

QOR_KERNEL void ExtremeTile(const double* h, int lanes, int64_t n, int64_t reach, bool high, double* out,
                            int len) {
  const double* first = h + (reach - n + 1) * lanes;
#if defined(__x86_64__)
  if (kAvx2) {
    // One lane's windows of a few bars: from spans kept in registers, or
    // by doubling, not each bar n times.
    if (lanes == 1 && n >= 4 && n < 16 &&
        (high ? ExtremesSlidingAvx2<true>(first, n, out, len) : ExtremesSlidingAvx2<false>(first, n, out, len)))
      return;
    if (lanes == 1 && n >= 6 && n <= kMostDoubling && len <= kMostBars &&
        (high ? ExtremesDoublingAvx2<true>(first, n, out, len) : ExtremesDoublingAvx2<false>(first, n, out, len)))
      return;
    if (high) return ExtremesAvx2<true>(first, lanes, n, out, len * lanes);
    return ExtremesAvx2<false>(first, lanes, n, out, len * lanes);
  }
#endif
  if (high) {
    Extremes<true>(first, lanes, n, out, len * lanes);
  } else {
    Extremes<false>(first, lanes, n, out, len * lanes);
  }
}

void ScatterTile(const double* tile, int lanes, const bool* write, const int64_t* pos, double* memory,
                 int len) {
#if defined(__x86_64__)
  if (kAvx2 && lanes % 4 == 0 && len % 4 == 0) return ScatterAvx2(tile, lanes, write, pos, memory, len);
  if (kAvx2 && lanes == 1 && write[0]) return StreamAvx2(tile, memory + pos[0], len);
#endif
  for (int l = 0; l < lanes; ++l)
    if (write[l])
      for (int j = 0; j < len; ++j) memory[pos[l] + j] = tile[j * lanes + l];
}

void FinishStores() {
#if defined(__x86_64__)
  _mm_sfence();
#endif
}

void GatherTile(const double* memory, int lanes, const int64_t* pos, double* tile, int len) {
#if defined(__x86_64__)
  if (kAvx2 && lanes % 4 == 0) return GatherAvx2(memory, lanes, pos, tile, len);
#endif
  for (int l = 0; l < lanes; ++l)
    for (int j = 0; j < len; ++j) tile[j * lanes + l] = memory[pos[l] + j];
}

}  // namespace qor_formula::series
