/*
 * Nine exported built-ins pass a mode to one driver, which either declares the look-back, hands
 * the call to the series graph, or walks the windows itself. The walk gives each window's bounds
 * to one of two calculations: the standard deviations and variances of the first four modes come
 * from running sums in one pass, the rest from deviations about the mean in two. Both read values
 * through a shared loop that stops at the first invalid one, and its check is compiled out when
 * the series is known to hold none. The end of the code ties each name to its prototype and
 * registration record.
 */
#include "formula/builtins/statistics_functions.h"

#include <cmath>
#include <iterator>

#include "formula/builtins/moving_statistic_internal.h"
#include "formula/builtins/series_calls_internal.h"
#include "formula/builtins/series_steps_internal.h"
#include "formula/runtime/environment.h"

using qor_formula::IsInvalidRead;
using qor_formula::kInvalidValue;
using qor_formula::ValueAt;

namespace {

// The order matters: the first four index kSpreads and kGraphOps, and tests against kVarp separate
// them from the modes computed from deviations.
enum Mode { kStd, kStdp, kVar, kVarp, kAvedev, kDevsq, kStddev, kForcast, kSlope };

// Calls f(k, x) for the window's values x[lo .. hi], k counting from 0; false
// at the first invalid value. kClean: x is a double series without invalid
// values there, read unchecked.
template <bool kClean, typename F>
bool EachValue(const MemBlock* x, int lo, int hi, F f) {
  if (kClean) {
    const double* data = x->data;
    for (int j = lo; j <= hi; ++j) f(j - lo, data[j]);
    return true;
  }
  if (x->type == qor_formula::kBlockDouble && x->count != -1) {
    const double* data = x->data;
    for (int j = lo; j <= hi; ++j) {
      // f has already run for the values before this one, so on false the caller must drop
      // whatever it accumulated.
      if (data[j] == kInvalidValue) return false;
      f(j - lo, data[j]);
    }
    return true;
  }
  for (int j = lo; j <= hi; ++j) {
    const double v = ValueAt(x, j);
    if (IsInvalidRead(x, v)) return false;
    f(j - lo, v);
  }
  return true;
}

// Modes 0 to 3: from the sums of x and x squared, the absolute value taken
// before dividing.
// (The sums as the series graph keeps them: exact before one rounding, and
// in order, as stated, when a value is not finite.)
template <bool kClean>
double SumsValue(const MemBlock* x, int lo, int hi, Mode mode) {
  // Both kinds of sum are gathered in one pass, because only at its end is it known whether every
  // value suited the compensated ones.
  qor_formula::series::WindowSum sum, sum_sq;
  double plain = 0, plain_sq = 0;
  if (!EachValue<kClean>(x, lo, hi, [&](int, double v) {
        sum.Add(v);
        // A summable value can still have a square that is not: 1e200 squared overflows to
        // infinity, which sum_sq counts among its others. A value that is not summable goes in
        // unsquared, just to be counted.
        sum_sq.Add(qor_formula::series::IsSummable(v) ? v * v : v);
        plain += v;
        plain_sq += v * v;
      }))
    return kInvalidValue;
  // One unsuitable value or square switches both sums to the plain ones, so the formula does not
  // mix the two kinds.
  const bool exact = !sum.others && !sum_sq.others;
  static constexpr qor_formula::series::Spread kSpreads[] = {
      qor_formula::series::Spread::kStd, qor_formula::series::Spread::kStdp,
      qor_formula::series::Spread::kVar, qor_formula::series::Spread::kVarp};
  // For the window 1, 2, 3, 4 the sums are 10 and 30, so the numerator is |4 * 30 - 10 * 10| = 20;
  // kVar divides it by 4 * 3, giving 1.67, and kVarp by 4 * 4, giving 1.25.
  return qor_formula::series::SpreadOf(exact ? sum.Value() : plain, exact ? sum_sq.Value() : plain_sq,
                                       hi - lo + 1, kSpreads[mode]);
}

// Modes 4 to 8: from the deviations about the window's mean, a second pass
// over the same values.
template <bool kClean>
double DeviationValue(const MemBlock* x, int lo, int hi, Mode mode) {
  double sum = 0;
  // This pass also finds invalid values, so the later passes over the same bounds can ignore what
  // EachValue returns.
  if (!EachValue<kClean>(x, lo, hi, [&](int, double v) { sum += v; })) return kInvalidValue;
  const int n = hi - lo + 1;
  const double mean = sum / n;
  if (mode == kForcast || mode == kSlope) {
    // Positions run from 0 to n - 1, so their mean is exact without a loop. For 1, 2, 4: t_mean is
    // 1, s_tx 3 and s_tt 2, so the slope is 1.5; the line starts at 2.33 - 1.5 = 0.83 and reaches
    // 3.83 at position 2, the forecast.
    const double t_mean = (n - 1) / 2.0;
    double s_tx = 0, s_tt = 0;
    EachValue<kClean>(x, lo, hi, [&](int k, double v) {
      const double dt = k - t_mean;
      s_tx += dt * (v - mean);
      s_tt += dt * dt;
    });
    const double b = s_tx / s_tt;
    if (mode == kSlope) return b;
    const double a = mean - b * t_mean;
    return a + b * (n - 1);
  }
  // For 2, 4, 4, 6 the mean is 4: kAvedev gives 4 / 4 = 1, kDevsq 8, and kStddev the root of 8 /
  // 4, about 1.41.
  double s = 0;
  EachValue<kClean>(x, lo, hi, [&](int, double v) {
    const double d = v - mean;
    s += mode == kAvedev ? std::fabs(d) : d * d;
  });
  if (mode == kAvedev) return s / n;
  if (mode == kDevsq) return s;
  return std::sqrt(s / n);
}

// The mode picks the calculation once per walk, and the lambda gets inclusive window bounds.
template <bool kClean>
void Walk(MemBlock* result, int current, const MemBlock* x, const MemBlock* period, int start, int size,
          Mode mode) {
  if (mode <= kVarp) {
    qor_formula::WalkWindows(result, current, period, start, size,
                             [x, mode](int lo, int hi) { return SumsValue<kClean>(x, lo, hi, mode); });
  } else {
    qor_formula::WalkWindows(result, current, period, start, size, [x, mode](int lo, int hi) {
      return DeviationValue<kClean>(x, lo, hi, mode);
    });
  }
}

MemBlock* Statistic(void* env, int current, MemBlock* result, const MemBlock* x, const MemBlock* period,
                    Mode mode) {
  auto* e = static_cast<qor_formula::Environment*>(env);
  // This comes before the numeric checks, so the look-back is declared whatever the blocks hold. A
  // null env skips it and goes on to compute.
  if (mode != kForcast && mode != kSlope && e && e->IsFirstRun()) {
    qor_formula::DeclareLookback(e, period);
    return result;
  }
  if (!qor_formula::IsNumeric(result) || !qor_formula::IsNumeric(x) || !qor_formula::IsNumeric(period))
    return result;
  static constexpr qor_formula::series::Op kGraphOps[] = {
      qor_formula::series::Op::kStd, qor_formula::series::Op::kStdp, qor_formula::series::Op::kVar,
      qor_formula::series::Op::kVarp};
  // A current of -1 asks for the whole series. The test of mode must precede kGraphOps[mode],
  // which has four entries; when SeriesCall returns false, the windows are walked below.
  if (current == -1 && mode <= kVarp &&
      qor_formula::SeriesCall(e, result, kGraphOps[mode], x, nullptr, period, nullptr))
    return result;
  const int size = qor_formula::MemBlockSize(x);
  // A current of -1 passes here, and result must have room for every bar of x.
  if (current < -1 || current >= size || size > qor_formula::MemBlockSize(result)) return result;
  const int start = qor_formula::WindowStart(qor_formula::FirstValidIndex(x), period);
  // The scan from start to the end is done once, so that Walk<true> can read the doubles without
  // testing each.
  if (qor_formula::IsCleanSeries(x, start, size)) {
    Walk<true>(result, current, x, period, start, size, mode);
  } else {
    Walk<false>(result, current, x, period, start, size, mode);
  }
  return result;
}

}  // namespace

