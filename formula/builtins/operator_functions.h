// The element-wise operators and the condition and crossing functions of
// formulas. Each takes the run's environment, `current` (-1 for the whole
// series, else one position) and the caller's result block, which must be a
// double series; arguments are double or int64 blocks, a scalar standing for
// every position. A call whose blocks do not fit (null, another type, a
// series of another count, current outside the result) returns result as it
// came. Positions before the first valid one of every argument, and for the
// operators, MAX, MIN and IF before the calculation start, keep what result
// held. They compute in both passes and keep no state. Any thread, one
// environment per thread.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

extern "C" {

// 1 or 0; no tolerance. A NaN compares false (NEQ: true).
QOR_FORMULA_API MemBlock* GT(void* env, int current, MemBlock* result, const MemBlock* left,
                             const MemBlock* right);
QOR_FORMULA_API MemBlock* LT(void* env, int current, MemBlock* result, const MemBlock* left,
                             const MemBlock* right);
QOR_FORMULA_API MemBlock* GTEQ(void* env, int current, MemBlock* result, const MemBlock* left,
                               const MemBlock* right);
QOR_FORMULA_API MemBlock* LTEQ(void* env, int current, MemBlock* result, const MemBlock* left,
                               const MemBlock* right);
QOR_FORMULA_API MemBlock* EQ(void* env, int current, MemBlock* result, const MemBlock* left,
                             const MemBlock* right);
QOR_FORMULA_API MemBlock* NEQ(void* env, int current, MemBlock* result, const MemBlock* left,
                              const MemBlock* right);
// Both (either) not exactly 0.
QOR_FORMULA_API MemBlock* AND(void* env, int current, MemBlock* result, const MemBlock* left,
                              const MemBlock* right);
QOR_FORMULA_API MemBlock* OR(void* env, int current, MemBlock* result, const MemBlock* left,
                             const MemBlock* right);
QOR_FORMULA_API MemBlock* PLUS(void* env, int current, MemBlock* result, const MemBlock* left,
                               const MemBlock* right);
QOR_FORMULA_API MemBlock* MINUS(void* env, int current, MemBlock* result, const MemBlock* left,
                                const MemBlock* right);
QOR_FORMULA_API MemBlock* MUL(void* env, int current, MemBlock* result, const MemBlock* left,
                              const MemBlock* right);
// 0 where the divisor's magnitude is below 6e-08.
QOR_FORMULA_API MemBlock* DIV(void* env, int current, MemBlock* result, const MemBlock* left,
                              const MemBlock* right);
// The remainder of the operands truncated to 32-bit integers, with the sign
// of left; invalid where the divisor truncates to 0 or for -2147483648 by -1.
QOR_FORMULA_API MemBlock* MOD(void* env, int current, MemBlock* result, const MemBlock* left,
                              const MemBlock* right);
QOR_FORMULA_API MemBlock* POW(void* env, int current, MemBlock* result, const MemBlock* left,
                              const MemBlock* right);

// The greatest (least) of the first pnum blocks, 2 to 16; an invalid value
// wins MAX and is passed over by MIN.
QOR_FORMULA_API MemBlock* MAX(void* env, int current, MemBlock* result, const MemBlock* p1,
                              const MemBlock* p2, const MemBlock* p3, const MemBlock* p4,
                              const MemBlock* p5, const MemBlock* p6, const MemBlock* p7,
                              const MemBlock* p8, const MemBlock* p9, const MemBlock* p10,
                              const MemBlock* p11, const MemBlock* p12, const MemBlock* p13,
                              const MemBlock* p14, const MemBlock* p15, const MemBlock* p16, int pnum);
QOR_FORMULA_API MemBlock* MIN(void* env, int current, MemBlock* result, const MemBlock* p1,
                              const MemBlock* p2, const MemBlock* p3, const MemBlock* p4,
                              const MemBlock* p5, const MemBlock* p6, const MemBlock* p7,
                              const MemBlock* p8, const MemBlock* p9, const MemBlock* p10,
                              const MemBlock* p11, const MemBlock* p12, const MemBlock* p13,
                              const MemBlock* p14, const MemBlock* p15, const MemBlock* p16, int pnum);

// 1 where left equals right, or rises above it from strictly below; 0 at the
// first valid position. A call for one position gives what the whole series
// gives there.
QOR_FORMULA_API MemBlock* CROSS(void* env, int current, MemBlock* result, const MemBlock* left,
                                const MemBlock* right);
// 1 where A lies strictly between B and C, in either order.
QOR_FORMULA_API MemBlock* BETWEEN(void* env, int current, MemBlock* result, const MemBlock* a,
                                  const MemBlock* b, const MemBlock* c);
// 1 where B < A < C.
QOR_FORMULA_API MemBlock* RANGE(void* env, int current, MemBlock* result, const MemBlock* a,
                                const MemBlock* b, const MemBlock* c);
// A where X is true (outside [-1e-06, 1e-06]), else B.
QOR_FORMULA_API MemBlock* IF(void* env, int current, MemBlock* result, const MemBlock* x,
                             const MemBlock* a, const MemBlock* b);
// 1 where A stayed below B over the last N positions; invalid for the first N
// positions from the first valid one. A call for one position gives what the
// whole series gives there.
QOR_FORMULA_API MemBlock* LONGCROSS(void* env, int current, MemBlock* result, const MemBlock* a,
                                    const MemBlock* b, const MemBlock* n);
// One of its texts itself: a where X is true at current (at its last
// position for -1), else b; b whenever X does not fit.
QOR_FORMULA_API const char* IFS(void* env, int current, const MemBlock* x, const char* a, const char* b);
}

namespace qor_formula {

const BuiltinEntry* OperatorFunctions(size_t* count);

}  // namespace qor_formula
