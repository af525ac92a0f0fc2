/*
 * Computes the comparison, logic, arithmetic, extreme, crossing and choice functions of formulas,
 * bar by bar over numeric blocks. Except for IFS, which picks one of two texts, the functions
 * write into result and return it even when nothing was written. A current of -1 asks for the
 * whole series, any other value for that bar alone, and CalculationSpan turns this into a range of
 * slots. Operators known to the series graph go through SeriesOperator, which tries the graph
 * first and falls back to ApplyBinary. The table at the end joins names, prototypes and records.
 */
#include "formula/builtins/operator_functions.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>

#include "formula/builtins/builtin_values_internal.h"
#include "formula/builtins/series_calls_internal.h"
#include "formula/runtime/environment.h"

using qor_formula::Environment;
using qor_formula::FirstValidIndex;
using qor_formula::kInvalidValue;
using qor_formula::ValueAt;

namespace {

// A half-open range of slots, from included and to excluded; it is empty when from is not below
// to.
struct Span {
  int from = 0;
  int to = 0;
};

// The positions a call computes: the blocks must fit result, and the range
// starts at the first position where every argument is valid (and not before
// the calculation start when asked). False when nothing is to be written.
bool CalculationSpan(void* env, int current, const MemBlock* result,
                     std::initializer_list<const MemBlock*> args, bool from_calc_start, Span& span) {
  // Callers store through result->data without a further check, so the kind of result block is
  // settled here.
  if (!env || !qor_formula::IsResultSeries(result)) return false;
  const int count = result->count;
  if (current < -1 || current >= count) return false;
  int start = 0;
  for (const MemBlock* arg : args) {
    // Each argument must be numeric and fit the count of result, as the loops read it at every
    // index of the span.
    if (!qor_formula::IsNumeric(arg) || !qor_formula::FitsCount(arg, count)) return false;
    // The latest first valid bar wins: arguments valid from bars 3 and 20 give a start of 20.
    start = std::max(start, FirstValidIndex(arg));
  }
  if (from_calc_start) start = std::max(start, qor_formula::CalcStart(static_cast<Environment*>(env)));
  // With count 100 and start 20, current -1 gives [20, 100), current 30 gives [30, 31) and current
  // 5 gives the empty [5, 5). Slots outside the span keep their old content.
  if (current == -1) {
    span.from = start;
    span.to = count;
  } else {
    span.from = current;
    span.to = current < start ? current : current + 1;
  }
  return span.from < span.to;
}

// Applies op to each bar of the span, which here also respects the calculation start.
template <typename Op>
MemBlock* ApplyBinary(void* env, int current, MemBlock* result, const MemBlock* left,
                      const MemBlock* right, Op op) {
  Span span;
  if (!CalculationSpan(env, current, result, {left, right}, true, span)) return result;
  // Two double series can be read straight from their arrays. Scalars and other block types need
  // ValueAt, which finds the right slot and converts; both paths apply the same op.
  if (left->type == qor_formula::kBlockDouble && right->type == qor_formula::kBlockDouble &&
      left->count != -1 && right->count != -1) {
    const double* l = left->data;
    const double* r = right->data;
    for (int i = span.from; i < span.to; ++i) result->data[i] = op(l[i], r[i]);
    return result;
  }
  for (int i = span.from; i < span.to; ++i) result->data[i] = op(ValueAt(left, i), ValueAt(right, i));
  return result;
}

// A whole-series call of an operator the series graph computes goes there.
template <typename Op>
MemBlock* SeriesOperator(void* env, int current, MemBlock* result, const MemBlock* left,
                         const MemBlock* right, qor_formula::series::Op kind, Op op) {
  // When the graph takes the call, the work here is done. Per-bar calls skip it, and a refused
  // call is computed directly, so kind and op must stand for the same operation or the two routes
  // would disagree.
  if (current == -1 && qor_formula::SeriesCall(static_cast<Environment*>(env), result, kind, left, right,
                                               nullptr, nullptr))
    return result;
  return ApplyBinary(env, current, result, left, right, op);
}

// Works on whole numbers: both sides are truncated first, so 7.9 and 3.2 give 7 % 3 = 1. The sign
// follows the left side, so -7 and 3 give -1. A right side such as 0.5 truncates to 0 and yields
// the invalid value.
double Mod(double left, double right) {
  const int32_t a = qor_formula::TruncInt(left);
  const int32_t b = qor_formula::TruncInt(right);
  // Integer division traps on both.
  if (b == 0 || (a == INT32_MIN && b == -1)) return kInvalidValue;
  return static_cast<double>(a % b);
}

// Folds the first pnum blocks into one value per bar, starting from seed and taking each v for
// which replaces(v, r) holds. The range follows the rule of CalculationSpan with the calculation
// start, but over an array whose length is known only at run time.
template <typename Pick>
MemBlock* Extreme(void* env, int current, MemBlock* result, const MemBlock* const* blocks, int pnum,
                  double seed, Pick replaces) {
  // Checked before any block is read: 16 is the length of the arrays that MAX and MIN pass in.
  if (pnum < 2 || pnum > 16) return result;
  if (!env || !qor_formula::IsResultSeries(result)) return result;
  const int count = result->count;
  if (current < -1 || current >= count) return result;
  int start = qor_formula::CalcStart(static_cast<Environment*>(env));
  for (int k = 0; k < pnum; ++k) {
    // Only blocks below pnum are looked at, so the unused trailing arguments may be anything. One
    // that does not fit stops the call before a slot is written.
    if (!qor_formula::IsNumeric(blocks[k]) || !qor_formula::FitsCount(blocks[k], count)) return result;
    start = std::max(start, FirstValidIndex(blocks[k]));
  }
  const int from = current == -1 ? start : current;
  // A single bar before start gives an empty range, so its slot is left alone.
  const int to = current == -1 ? count : (current < start ? current : current + 1);
  for (int i = from; i < to; ++i) {
    // Reset for each bar; otherwise the extreme of one bar would carry over into the next.
    double r = seed;
    for (int k = 0; k < pnum; ++k) {
      const double v = ValueAt(blocks[k], i);
      if (replaces(v, r)) r = v;
    }
    result->data[i] = r;
  }
  return result;
}

// Equal values count as a cross at once; otherwise left must be above now and below one bar
// earlier. With right fixed at 2 and left 1, 2, 3, the second bar gives true and the third false,
// as left was not below before it. Bar i - 1 is read, so i must be at least 1.
bool CrossesAt(const MemBlock* left, const MemBlock* right, int i) {
  const double l = ValueAt(left, i), r = ValueAt(right, i);
  return l == r || (l > r && ValueAt(left, i - 1) < ValueAt(right, i - 1));
}

// Shared by BETWEEN and RANGE: writes 1 or 0 from a test on three values. It does not apply the
// calculation start, so bars ahead of it are written too once all three arguments are valid.
template <typename Test>
MemBlock* ThreeWay(void* env, int current, MemBlock* result, const MemBlock* a, const MemBlock* b,
                   const MemBlock* c, Test test) {
  Span span;
  if (!CalculationSpan(env, current, result, {a, b, c}, false, span)) return result;
  for (int i = span.from; i < span.to; ++i)
    result->data[i] = test(ValueAt(a, i), ValueAt(b, i), ValueAt(c, i)) ? 1.0 : 0.0;
  return result;
}

}  // namespace

