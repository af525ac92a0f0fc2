/*
 * Applies a function of one number to a series, position by position, and builds the matching
 * registration table. Each exported name is a macro-made wrapper that passes its expression as a
 * lambda to ApplyUnary, which does the argument checks, the choice of positions and the treatment
 * of invalid values. The table is generated at compile time from kUnary, whose rows are tied to
 * the exported functions by name alone.
 */
#include "formula/builtins/unary_functions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <utility>

#include "formula/builtins/builtin_values_internal.h"
#include "formula/runtime/environment.h"

namespace {

// Checks everything before the first write, so a refused call leaves result whole. Each position
// depends only on the same position of block, so a per-bar call gives the same value as a
// whole-series call.
template <typename F>
MemBlock* ApplyUnary(void* env, int current, MemBlock* result, const MemBlock* block, F f) {
  if (!env || !qor_formula::IsResultSeries(result) || !qor_formula::IsNumeric(block)) return result;
  const int count = result->count;
  if (!qor_formula::FitsCount(block, count) || current < -1 || current >= count) return result;
  const int start = std::max(qor_formula::FirstValidIndex(block),
                             qor_formula::CalcStart(static_cast<qor_formula::Environment*>(env)));
  // A current before start leaves an empty range: with start 5 and current 3, from is 5 and to is
  // 4, so nothing is written.
  const int from = current == -1 ? start : std::max(current, start);
  const int to = current == -1 ? count : current + 1;
  for (int i = from; i < to; ++i) {
    if (!qor_formula::IsValidValue(block, i)) {
      result->data[i] = qor_formula::kInvalidValue;
      continue;
    }
    const double x = qor_formula::ValueAt(block, i);
    // A NaN made from a number, such as the root of -4, marks a position outside the domain, while
    // a NaN input passes through. Infinity is not caught, so an overflowing EXP stores it.
    const double y = f(x);
    // Outside the function's domain.
    result->data[i] = std::isnan(y) && !std::isnan(x) ? qor_formula::kInvalidValue : y;
  }
  return result;
}

// Returning x in the last case keeps a NaN a NaN and a zero its own sign.
double Sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : x); }

}  // namespace

// The expression is pasted into the lambda, so it must name its argument x.
#define QOR_FORMULA_UNARY_BODY(name, expression)                                         \
  MemBlock* name(void* env, int current, MemBlock* result, const MemBlock* block) {      \
    return ApplyUnary(env, current, result, block, [](double x) { return expression; }); \
  }

extern "C" {
// LN and LOG below test x <= 0 themselves because the logarithm of 0 is minus infinity, which
// ApplyUnary's NaN test would let through. The negated form sends a NaN on to the logarithm, so it
// stays NaN.
QOR_FORMULA_UNARY_BODY(ASSIGN, x)
QOR_FORMULA_UNARY_BODY(INC, x + 1)
QOR_FORMULA_UNARY_BODY(DEC, x - 1)
QOR_FORMULA_UNARY_BODY(CEILING, std::ceil(x))
QOR_FORMULA_UNARY_BODY(FLOOR, std::floor(x))
QOR_FORMULA_UNARY_BODY(FRACPART, x - std::trunc(x))
QOR_FORMULA_UNARY_BODY(INTPART, std::trunc(x))
QOR_FORMULA_UNARY_BODY(PERCENT, x / 100)
QOR_FORMULA_UNARY_BODY(REVERSE, -x)
QOR_FORMULA_UNARY_BODY(SGN, Sign(x))
QOR_FORMULA_UNARY_BODY(SQRT, std::sqrt(x))
QOR_FORMULA_UNARY_BODY(EXP, std::exp(x))
QOR_FORMULA_UNARY_BODY(ABS, std::fabs(x))
QOR_FORMULA_UNARY_BODY(SIN, std::sin(x))
QOR_FORMULA_UNARY_BODY(COS, std::cos(x))
QOR_FORMULA_UNARY_BODY(ACOS, std::acos(x))
QOR_FORMULA_UNARY_BODY(ASIN, std::asin(x))
QOR_FORMULA_UNARY_BODY(TAN, std::tan(x))
QOR_FORMULA_UNARY_BODY(ATAN, std::atan(x))
QOR_FORMULA_UNARY_BODY(LN, !(x <= 0) ? std::log(x) : qor_formula::kInvalidValue)
QOR_FORMULA_UNARY_BODY(LOG, !(x <= 0) ? std::log10(x) : qor_formula::kInvalidValue)
QOR_FORMULA_UNARY_BODY(NOT, qor_formula::IsTrueTolerant(x) ? 0.0 : 1.0)
}

#undef QOR_FORMULA_UNARY_BODY

namespace qor_formula {

namespace {

void WriteUnary(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,const void *");
}

struct Unary {
  const char* name;
  const char* description;
};

// clang-format off
constexpr Unary kUnary[] = {
    {"ASSIGN", "赋值"}, {"INC", "加一"}, {"DEC", "减一"}, {"CEILING", "向上舍入"},
    {"FLOOR", "向下舍入"}, {"FRACPART", "取小数部分"}, {"INTPART", "取整"},
    {"PERCENT", "百分比"}, {"REVERSE", "求相反数"}, {"SGN", "求符号值"}, {"SQRT", "开平方"},
    {"EXP", "指数"}, {"ABS", "求绝对值"}, {"SIN", "正弦"}, {"COS", "余弦"}, {"ACOS", "反余弦"},
    {"ASIN", "反正弦"}, {"TAN", "正切"}, {"ATAN", "反正切"}, {"LN", "求自然对数"},
    {"LOG", "求10为底的对数"}, {"NOT", "求逻辑非"},
};
// clang-format on

template <size_t i>
bool RegistUnary(FormulaAPIInfo& r) {
  // The row index is a template argument because a table entry needs a plain function pointer,
  // which cannot carry an index at run time.
  return FinishRecord(r, kUnary[i].description,
                      exprfront::kCallEnv | exprfront::kCallCurrent | exprfront::kCallResult,
                      exprfront::kResultBlock, {{"block", exprfront::kParamConstBlock, "数据块"}});
}

// Expands to one entry per row of kUnary; index 10, for example, pairs "SQRT" with
// RegistUnary<10>.
template <size_t... i>
constexpr auto Entries(std::index_sequence<i...>) {
  return std::array<BuiltinEntry, sizeof...(i)>{{{kUnary[i].name, &WriteUnary, &RegistUnary<i>}...}};
}

constexpr auto kUnaryFunctions = Entries(std::make_index_sequence<std::size(kUnary)>());

}  // namespace

const BuiltinEntry* UnaryFunctions(size_t* count) {
  *count = kUnaryFunctions.size();
  return kUnaryFunctions.data();
}

}  // namespace qor_formula
