// The one-argument built-ins: NAME(env, current, result, block) writes f(x)
// of each computed position of block into result, from the first valid
// position of block and not before the calculation start. Invalid values
// stay invalid, and so does a position outside f's domain (SQRT of a
// negative, LN of 0); a NaN gives NaN. result must be a double series;
// blocks that do not fit leave it untouched. They compute in both passes and
// keep no state.
//   ASSIGN x; INC x + 1; DEC x - 1; CEILING, FLOOR the integers above and
//   below; INTPART x truncated towards zero; FRACPART x - INTPART(x);
//   PERCENT x / 100 (x per cent as a fraction); REVERSE -x; SGN 1, 0 or -1;
//   SQRT; EXP; ABS; SIN, COS, TAN, ASIN, ACOS, ATAN in radians; LN the
//   natural logarithm; LOG the logarithm to base 10; NOT 1 where x lies in
//   [-1e-06, 1e-06], else 0.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

#define QOR_FORMULA_UNARY(name) \
  QOR_FORMULA_API MemBlock* name(void* env, int current, MemBlock* result, const MemBlock* block)

extern "C" {
QOR_FORMULA_UNARY(ASSIGN);
QOR_FORMULA_UNARY(INC);
QOR_FORMULA_UNARY(DEC);
QOR_FORMULA_UNARY(CEILING);
QOR_FORMULA_UNARY(FLOOR);
QOR_FORMULA_UNARY(FRACPART);
QOR_FORMULA_UNARY(INTPART);
QOR_FORMULA_UNARY(PERCENT);
QOR_FORMULA_UNARY(REVERSE);
QOR_FORMULA_UNARY(SGN);
QOR_FORMULA_UNARY(SQRT);
QOR_FORMULA_UNARY(EXP);
QOR_FORMULA_UNARY(ABS);
QOR_FORMULA_UNARY(SIN);
QOR_FORMULA_UNARY(COS);
QOR_FORMULA_UNARY(ACOS);
QOR_FORMULA_UNARY(ASIN);
QOR_FORMULA_UNARY(TAN);
QOR_FORMULA_UNARY(ATAN);
QOR_FORMULA_UNARY(LN);
QOR_FORMULA_UNARY(LOG);
QOR_FORMULA_UNARY(NOT);
}

#undef QOR_FORMULA_UNARY

namespace qor_formula {

const BuiltinEntry* UnaryFunctions(size_t* count);

}  // namespace qor_formula