extern "C" {

MemBlock* STD(void* env, int current, MemBlock* result, MemBlock* X, MemBlock* N) {
  return Statistic(env, current, result, X, N, kStd);
}
MemBlock* STDP(void* env, int current, MemBlock* result, MemBlock* X, MemBlock* N) {
  return Statistic(env, current, result, X, N, kStdp);
}
MemBlock* VAR(void* env, int current, MemBlock* result, MemBlock* X, MemBlock* N) {
  return Statistic(env, current, result, X, N, kVar);
}
MemBlock* VARP(void* env, int current, MemBlock* result, MemBlock* X, MemBlock* N) {
  return Statistic(env, current, result, X, N, kVarp);
}
MemBlock* AVEDEV(void* env, int current, MemBlock* result, MemBlock* X, MemBlock* N) {
  return Statistic(env, current, result, X, N, kAvedev);
}
MemBlock* DEVSQ(void* env, int current, MemBlock* result, MemBlock* X, MemBlock* N) {
  return Statistic(env, current, result, X, N, kDevsq);
}
MemBlock* STDDEV(void* env, int current, MemBlock* result, MemBlock* X, MemBlock* N) {
  return Statistic(env, current, result, X, N, kStddev);
}
MemBlock* FORCAST(void* env, int current, MemBlock* result, MemBlock* X, MemBlock* N) {
  return Statistic(env, current, result, X, N, kForcast);
}
MemBlock* SLOPE(void* env, int current, MemBlock* result, MemBlock* X, MemBlock* N) {
  return Statistic(env, current, result, X, N, kSlope);
}

}  // extern "C"