extern "C" {

// The comparisons write 1.0 or 0.0. A NaN on either side makes GT, LT, GTEQ, LTEQ and EQ give 0.
MemBlock* GT(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  return SeriesOperator(env, current, result, left, right, qor_formula::series::Op::kGt,
                        [](double l, double r) { return l > r ? 1.0 : 0.0; });
}
MemBlock* LT(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  return SeriesOperator(env, current, result, left, right, qor_formula::series::Op::kLt,
                        [](double l, double r) { return l < r ? 1.0 : 0.0; });
}
MemBlock* GTEQ(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  return SeriesOperator(env, current, result, left, right, qor_formula::series::Op::kGe,
                        [](double l, double r) { return l >= r ? 1.0 : 0.0; });
}
MemBlock* LTEQ(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  return SeriesOperator(env, current, result, left, right, qor_formula::series::Op::kLe,
                        [](double l, double r) { return l <= r ? 1.0 : 0.0; });
}
// Compares exactly, without a tolerance: 0.1 + 0.2 against 0.3 gives 0.
MemBlock* EQ(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  return SeriesOperator(env, current, result, left, right, qor_formula::series::Op::kEq,
                        [](double l, double r) { return l == r ? 1.0 : 0.0; });
}
// The reverse of EQ for every pair, NaN included, where it gives 1.
MemBlock* NEQ(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  return SeriesOperator(env, current, result, left, right, qor_formula::series::Op::kNe,
                        [](double l, double r) { return l == r ? 0.0 : 1.0; });
}
// AND and OR judge truth with IsTrueExact, while IF and IFS use IsTrueTolerant, so the two tests
// should not be swapped for one another.
MemBlock* AND(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  return SeriesOperator(env, current, result, left, right, qor_formula::series::Op::kAnd,
                        [](double l, double r) {
                          return qor_formula::IsTrueExact(l) && qor_formula::IsTrueExact(r) ? 1.0 : 0.0;
                        });
}
MemBlock* OR(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  return SeriesOperator(env, current, result, left, right, qor_formula::series::Op::kOr,
                        [](double l, double r) {
                          return qor_formula::IsTrueExact(l) || qor_formula::IsTrueExact(r) ? 1.0 : 0.0;
                        });
}
MemBlock* PLUS(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  return SeriesOperator(env, current, result, left, right, qor_formula::series::Op::kAdd,
                        [](double l, double r) { return l + r; });
}
MemBlock* MINUS(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  return SeriesOperator(env, current, result, left, right, qor_formula::series::Op::kSub,
                        [](double l, double r) { return l - r; });
}
MemBlock* MUL(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  return SeriesOperator(env, current, result, left, right, qor_formula::series::Op::kMul,
                        [](double l, double r) { return l * r; });
}
// A divisor closer to zero than 6e-08 gives 0 instead of an infinite or huge quotient: 5 / 0 is 0,
// while 1 / 0.0000001 is still divided and gives about 10000000.
MemBlock* DIV(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  return SeriesOperator(env, current, result, left, right, qor_formula::series::Op::kDiv,
                        [](double l, double r) { return std::fabs(r) < 6e-08 ? 0.0 : l / r; });
}
// MOD and POW go straight to ApplyBinary, for whole-series calls as well; they are not offered to
// the series graph.
MemBlock* MOD(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  return ApplyBinary(env, current, result, left, right, &Mod);
}
// Follows std::pow, so a negative base with a fractional exponent, such as -8 and 0.5, gives NaN.
MemBlock* POW(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  return ApplyBinary(env, current, result, left, right,
                     [](double l, double r) { return std::pow(l, r); });
}

// The seed of minus infinity gives way to the first value. As the test is "not smaller", a NaN
// also takes over, and the value after it then replaces it: 5, NaN, 3 ends in 3.
MemBlock* MAX(void* env, int current, MemBlock* result, const MemBlock* p1, const MemBlock* p2,
              const MemBlock* p3, const MemBlock* p4, const MemBlock* p5, const MemBlock* p6,
              const MemBlock* p7, const MemBlock* p8, const MemBlock* p9, const MemBlock* p10,
              const MemBlock* p11, const MemBlock* p12, const MemBlock* p13, const MemBlock* p14,
              const MemBlock* p15, const MemBlock* p16, int pnum) {
  // Kept in argument order, since pnum selects a prefix of this array.
  const MemBlock* const blocks[] = {p1, p2,  p3,  p4,  p5,  p6,  p7,  p8,
                                    p9, p10, p11, p12, p13, p14, p15, p16};
  return Extreme(env, current, result, blocks, pnum, -std::numeric_limits<double>::infinity(),
                 [](double v, double r) { return !(v < r); });
}

// The mirror of MAX: it starts from the invalid value, the largest finite double, and takes each
// value that is not greater than the one held.
MemBlock* MIN(void* env, int current, MemBlock* result, const MemBlock* p1, const MemBlock* p2,
              const MemBlock* p3, const MemBlock* p4, const MemBlock* p5, const MemBlock* p6,
              const MemBlock* p7, const MemBlock* p8, const MemBlock* p9, const MemBlock* p10,
              const MemBlock* p11, const MemBlock* p12, const MemBlock* p13, const MemBlock* p14,
              const MemBlock* p15, const MemBlock* p16, int pnum) {
  const MemBlock* const blocks[] = {p1, p2,  p3,  p4,  p5,  p6,  p7,  p8,
                                    p9, p10, p11, p12, p13, p14, p15, p16};
  return Extreme(env, current, result, blocks, pnum, kInvalidValue,
                 [](double v, double r) { return !(v > r); });
}

// Writes 1 on bars where left meets right or rises above it, and 0 on the other bars of the span.
// The calculation start is not applied.
MemBlock* CROSS(void* env, int current, MemBlock* result, const MemBlock* left, const MemBlock* right) {
  Span span;
  if (!CalculationSpan(env, current, result, {left, right}, false, span)) return result;
  // CalculationSpan does not hand out its start, so the first bar with both sides valid is found
  // again. That bar has no valid bar before it and gives 0 even when the sides are equal; this
  // also keeps CrossesAt from reading bar -1.
  const int first = std::max(FirstValidIndex(left), FirstValidIndex(right));
  for (int i = span.from; i < span.to; ++i)
    result->data[i] = i > first && CrossesAt(left, right, i) ? 1.0 : 0.0;
  return result;
}

// Accepts the bounds in either order and excludes them: 5 lies between 3 and 8 and also between 8
// and 3, but 3 does not.
MemBlock* BETWEEN(void* env, int current, MemBlock* result, const MemBlock* a, const MemBlock* b,
                  const MemBlock* c) {
  return ThreeWay(env, current, result, a, b, c, [](double x, double lo, double hi) {
    return (lo < x && x < hi) || (hi < x && x < lo);
  });
}

// Unlike BETWEEN, the second argument must be the lower bound: 5 with 3 and 8 gives 1, 5 with 8
// and 3 gives 0.
MemBlock* RANGE(void* env, int current, MemBlock* result, const MemBlock* a, const MemBlock* b,
                const MemBlock* c) {
  return ThreeWay(env, current, result, a, b, c,
                  [](double x, double lo, double hi) { return lo < x && x < hi; });
}

// Both branches take part in the range, not only the chosen one: if a is valid from bar 2 and b
// from bar 10, nothing is written before bar 10, even where x would pick a.
MemBlock* IF(void* env, int current, MemBlock* result, const MemBlock* x, const MemBlock* a,
             const MemBlock* b) {
  Span span;
  if (!CalculationSpan(env, current, result, {x, a, b}, true, span)) return result;
  for (int i = span.from; i < span.to; ++i)
    result->data[i] = qor_formula::IsTrueTolerant(ValueAt(x, i)) ? ValueAt(a, i) : ValueAt(b, i);
  return result;
}

// Gives 1 when a stays below b on each of the last len bars, bar i included, with len read from n
// at that bar. One bar with a at or above b makes it 0.
MemBlock* LONGCROSS(void* env, int current, MemBlock* result, const MemBlock* a, const MemBlock* b,
                    const MemBlock* n) {
  Span span;
  if (!CalculationSpan(env, current, result, {a, b, n}, false, span)) return result;
  const int first = std::max({FirstValidIndex(a), FirstValidIndex(b), FirstValidIndex(n)});
  for (int i = span.from; i < span.to; ++i) {
    // The length may differ from bar to bar, and a fraction is dropped: 2.9 means 2 bars.
    const int32_t len = qor_formula::TruncInt(ValueAt(n, i));
    double value = 0.0;
    // A length of zero or less has no window to test and gives 0, not the invalid value.
    if (len <= 0) {
      value = 0.0;
    } else if (len > i - first) {
      value = kInvalidValue;
    } else {
      value = 1.0;
      // A NaN on either side counts as below.
      for (int j = i - len + 1; j <= i; ++j)
        if (ValueAt(a, j) >= ValueAt(b, j)) {
          value = 0.0;
          // One failing bar settles the answer, so the rest of the window need not be read.
          break;
        }
    }
    result->data[i] = value;
  }
  return result;
}

// Returns one of the two pointers it was given, with no copy, so the text lives as long as the
// caller's argument. Whatever cannot be decided falls to b, which is null if the caller passed
// null.
const char* IFS(void* env, int current, const MemBlock* x, const char* a, const char* b) {
  if (!env || !qor_formula::IsNumeric(x) || !a || !b) return b;
  const int size = qor_formula::MemBlockSize(x);
  if (current < -1 || current >= size) return b;
  // A first valid index at or past the size means that x has no valid value at all.
  const int first = FirstValidIndex(x);
  if (first >= size) return b;
  // One text has to stand for the whole series when current is -1, so the last bar decides: with
  // 50 bars, x is read at 49.
  const int at = current >= 0 ? current : size - 1;
  if (at < first) return b;
  return qor_formula::IsTrueTolerant(ValueAt(x, at)) ? a : b;
}

}  // extern "C"

