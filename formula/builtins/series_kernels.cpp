#include "formula/builtins/series_kernels_internal.h"

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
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

template <Op kOp>
inline __attribute__((always_inline)) double Apply(double l, double r) {
  if constexpr (kOp == Op::kAdd) return l + r;
  if constexpr (kOp == Op::kSub) return l - r;
  if constexpr (kOp == Op::kMul) return l * r;
  if constexpr (kOp == Op::kDiv) return std::fabs(r) < 6e-08 ? 0.0 : l / r;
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
  for (int i = 0; i < count; ++i) out[i] = Apply<kOp>(a[i], b[i]);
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

QOR_KERNEL void WindowSumTile(const double* x, int64_t n, bool mean, int lanes, const int64_t* pos,
                              double* hi, double* lo, const bool* fresh, double* out, int len) {
  for (int l = 0; l < lanes; ++l) {
    if (!fresh[l]) continue;
    // The window before the lane's first bar, without its oldest value.
    hi[l] = lo[l] = 0;
    for (int64_t k = pos[l] - n + 1; k < pos[l]; ++k) Accumulate(hi[l], lo[l], x[k]);
  }
  const double scale = mean ? 1.0 / static_cast<double>(n) : 1.0;
  const double count = static_cast<double>(n);
  for (int j = 0; j < len; ++j) {
    for (int l = 0; l < lanes; ++l) {
      const int64_t i = pos[l] + j;
      Accumulate(hi[l], lo[l], x[i]);
      const double sum = hi[l] + lo[l];
      out[j * lanes + l] = mean ? sum / count : sum;
      Accumulate(hi[l], lo[l], -x[i - n + 1]);
    }
  }
  (void)scale;
}

QOR_KERNEL void SpreadTile(const double* x, int64_t n, Spread mode, int lanes, const int64_t* pos,
                           double* hi, double* lo, double* hi2, double* lo2, const bool* fresh,
                           double* out, int len) {
  for (int l = 0; l < lanes; ++l) {
    if (!fresh[l]) continue;
    hi[l] = lo[l] = hi2[l] = lo2[l] = 0;
    for (int64_t k = pos[l] - n + 1; k < pos[l]; ++k) {
      Accumulate(hi[l], lo[l], x[k]);
      Accumulate(hi2[l], lo2[l], x[k] * x[k]);
    }
  }
  double s1[256 * 16], s2[256 * 16];
  for (int j = 0; j < len; ++j) {
    for (int l = 0; l < lanes; ++l) {
      const int64_t i = pos[l] + j;
      const double v = x[i];
      Accumulate(hi[l], lo[l], v);
      Accumulate(hi2[l], lo2[l], v * v);
      s1[j * lanes + l] = hi[l] + lo[l];
      s2[j * lanes + l] = hi2[l] + lo2[l];
      const double old = x[i - n + 1];
      Accumulate(hi[l], lo[l], -old);
      Accumulate(hi2[l], lo2[l], -(old * old));
    }
  }
  const double count = static_cast<double>(n);
  const double divisor =
      (mode == Spread::kStd || mode == Spread::kVar) ? count * (count - 1) : count * count;
  const bool root = mode == Spread::kStd || mode == Spread::kStdp;
  const int total = len * lanes;
  if (root) {
    for (int k = 0; k < total; ++k)
      out[k] = std::sqrt(std::fabs(count * s2[k] - s1[k] * s1[k]) / divisor);
  } else {
    for (int k = 0; k < total; ++k) out[k] = std::fabs(count * s2[k] - s1[k] * s1[k]) / divisor;
  }
}

QOR_KERNEL void ExtremeTile(const double* x, int64_t n, bool high, int lanes, const int64_t* pos,
                            double* out, int len) {
  double v[256];
  for (int l = 0; l < lanes; ++l) {
    const double* from = x + pos[l] - n + 1;
    if (high) {
      for (int j = 0; j < len; ++j) v[j] = -std::numeric_limits<double>::infinity();
      for (int64_t k = 0; k < n; ++k)
        for (int j = 0; j < len; ++j) v[j] = from[j + k] < v[j] ? v[j] : from[j + k];
    } else {
      for (int j = 0; j < len; ++j) v[j] = kInv;
      for (int64_t k = 0; k < n; ++k)
        for (int j = 0; j < len; ++j) v[j] = from[j + k] > v[j] ? v[j] : from[j + k];
    }
    for (int j = 0; j < len; ++j) out[j * lanes + l] = v[j];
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
        double* to = memory + pos[g + k] + j;
#if defined(__SSE2__)
        if ((reinterpret_cast<uintptr_t>(to) & 15) == 0) {
          _mm_stream_pd(to, _mm_set_pd(c[k][1], c[k][0]));
          _mm_stream_pd(to + 2, _mm_set_pd(c[k][3], c[k][2]));
          continue;
        }
#endif
        std::memcpy(to, &c[k], sizeof(V4));
      }
    }
  }
}

QOR_KERNEL void GatherTile(const double* memory, int lanes, const int64_t* pos, double* tile, int len) {
  typedef double V4 __attribute__((vector_size(32)));
  typedef int64_t I4 __attribute__((vector_size(32)));
  if (lanes % 4 != 0 || len % 4 != 0) {
    for (int l = 0; l < lanes; ++l)
      for (int j = 0; j < len; ++j) tile[j * lanes + l] = memory[pos[l] + j];
    return;
  }
  for (int g = 0; g < lanes; g += 4) {
    for (int j = 0; j < len; j += 4) {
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

void ScatterDone() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

QOR_KERNEL bool AllSummable(const double* x, int64_t from, int64_t to) {
  double bad = 0;
  for (int64_t i = from; i < to; ++i) bad += std::fabs(x[i]) < 0x1p500 ? 0.0 : 1.0;
  return bad == 0;
}

}  // namespace qor_formula::series