namespace qor_formula {

namespace {

// These flags stand for the three leading arguments, env, current and result, which are therefore
// not listed as parameters in the record.
constexpr uint32_t kFrame = exprfront::kCallEnv | exprfront::kCallCurrent | exprfront::kCallResult;

// The five types must keep the order of the exported functions' arguments; blocks are passed as
// untyped pointers.
void WriteStatistic(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,const void *,const void *");
}

// Inside this namespace the name hides the computing Statistic above. The two parameters follow
// the order X, then N.
bool Statistic(FormulaAPIInfo& r, const char* description) {
  return FinishRecord(
      r, description, kFrame, exprfront::kResultBlock,
      {{"in_block", exprfront::kParamBlock, "数据块"}, {"cycle", exprfront::kParamBlock, "周期数"}});
}

// The table stores plain function pointers that take only the record, so each built-in needs its
// own function to supply its description.
bool RegistSTD(FormulaAPIInfo& r) { return Statistic(r, "估算标准差"); }
bool RegistSTDP(FormulaAPIInfo& r) { return Statistic(r, "总体标准差"); }
bool RegistVAR(FormulaAPIInfo& r) { return Statistic(r, "估算样本方差"); }
bool RegistVARP(FormulaAPIInfo& r) { return Statistic(r, "总体样本方差"); }
bool RegistAVEDEV(FormulaAPIInfo& r) { return Statistic(r, "平均绝对偏差"); }
bool RegistDEVSQ(FormulaAPIInfo& r) { return Statistic(r, "数据偏差平方和"); }
bool RegistSTDDEV(FormulaAPIInfo& r) { return Statistic(r, "标准差"); }
bool RegistFORCAST(FormulaAPIInfo& r) { return Statistic(r, "线性回归预测值"); }
bool RegistSLOPE(FormulaAPIInfo& r) { return Statistic(r, "线性回归斜率"); }

// clang-format off
constexpr BuiltinEntry kStatisticsFunctions[] = {
    {"STD", &WriteStatistic, &RegistSTD},
    {"STDP", &WriteStatistic, &RegistSTDP},
    {"VAR", &WriteStatistic, &RegistVAR},
    {"VARP", &WriteStatistic, &RegistVARP},
    {"AVEDEV", &WriteStatistic, &RegistAVEDEV},
    {"DEVSQ", &WriteStatistic, &RegistDEVSQ},
    {"STDDEV", &WriteStatistic, &RegistSTDDEV},
    {"FORCAST", &WriteStatistic, &RegistFORCAST},
    {"SLOPE", &WriteStatistic, &RegistSLOPE},
};
// clang-format on

}  // namespace

// The table has static storage, so the returned pointer stays valid and the caller must not free
// it; count must not be null.
const BuiltinEntry* StatisticsFunctions(size_t* count) {
  *count = std::size(kStatisticsFunctions);
  return kStatisticsFunctions;
}

}  // namespace qor_formula
