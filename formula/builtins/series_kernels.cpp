#include "formula/builtins/series_kernels_internal.h"

#include <cmath>
#include <cstring>
#include <limits>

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

// The recursion's step without its check for values that are not finite;
// `bad` becomes NaN when one arose.
template <int kLanes>
inline __attribute__((always_inline)) void Steps(const Recursion& r, double* y, const double* x,
                                                 double* out, int len, double& bad) {
  double s[kLanes];
  for (int l = 0; l < kLanes; ++l) s[l] = y[l];
  const double c1 = r.c1, c2 = r.c2, d = r.d, inv = r.inv;
  double acc[kLanes] = {};
  for (int j = 0; j < len; ++j) {
    for (int l = 0; l < kLanes; ++l) {
      const double yy = s[l], xx = x[j * kLanes + l];
      const double p = c2 * yy;
      const double pe = __builtin_fma(c2, yy, -p);
      const double t = c1 * xx;
      const double te = __builtin_fma(c1, xx, -t);
      const double sum = t + p;
      const double bb = sum - t;
      const double se = ((t - (sum - bb)) + (p - bb)) + (pe + te);
      const double q = sum * inv;
      const double rem = __builtin_fma(-q, d, sum) + se;
      const double v = __builtin_fma(rem, inv, q);
      acc[l] += v - v;
      s[l] = v;
      out[j * kLanes + l] = v;
    }
  }
  bad = 0;
  for (int l = 0; l < kLanes; ++l) {
    bad += acc[l];
    y[l] = s[l];
  }
}

// The sums of one lane: hi + lo, compensated.
inline __attribute__((always_inline)) void Accumulate(double& hi, double& lo, double v) {
  const double s = hi + v;
  const double bb = s - hi;
  lo += (hi - (s - bb)) + (v - bb);
  hi = s;
}

}  // namespace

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
  double state[16];
  for (int l = 0; l < lanes; ++l) state[l] = y[l];
  double bad = 0;
  switch (lanes) {
    case 1: Steps<1>(r, state, x, out, len, bad); break;
    case 4: Steps<4>(r, state, x, out, len, bad); break;
    case 8: Steps<8>(r, state, x, out, len, bad); break;
    case 16: Steps<16>(r, state, x, out, len, bad); break;
    default: return false;
  }
  if (bad != 0) return false;
  for (int l = 0; l < lanes; ++l) y[l] = state[l];
  return true;
}

QOR_KERNEL bool WindowSumsTile(const double* h, int lanes, int64_t n, int64_t reach, double* hi,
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

QOR_KERNEL void FinishSums(Op op, int64_t n, const double* s1, const double* s2, double* out, int count) {
  const double c = static_cast<double>(n);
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
  if (high) {
    Extremes<true>(first, lanes, n, out, len * lanes);
  } else {
    Extremes<false>(first, lanes, n, out, len * lanes);
  }
}

QOR_KERNEL void ScatterTile(const double* tile, int lanes, const bool* write, const int64_t* pos,
                            double* memory, int len) {
  typedef double V4 __attribute__((vector_size(32)));
  typedef int64_t I4 __attribute__((vector_size(32)));
  if (lanes % 4 != 0 || len % 4 != 0) {
    for (int l = 0; l < lanes; ++l)
      if (write[l])
        for (int j = 0; j < len; ++j) memory[pos[l] + j] = tile[j * lanes + l];
    return;
  }
  for (int l = 0; l < lanes; ++l)
    if (write[l])
      for (int j = 0; j < len; j += 8) __builtin_prefetch(memory + pos[l] + len + j, 1, 3);
  for (int g = 0; g < lanes; g += 4) {
    for (int j = 0; j < len; j += 4) {
      V4 r[4];
      for (int k = 0; k < 4; ++k) std::memcpy(&r[k], tile + (j + k) * lanes + g, sizeof(V4));
      // Four bars of four lanes into four lanes of four bars.
      const V4 t0 = __builtin_shuffle(r[0], r[1], I4{0, 4, 2, 6});
      const V4 t1 = __builtin_shuffle(r[0], r[1], I4{1, 5, 3, 7});
      const V4 t2 = __builtin_shuffle(r[2], r[3], I4{0, 4, 2, 6});
      const V4 t3 = __builtin_shuffle(r[2], r[3], I4{1, 5, 3, 7});
      const V4 c[4] = {
          __builtin_shuffle(t0, t2, I4{0, 1, 4, 5}), __builtin_shuffle(t1, t3, I4{0, 1, 4, 5}),
          __builtin_shuffle(t0, t2, I4{2, 3, 6, 7}), __builtin_shuffle(t1, t3, I4{2, 3, 6, 7})};
      for (int k = 0; k < 4; ++k) {
        if (!write[g + k]) continue;
        std::memcpy(memory + pos[g + k] + j, &c[k], sizeof(V4));
      }
    }
  }
}

QOR_KERNEL void GatherTile(const double* memory, int lanes, const int64_t* pos, double* tile, int len) {
  typedef double V4 __attribute__((vector_size(32)));
  typedef int64_t I4 __attribute__((vector_size(32)));
  if (lanes % 4 != 0) {
    for (int l = 0; l < lanes; ++l)
      for (int j = 0; j < len; ++j) tile[j * lanes + l] = memory[pos[l] + j];
    return;
  }
  const int whole = len / 4 * 4;
  for (int l = 0; l < lanes; ++l) {
    for (int j = whole; j < len; ++j) tile[j * lanes + l] = memory[pos[l] + j];
    // The lanes read as many streams: the next tile's lines are asked for
    // early, where the processor's own prefetch gives up.
    for (int j = 0; j < len; j += 8) __builtin_prefetch(memory + pos[l] + len + j, 0, 3);
  }
  for (int g = 0; g < lanes; g += 4) {
    for (int j = 0; j < whole; j += 4) {
      V4 r[4];
      for (int k = 0; k < 4; ++k) std::memcpy(&r[k], memory + pos[g + k] + j, sizeof(V4));
      // Four lanes of four bars into four bars of four lanes.
      const V4 t0 = __builtin_shuffle(r[0], r[1], I4{0, 4, 2, 6});
      const V4 t1 = __builtin_shuffle(r[0], r[1], I4{1, 5, 3, 7});
      const V4 t2 = __builtin_shuffle(r[2], r[3], I4{0, 4, 2, 6});
      const V4 t3 = __builtin_shuffle(r[2], r[3], I4{1, 5, 3, 7});
      const V4 c[4] = {
          __builtin_shuffle(t0, t2, I4{0, 1, 4, 5}), __builtin_shuffle(t1, t3, I4{0, 1, 4, 5}),
          __builtin_shuffle(t0, t2, I4{2, 3, 6, 7}), __builtin_shuffle(t1, t3, I4{2, 3, 6, 7})};
      for (int k = 0; k < 4; ++k) std::memcpy(tile + (j + k) * lanes + g, &c[k], sizeof(V4));
    }
  }
}

}  // namespace qor_formula::series
