// The market beta core, apart from where its two close series come from, so
// that it can be driven with series of its caller's choosing.
#pragma once

#include "exprfront/runtime_records.h"

namespace qor_formula {

enum BetaMode { kBeta, kBetaUp, kBetaDown };

// The beta of the bar-to-bar changes of close (the security's closes) against
// those of index (the index's closes on the same bars) over the N changes into
// each computed bar: every change (kBeta), the steps where the index change is
// 0 or more (kBetaUp) or 0 or less (kBetaDown). A change is
// s[k + 1] / s[k] - 1 from the first valid bar of s; a window needing a
// change from or to an invalid close leaves its bar invalid. A window whose
// kept index changes do not vary writes 0. Nothing is written when index and
// close differ in size or outnumber result's slots, when current lies at or
// beyond result's size, or when a scalar N is invalid or below 2. Returns
// result.
MemBlock* BetaCore(int current, MemBlock* result, const MemBlock* index, const MemBlock* close,
                   const MemBlock* period, BetaMode mode);

}  // namespace qor_formula