namespace qor_formula {

namespace {

using exprfront::kCallCurrent;
using exprfront::kCallEnv;
using exprfront::kCallResult;
using exprfront::kCallRuntime;
using exprfront::kParamBlock;
using exprfront::kParamConstBlock;
using exprfront::kParamText;
using exprfront::kResultBlock;
using exprfront::kResultText;

// The three leading arguments env, current and result, in the order in which the prototypes below
// list them.
constexpr uint32_t kFrame = kCallEnv | kCallCurrent | kCallResult;

// Fits the operators and CROSS, whose C signatures are the same.
void WriteTwo(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,const void *,const void *");
}
void WriteThree(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,const void *,const void *,const void *");
}
// Builds 20 parameters: env, current and result, then 16 blocks, then the argument count. The 16
// has to stay equal to the parameter count of MAX and MIN, or pnum would be passed in the wrong
// place.
void WriteExtreme(const std::string& name, std::string& out) {
  std::string types = "void *,int,void *";
  for (int i = 0; i < 16; ++i) types += ",const void *";
  AppendPrototype(out, "void *", name, (types + ",int").c_str());
}
void WriteIfs(const std::string& name, std::string& out) {
  AppendPrototype(out, "const char *", name, "void *,int,const void *,const char *,const char *");
}

// Fills the record shared by the fourteen two-sided operators; only the description differs.
// Unlike CROSS and the conditions, they carry kCallRuntime.
bool Operator(FormulaAPIInfo& r, const char* description) {
  return FinishRecord(r, description, kCallRuntime | kFrame, kResultBlock,
                      {{"left", kParamConstBlock, "左操作数"}, {"right", kParamConstBlock, "右操作数"}});
}

bool RegistGT(FormulaAPIInfo& r) { return Operator(r, "大于"); }
bool RegistLT(FormulaAPIInfo& r) { return Operator(r, "小于"); }
bool RegistGTEQ(FormulaAPIInfo& r) { return Operator(r, "大于等于"); }
bool RegistLTEQ(FormulaAPIInfo& r) { return Operator(r, "小于等于"); }
bool RegistEQ(FormulaAPIInfo& r) { return Operator(r, "等于"); }
bool RegistNEQ(FormulaAPIInfo& r) { return Operator(r, "不等于"); }
bool RegistAND(FormulaAPIInfo& r) { return Operator(r, "逻辑与"); }
bool RegistOR(FormulaAPIInfo& r) { return Operator(r, "逻辑或"); }
bool RegistPLUS(FormulaAPIInfo& r) { return Operator(r, "加法"); }
bool RegistMINUS(FormulaAPIInfo& r) { return Operator(r, "减法"); }
bool RegistMUL(FormulaAPIInfo& r) { return Operator(r, "乘法"); }
bool RegistDIV(FormulaAPIInfo& r) { return Operator(r, "除法"); }
bool RegistMOD(FormulaAPIInfo& r) { return Operator(r, "取余"); }
bool RegistPOW(FormulaAPIInfo& r) { return Operator(r, "乘幂"); }

// Declares 2 to 16 arguments, the same limits that the computing template checks on pnum.
// kCallArgCount goes with the trailing int in the prototype.
bool Extreme(FormulaAPIInfo& r, const char* description) {
  r.min_args = 2;
  r.max_args = 16;
  return FinishRecord(r, description, kCallRuntime | kFrame | exprfront::kCallArgCount, kResultBlock,
                      {{"P1", kParamConstBlock, "参数1"},
                       {"P2", kParamConstBlock, "参数2"},
                       {"P3", kParamConstBlock, "参数3"},
                       {"P4", kParamConstBlock, "参数4"},
                       {"P5", kParamConstBlock, "参数5"},
                       {"P6", kParamConstBlock, "参数6"},
                       {"P7", kParamConstBlock, "参数7"},
                       {"P8", kParamConstBlock, "参数8"},
                       {"P9", kParamConstBlock, "参数9"},
                       {"P10", kParamConstBlock, "参数10"},
                       {"P11", kParamConstBlock, "参数11"},
                       {"P12", kParamConstBlock, "参数12"},
                       {"P13", kParamConstBlock, "参数13"},
                       {"P14", kParamConstBlock, "参数14"},
                       {"P15", kParamConstBlock, "参数15"},
                       {"P16", kParamConstBlock, "参数16"}});
}
bool RegistMAX(FormulaAPIInfo& r) { return Extreme(r, "求最大值"); }
bool RegistMIN(FormulaAPIInfo& r) { return Extreme(r, "求最小值"); }

// Has the same prototype as the operators but its own record, without kCallRuntime.
bool RegistCROSS(FormulaAPIInfo& r) {
  return FinishRecord(r, "两条线交叉", kFrame, kResultBlock,
                      {{"left", kParamBlock, "公式左参数"}, {"right", kParamBlock, "公式右参数"}});
}

// Shared by the four functions over three blocks. The names are passed in because each function
// calls its arguments differently; their order must be that of the C parameters.
bool Condition(FormulaAPIInfo& r, const char* description, const char* first, const char* second,
               const char* third) {
  return FinishRecord(r, description, kFrame, kResultBlock,
                      {{first, kParamBlock, "公式参数1"},
                       {second, kParamBlock, "公式参数2"},
                       {third, kParamBlock, "公式参数3"}});
}
bool RegistBETWEEN(FormulaAPIInfo& r) {
  return Condition(r, "介于两个数之间", "A_block", "B_block", "C_block");
}
bool RegistIF(FormulaAPIInfo& r) { return Condition(r, "条件函数", "X_block", "A_block", "B_block"); }
bool RegistLONGCROSS(FormulaAPIInfo& r) {
  return Condition(r, "维持-交叉函数", "A_block", "B_block", "N_block");
}
bool RegistRANGE(FormulaAPIInfo& r) {
  return Condition(r, "介于某个范围", "A_block", "B_block", "C_block");
}
// Texts in, one of them out: the translator declares both as const char *.
bool RegistIFS(FormulaAPIInfo& r) {
  // kCallResult is left out because IFS has no result argument: its prototype goes from current
  // straight to the x block.
  return FinishRecord(r, "字符串条件函数", kCallEnv | kCallCurrent, kResultText,
                      {{"X_block", kParamBlock, "公式参数1"},
                       {"A_str", kParamText, "公式参数2"},
                       {"B_str", kParamText, "公式参数3"}});
}

// clang-format off
constexpr BuiltinEntry kOperatorFunctions[] = {
    {"GT", &WriteTwo, &RegistGT},
    {"LT", &WriteTwo, &RegistLT},
    {"GTEQ", &WriteTwo, &RegistGTEQ},
    {"LTEQ", &WriteTwo, &RegistLTEQ},
    {"EQ", &WriteTwo, &RegistEQ},
    {"NEQ", &WriteTwo, &RegistNEQ},
    {"AND", &WriteTwo, &RegistAND},
    {"OR", &WriteTwo, &RegistOR},
    {"PLUS", &WriteTwo, &RegistPLUS},
    {"MINUS", &WriteTwo, &RegistMINUS},
    {"MUL", &WriteTwo, &RegistMUL},
    {"DIV", &WriteTwo, &RegistDIV},
    {"MOD", &WriteTwo, &RegistMOD},
    {"POW", &WriteTwo, &RegistPOW},
    {"MAX", &WriteExtreme, &RegistMAX},
    {"MIN", &WriteExtreme, &RegistMIN},
    {"CROSS", &WriteTwo, &RegistCROSS},
    {"BETWEEN", &WriteThree, &RegistBETWEEN},
    {"IF", &WriteThree, &RegistIF},
    {"IFS", &WriteIfs, &RegistIFS},
    {"LONGCROSS", &WriteThree, &RegistLONGCROSS},
    {"RANGE", &WriteThree, &RegistRANGE},
};
// clang-format on

}  // namespace

// Hands out the static table and its length; the entries must not be freed.
const BuiltinEntry* OperatorFunctions(size_t* count) {
  *count = std::size(kOperatorFunctions);
  return kOperatorFunctions;
}

}  // namespace qor_formula
