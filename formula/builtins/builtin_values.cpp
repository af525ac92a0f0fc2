/*
 * Clamps the calculation start at 0 and makes invalid-filled blocks sized by the environment, size
 * 0 without one.
 */
#include <algorithm>

#include "formula/builtins/builtin_values_internal.h"
#include "formula/runtime/environment.h"

namespace qor_formula {

int CalcStart(const Environment* env) { return std::max(0, env->GetCalcPos()); }

MemBlock* FreshInvalidBlock(const Environment* env) {
  return NewMemBlock(env ? env->GetCycleSize() : 0, kInvalidValue);
}

}  // namespace qor_formula
