/*
 * Computes trend series from the stored bar fields and lists them for registration. A computing
 * call copies the fields it needs, lets BarAlignment match data bars to result slots, then walks
 * the bars from position 0 and hands each value to align.Write. The walk passes through the
 * earlier bars even when one slot is wanted, because the running values depend on them. PVI and
 * NVI share one worker, LON and SHO another, differing in a flag or a weight table. KVTR stands
 * apart: it works on a block argument and uses neither env nor BarAlignment.
 */
#include "formula/builtins/trend_functions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include "formula/builtins/bar_alignment_internal.h"
#include "formula/builtins/builtin_values_internal.h"
#include "formula/builtins/field_reads_internal.h"
#include "formula/builtins/trend_weights_internal.h"
#include "formula/runtime/environment.h"

namespace qor_formula {

namespace {

Environment* Env(void* env) { return static_cast<Environment*>(env); }

// The registration pass asks for the whole history; true when it is that pass.
bool RegistrationPass(Environment* env) {
  if (!env->IsFirstRun()) return false;
  env->SetDpOffset(INT32_MAX, true);
  return true;
}

// Puts the copied field into an owner at once, so that the early returns in the callers release
// it.
OwnedBlock Bars(Environment* env, const char* field, int32_t data_type = 0) {
  return OwnedBlock(ReadBarFieldCopy(env, field, data_type));
}

// The index starts at 1 and compounds the relative close change of the bars whose volume rose (or
// fell, when rising is false); other bars repeat it. With an index of 1, a close going from 10 to
// 11 on a counted bar gives 1 + 1 * 1 / 10 = 1.1.
MemBlock* VolumeIndex(void* env_arg, int current, MemBlock* result, bool rising) {
  Environment* env = Env(env_arg);
  // The order matters: env is tested before it is used, and the look-back is set before current
  // and result are examined, so a registration call records it whatever those two hold.
  if (!env || RegistrationPass(env) || current < -1 || !result) return result;
  OwnedBlock close = Bars(env, "close", _FieldData::kNoStart),
             volume = Bars(env, "volume", _FieldData::kNoStart);
  if (!close || !volume) return result;
  BarAlignment align;
  if (!align.Init(result, current, CommonCount({close.get(), volume.get()}))) return result;
  const double* c = close->data;
  const double* v = volume->data;
  double index = 1.0;
  align.Write(result, 0, index);
  for (int j = 1; j < align.End(); ++j) {
    if (rising ? v[j] > v[j - 1] : v[j] < v[j - 1]) {
      // Only this bar is marked invalid. The index itself is left alone, so the next counted bar
      // goes on from the last good value.
      if (c[j - 1] == 0) {
        align.Write(result, j, kInvalidValue);
        continue;
      }
      index = index + index * (c[j] - c[j - 1]) / c[j - 1];
    }
    align.Write(result, j, index);
  }
  return result;
}

// First turns each bar into a signed share of its volume, then writes the weighted sum of the last
// count shares. The share is 0 at bar 0, which has no previous close.
MemBlock* WeightedFlowSum(void* env_arg, int current, MemBlock* result, const double* weights,
                          int count) {
  Environment* env = Env(env_arg);
  if (!env || RegistrationPass(env) || current < -1 || !result) return result;
  OwnedBlock close = Bars(env, "close"), volume = Bars(env, "volume"), high = Bars(env, "high"),
             low = Bars(env, "low");
  if (!close || !volume || !high || !low) return result;
  BarAlignment align;
  if (!align.Init(result, current, CommonCount({close.get(), volume.get(), high.get(), low.get()})))
    return result;
  const double *c = close->data, *v = volume->data, *h = high->data, *l = low->data;
  std::vector<double> flow(static_cast<size_t>(align.End()), 0.0);
  align.Write(result, 0, 0.0);
  for (int j = 1; j < align.End(); ++j) {
    const double p = c[j - 1];
    double numerator, divisor;
    if (p < l[j]) {
      // A previous close below the bar's low widens the range to include the gap. With p 9, low
      // 10, high 12 and close 11 this is 3 over 5, or 0.6.
      numerator = 2 * c[j] - l[j] - p;
      divisor = 2 * h[j] - l[j] - p;
    } else if (p > h[j]) {
      numerator = 2 * c[j] - h[j] - p;
      divisor = p + h[j] - 2 * l[j];
    } else {
      numerator = c[j] - p;
      divisor = h[j] - l[j];
    }
    // The divisor is 0 when high, low and previous close coincide; the share then keeps its
    // initial 0 instead of dividing.
    if (divisor != 0) flow[j] = numerator / divisor * v[j] / 2000;
    double sum = 0;
    // The lower bound keeps k off bar 0 and j - k inside the table: with 97 weights and j = 100, k
    // runs from 4 to 100 and the weight index from 96 down to 0. Early bars sum fewer terms.
    for (int k = std::max(1, j - count + 1); k <= j; ++k) sum += weights[j - k] * flow[k];
    align.Write(result, j, sum);
  }
  return result;
}

}  // namespace

}  // namespace qor_formula

