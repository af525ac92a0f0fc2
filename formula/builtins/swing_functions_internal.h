// The common routines behind SAR .. TROUGHBARS (swing_functions.h), on the
// current object's bars of data group 4001. Each returns result, written as
// the exports say; no state, no locks.
#pragma once

#include <initializer_list>

#include "exprfront/runtime_records.h"

namespace qor_formula {

class Environment;

enum class SarMode { kValues, kTurns };
enum class ZigMode { kPrices, kUnits };
enum class TurnKind { kPeakValue, kPeakBars, kTroughValue, kTroughBars };

// False when a block is null; otherwise first is the largest first valid
// position and count the smallest size of the blocks.
bool SeriesSpan(std::initializer_list<const MemBlock*> blocks, int& first, int& count);

MemBlock* StopAndReverse(Environment* env, int current, MemBlock* result, const MemBlock* N,
                         const MemBlock* S, const MemBlock* M, SarMode mode);
MemBlock* ZigZagLegs(Environment* env, int current, MemBlock* result, const MemBlock* K,
                     const MemBlock* N, const MemBlock* ABS, ZigMode mode);
// k 0..3 selects open, high, low, close; m >= 1 the m-th latest point.
MemBlock* TurningPoints(Environment* env, int current, MemBlock* result, float k, float n, float m,
                        bool abs, TurnKind kind);

}  // namespace qor_formula
