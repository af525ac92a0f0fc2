/*
 * Computes holding-cost averages, a control measure and a lock factor as running recurrences over
 * the bars, each bar weighted by its turnover. An export first lets RegistrationPass declare the
 * look-back, then fetches the capital and owned copies of the bar fields, and returns result
 * untouched if one is missing. BarAlignment then maps bars to result slots while the loop carries
 * the state forward. The tables at the end register four of the exports with the data fields they
 * depend on.
 */
#include "formula/builtins/cost_functions.h"

#include <climits>
#include <cmath>
#include <iterator>

#include "formula/builtins/bar_alignment_internal.h"
#include "formula/builtins/builtin_values_internal.h"
#include "formula/builtins/field_reads_internal.h"
#include "formula/builtins/security_info_functions.h"
#include "formula/runtime/environment.h"

namespace qor_formula {

namespace {

// 0.01 as single precision holds it.
constexpr double kFixedRate = static_cast<double>(0.01f);

Environment* Env(void* env) { return static_cast<Environment*>(env); }

// The registration pass asks for the whole history; true when it is that pass.
bool RegistrationPass(Environment* env) {
  // The exports call this after the null test of env but before they test current and result, so
  // the look-back is declared even when those are unusable.
  if (!env->IsFirstRun()) return false;
  env->SetDpOffset(INT32_MAX, true);
  return true;
}

// The circulating capital, or false without it.
bool Capital(Environment* env, double& capital) {
  // The slot starts invalid, so its validity after the call tells whether CAPITAL wrote a value.
  // The output parameter is set only on success.
  OwnedBlock slot(NewMemBlock(1, kInvalidValue));
  if (!slot) return false;
  CAPITAL(env, -1, slot.get());
  if (!IsValidValue(slot.get(), 0)) return false;
  capital = slot->data[0];
  return true;
}

// volume 200 with capital 1000 gives 0.2, while volume 1000 gives fixed. A NaN volume also gives
// fixed, because the comparison is false. The result stays below 1 for volumes under the capital,
// so 1 - r in the recurrences stays positive.
double TurnoverRate(double volume, double capital, double fixed) {
  return capital > 1 && volume < capital ? volume / capital : fixed;
}

OwnedBlock Bars(Environment* env, const char* field) {
  return OwnedBlock(ReadBarFieldCopy(env, field, 0));
}

// MAXCYC (decay 1) and CYC (decay (N - 1) / N).
MemBlock* CostAverage(Environment* env, int current, MemBlock* result, bool decays, double n) {
  double capital;
  if (!Capital(env, capital)) return result;
  OwnedBlock close = Bars(env, "close"), open = Bars(env, "open"), volume = Bars(env, "volume");
  if (!close || !open || !volume) return result;
  BarAlignment align;
  if (!align.Init(result, current, CommonCount({close.get(), open.get(), volume.get()}))) return result;
  // Handled apart because the decay (n - 1) / n would divide by zero.
  if (decays && n == 0) {
    for (int j = 0; j < align.End(); ++j) align.Write(result, j, kInvalidValue);
    return result;
  }
  const double f = decays ? (n - 1) / n : 1.0;
  double weight = 0, value = 0;
  // Starts at bar 0 even for a per-bar call, since value depends on every earlier bar.
  for (int j = 0; j < align.End(); ++j) {
    const double r = TurnoverRate(volume->data[j], capital, kFixedRate);
    const double p = (open->data[j] + close->data[j]) * 0.5;
    // A weight of 0 carries no history, so the mean restarts at this bar's own price.
    if (j == 0 || weight == 0) {
      weight = r;
      value = p;
    } else {
      // The new weight goes into next first, because the line for value still needs the old one.
      const double next = weight * (1 - r) * f + r;
      value = (r * p + f * (1 - r) * weight * value) / next;
      weight = next;
    }
    align.Write(result, j, value);
  }
  return result;
}

MemBlock* Untouched(MemBlock* result) { return result; }

}  // namespace

}  // namespace qor_formula