extern "C" {

MemBlock* PVI(void* env, int current, MemBlock* result) {
  return qor_formula::VolumeIndex(env, current, result, true);
}
MemBlock* NVI(void* env, int current, MemBlock* result) {
  return qor_formula::VolumeIndex(env, current, result, false);
}

MemBlock* ZLSHORT(void* env_arg, int current, MemBlock* result) {
  using namespace qor_formula;
  Environment* env = Env(env_arg);
  if (!env || RegistrationPass(env) || current < -1 || !IsResultSeries(result)) return result;
  OwnedBlock close = Bars(env, "close"), volume = Bars(env, "volume"), high = Bars(env, "high"),
             low = Bars(env, "low");
  if (!close || !volume || !high || !low) return result;
  const int count = close->count;
  // Stricter than the other indicators, which work on CommonCount: here fields of unequal length
  // leave result untouched.
  if (volume->count != count || high->count != count || low->count != count) return result;
  BarAlignment align;
  if (!align.Init(result, current, count)) return result;
  const double *c = close->data, *v = volume->data, *h = high->data, *l = low->data;
  double z = v[0];
  align.Write(result, 0, z);
  for (int j = 1; j < align.End(); ++j) {
    // The close is a divisor below. The bar is written invalid and adds nothing to z, which
    // carries on at the next bar.
    if (c[j] == 0) {
      align.Write(result, j, kInvalidValue);
      continue;
    }
    // A bar without range would divide by 0, so 100 stands in for its span.
    const double span = h[j] - l[j] == 0 ? 100 : h[j] - l[j];
    // Volume 1000, close 10, previous high 9.5 and low 8.5, and a span of 0.5 add 1000 / 100 * (20
    // - 18) / 10 / 0.5 = 4.
    z = z + v[j] / 100 * (2 * c[j] - h[j - 1] - l[j - 1]) / c[j] / span;
    align.Write(result, j, z);
  }
  return result;
}

MemBlock* QIAN(void* env_arg, int current, MemBlock* result) {
  using namespace qor_formula;
  Environment* env = Env(env_arg);
  if (!env || RegistrationPass(env) || current < -1 || !result) return result;
  OwnedBlock close = Bars(env, "close"), open = Bars(env, "open"), high = Bars(env, "high"),
             low = Bars(env, "low");
  if (!close || !open || !high || !low) return result;
  BarAlignment align;
  if (!align.Init(result, current, CommonCount({close.get(), open.get(), high.get(), low.get()})))
    return result;
  const double *c = close->data, *o = open->data, *h = high->data, *l = low->data;
  double q = 0;
  for (int j = 0; j < align.End(); ++j) {
    const double range = h[j] - l[j];
    // Maps the bar's body to 0 to 1: opening at the low and closing at the high gives 1, the
    // reverse gives 0. A bar without range takes the middle, which also avoids dividing by 0.
    const double v = h[j] == l[j] ? 0.5 : ((c[j] - o[j]) + range) / range * 0.5;
    // Moves q by 1 / 3.5 of its distance to v. As q starts at 0, a first v of 0.75 gives about
    // 0.214, so the early bars lean towards 0.
    q = q + (v - q) / 3.5;
    align.Write(result, j, q);
  }
  return result;
}

MemBlock* LON(void* env, int current, MemBlock* result) {
  return qor_formula::WeightedFlowSum(env, current, result, qor_formula::kLongLineWeights,
                                      qor_formula::kLongLineWeightCount);
}
MemBlock* SHO(void* env, int current, MemBlock* result) {
  return qor_formula::WeightedFlowSum(env, current, result, qor_formula::kShortLineWeights,
                                      qor_formula::kShortLineWeightCount);
}

MemBlock* KVTR(void*, int current, MemBlock* result, const MemBlock* block) {
  using namespace qor_formula;
  if (current < -1 || !result || !block || current >= MemBlockSize(result)) return result;
  const int fv = FirstValidIndex(block);
  const int size = MemBlockSize(block);
  if (fv >= size) return result;
  // A per-bar call starts at current itself, so k - start is 0 there and no earlier value is read.
  const int start = current == -1 ? fv : current;
  const int end = std::min(current == -1 ? MemBlockSize(result) : current + 1, size);
  double largest = 0;
  for (int i = start + 4; i < end; ++i)
    largest = std::max(largest, std::fabs(GetMemValue(block, i) - GetMemValue(block, i - 3)));
  // Both bounds are strict and the choice holds for the whole call: if the largest move is 30 or
  // more, every move is written as it is.
  const bool compressed = largest > 2 && largest < 30;
  for (int k = start; k < end; ++k) {
    double value = 0;
    if (k - start > 3) {
      const double d = GetMemValue(block, k) - GetMemValue(block, k - 3);
      value = d;
      // Moves up to 2 stay linear. The factor takes 2 to 2, so the two parts of the curve join
      // without a jump, and 8 to about 6; copysign restores the direction that fabs removed.
      if (compressed && std::fabs(d) > 2)
        value = std::copysign(std::log10(std::fabs(d)) * 6.643856189774, d);
    }
    SetMemValue(result, k, value);
  }
  return result;
}
}

