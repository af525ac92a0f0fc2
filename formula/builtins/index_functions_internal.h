// The index series as other built-ins read them, and the alignment of index
// bars with the security's bars, for the regressions and for tests.
#pragma once

#include "exprfront/runtime_records.h"
#include "formula/runtime/data_period.h"

namespace qor_formula {

class Environment;

// Field `field` of the market object's bars (group 5001) lined up with the
// security's bars (group 4001 "time"): a new block (freed with FreeMem) with
// one slot per security bar, or null without data, in the tick period, on the
// market object itself, or when the alignment refuses. With values but no
// index times, the values unaligned. No lock is held on return; any thread.
MemBlock* ReadIndexField(Environment* env, const char* field);

// The values V of the index bars at times I lined up with the security bars
// at times S (seconds since 1970 UTC): a security bar takes the value of the
// first index bar in its time bucket (the UTC calendar month in the monthly
// period, else the time divided by the period's seconds, truncated), bars
// without a partner carry the previous value forward, leading ones stay
// invalid. Null when I and V differ in size, the last time of I or S is
// invalid, or the period has no length.
MemBlock* AlignToObjectBars(const MemBlock* S, const MemBlock* I, DataPeriod period, const MemBlock* V);

}  // namespace qor_formula