extern "C" {

MemBlock* MAXCYC(void* env, int current, MemBlock* result) {
  qor_formula::Environment* e = qor_formula::Env(env);
  if (!e || qor_formula::RegistrationPass(e) || current < -1 || !result) return result;
  // The last argument is not read when decays is false; the decay factor is then 1.
  return qor_formula::CostAverage(e, current, result, false, 1);
}

MemBlock* CYC(void* env, int current, MemBlock* result, const MemBlock* N) {
  qor_formula::Environment* e = qor_formula::Env(env);
  if (!e || qor_formula::RegistrationPass(e) || current < -1 || !result) return result;
  // N must be a valid scalar; a series leaves result as it was. The test follows RegistrationPass,
  // so the look-back does not depend on N.
  if (!N || N->count != -1 || !qor_formula::IsValidValue(N, 0)) return result;
  return qor_formula::CostAverage(e, current, result, true, qor_formula::GetMemValue(N, 0));
}

MemBlock* CYW(void* env, int current, MemBlock* result) {
  using namespace qor_formula;
  Environment* e = Env(env);
  if (!e || RegistrationPass(e) || current < -1 || !result) return result;
  double capital;
  if (!Capital(e, capital)) return result;
  OwnedBlock close = Bars(e, "close"), volume = Bars(e, "volume"), high = Bars(e, "high"),
             low = Bars(e, "low");
  if (!close || !volume || !high || !low) return result;
  BarAlignment align;
  if (!align.Init(result, current, CommonCount({close.get(), volume.get(), high.get(), low.get()})))
    return result;
  const double k = 20.0 / 21.0;
  // a and b are decaying sums of the turnover below and above the close; d and e_sum are their
  // slow averages, and f is the ratio of those averages, capped at 1.
  double a = 0, b = 0, d = 0, e_sum = 0, f = 0;
  for (int j = 0; j < align.End(); ++j) {
    const double r = TurnoverRate(volume->data[j], capital, kFixedRate);
    const double c = close->data[j], h = high->data[j], l = low->data[j];
    const double range = h - l;
    // Both averages are updated before a and b, so they take in the sums only up to the previous
    // bar. On the first bar d and f are therefore 0 and the output is -100 * b: with r 0.1, low
    // 10, high 12 and close 11.5, b is 0.025 and -2.5 is written.
    d = (57 * d + a) / 58;
    e_sum = (57 * e_sum + b) / 58;
    if (range > 0) {
      a = r * (c - l) / range + k * (1 - r) * a;
      b = r * (h - c) / range + k * (1 - r) * b;
    } else {
      // Without a price range there is nothing to divide by: the whole turnover goes to a, and b
      // only decays.
      a = r + k * (1 - r) * a;
      b = k * (1 - r) * b;
    }
    // While d is 0 the ratio keeps its last value, 0 at the start.
    if (std::fabs(d) > 0) f = e_sum > d ? 1 : e_sum / d;
    align.Write(result, j, 100 * (f * a - b));
  }
  return result;
}

MemBlock* LFS(void* env, int current, MemBlock* result) {
  using namespace qor_formula;
  Environment* e = Env(env);
  if (!e || RegistrationPass(e) || current < -1 || !result) return result;
  double capital;
  if (!Capital(e, capital)) return result;
  OwnedBlock volume = Bars(e, "volume");
  if (!volume) return result;
  BarAlignment align;
  if (!align.Init(result, current, MemBlockSize(volume.get()))) return result;
  double fast = 0, slow = 0, value = 0;
  for (int j = 0; j < align.End(); ++j) {
    // With a fixed rate of 0, a bar whose volume reaches the capital adds nothing and only lets
    // both sums decay.
    const double r = TurnoverRate(volume->data[j], capital, 0);
    fast = r + 0.8 * (1 - r) * fast;
    slow = r + (12.0 / 13.0) * (1 - r) * slow;
    // The first bar with turnover gives 0, as both sums equal r. Two bars with r 0.1 give fast
    // 0.172 and slow about 0.1831, so about 6.05. Until slow leaves 0, value stays 0.
    if (std::fabs(slow) > 0) value = 100 * (1 - fast / slow);
    align.Write(result, j, value);
  }
  return result;
}

MemBlock* COST(void*, int, MemBlock* result, ...) { return result; }
MemBlock* COSTB(void*, int, MemBlock* result, ...) { return qor_formula::Untouched(result); }
MemBlock* WINNER(void*, int, MemBlock* result, ...) { return qor_formula::Untouched(result); }
MemBlock* WINNERB(void*, int, MemBlock* result, ...) { return qor_formula::Untouched(result); }
MemBlock* LWINNER(void*, int, MemBlock* result, ...) { return qor_formula::Untouched(result); }
MemBlock* LWINNERB(void*, int, MemBlock* result, ...) { return qor_formula::Untouched(result); }
MemBlock* PWINNER(void*, int, MemBlock* result, ...) { return qor_formula::Untouched(result); }
MemBlock* PWINNERB(void*, int, MemBlock* result, ...) { return qor_formula::Untouched(result); }
MemBlock* PPART(void*, int, MemBlock* result, ...) { return qor_formula::Untouched(result); }
}