namespace qor_formula {

namespace {

constexpr uint32_t kFlags = exprfront::kCallEnv | exprfront::kCallCurrent | exprfront::kCallResult;

void WriteNone(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *");
}
void WriteOne(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,void *");
}

// The fields named in each record below are those its function reads through Bars; change the two
// together.
bool Indicator(FormulaAPIInfo& r, const char* description, std::initializer_list<DependencyText> fields) {
  return FinishRecord(r, description, kFlags, exprfront::kResultBlock, {}, fields);
}
bool RegistPvi(FormulaAPIInfo& r) {
  return Indicator(r, "正成交量", {{4001, "close"}, {4001, "volume"}});
}
bool RegistNvi(FormulaAPIInfo& r) {
  return Indicator(r, "负成交量", {{4001, "close"}, {4001, "volume"}});
}
bool RegistZlShort(FormulaAPIInfo& r) {
  return Indicator(r, "短线主力", {{4001, "close"}, {4001, "volume"}, {4001, "high"}, {4001, "low"}});
}
bool RegistQian(FormulaAPIInfo& r) {
  return Indicator(r, "钱龙指标", {{4001, "close"}, {4001, "open"}, {4001, "high"}, {4001, "low"}});
}
bool RegistLon(FormulaAPIInfo& r) {
  return Indicator(r, "钱龙长线指标", {{4001, "close"}, {4001, "volume"}, {4001, "high"}, {4001, "low"}});
}
bool RegistSho(FormulaAPIInfo& r) {
  return Indicator(r, "钱龙短线指标", {{4001, "close"}, {4001, "volume"}, {4001, "high"}, {4001, "low"}});
}
// Names no field dependencies, since KVTR reads only its argument. It shares kFlags, which is why
// its signature keeps an env it does not use.
bool RegistKvtr(FormulaAPIInfo& r) {
  return FinishRecord(r, "锐眼判势", kFlags, exprfront::kResultBlock,
                      {{"block", exprfront::kParamBlock, "输入数据块"}});
}

// clang-format off
constexpr BuiltinEntry kTrendFunctions[] = {
    {"PVI", &WriteNone, &RegistPvi},         {"NVI", &WriteNone, &RegistNvi},
    {"ZLSHORT", &WriteNone, &RegistZlShort}, {"QIAN", &WriteNone, &RegistQian},
    {"LON", &WriteNone, &RegistLon},         {"SHO", &WriteNone, &RegistSho},
    {"KVTR", &WriteOne, &RegistKvtr},
};
// clang-format on

}  // namespace

// The table is static, so the pointer stays valid and must not be freed. count is written
// unconditionally and must not be null.
const BuiltinEntry* TrendFunctions(size_t* count) {
  *count = std::size(kTrendFunctions);
  return kTrendFunctions;
}

}  // namespace qor_formula