namespace qor_formula {

namespace {

constexpr uint32_t kFlags = exprfront::kCallEnv | exprfront::kCallCurrent | exprfront::kCallResult;

void WriteNone(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *");
}
// The fourth type stands for N, so this text must stay in step with the parameters of CYC.
void WriteOne(const std::string& name, std::string& out) {
  AppendPrototype(out, "void *", name, "void *,int,void *,void *");
}

// The fields CAPITAL reads come first.
bool RegistMaxCyc(FormulaAPIInfo& r) {
  return FinishRecord(r, "最大成本均线", kFlags, exprfront::kResultBlock, {},
                      {{1027, "type"},
                       {1027, "attr"},
                       {1027, "volunit"},
                       {4001, "close"},
                       {4001, "open"},
                       {4001, "volume"}});
}
bool RegistCyw(FormulaAPIInfo& r) {
  return FinishRecord(r, "Cyw主力控盘", kFlags, exprfront::kResultBlock, {},
                      {{1027, "type"},
                       {1027, "attr"},
                       {1027, "volunit"},
                       {4001, "close"},
                       {4001, "volume"},
                       {4001, "high"},
                       {4001, "low"}});
}
bool RegistLfs(FormulaAPIInfo& r) {
  return FinishRecord(r, "LFS锁定因子", kFlags, exprfront::kResultBlock, {},
                      {{1027, "type"}, {1027, "attr"}, {1027, "volunit"}, {4001, "volume"}});
}
// The single parameter makes FinishRecord set both argument counts to 1; the other three records
// get 0. env, current and result are not counted.
bool RegistCyc(FormulaAPIInfo& r) {
  return FinishRecord(r, "成本均线", kFlags, exprfront::kResultBlock,
                      {{"N", exprfront::kParamBlock, "常量，计算周期数"}},
                      {{1027, "type"},
                       {1027, "attr"},
                       {1027, "volunit"},
                       {4001, "close"},
                       {4001, "open"},
                       {4001, "volume"}});
}

// clang-format off
constexpr BuiltinEntry kCostFunctions[] = {
    {"MAXCYC", &WriteNone, &RegistMaxCyc}, {"CYW", &WriteNone, &RegistCyw},
    {"LFS", &WriteNone, &RegistLfs},       {"CYC", &WriteOne, &RegistCyc},
};
// clang-format on

}  // namespace

const BuiltinEntry* CostFunctions(size_t* count) {
  *count = std::size(kCostFunctions);
  return kCostFunctions;
}

}  // namespace qor_formula
