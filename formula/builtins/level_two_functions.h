// The order-book built-ins: ALLASKVOL, ALLBIDVOL (total volume of all sell or
// buy orders) and AVGASKPRICE, AVGBIDPRICE (their average price, divided by
// ten once per price digit of the object) from the level-2 minute data, laid
// onto the current object's bars: each bar shows the latest minute record
// strictly earlier than the bar's time; bars at or before the first record,
// and records of exactly -1, stay invalid. ASKPRICE and BIDPRICE copy the ask
// or bid price of one order-book level (ntick, from 0) of the ticks stamped
// inside the run's window into result, position by position.
//
// The four totals return a new block the caller frees; generated code may
// index it, so without data it is a block of the run's slot count holding
// invalid values. ASKPRICE and BIDPRICE return result, untouched without
// data or with a level the ticks do not hold. All run alike in both passes.
// No state, no locks of their own.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

extern "C" {
QOR_FORMULA_API MemBlock* ALLASKVOL(void* env);
QOR_FORMULA_API MemBlock* ALLBIDVOL(void* env);
QOR_FORMULA_API MemBlock* AVGASKPRICE(void* env);
QOR_FORMULA_API MemBlock* AVGBIDPRICE(void* env);
QOR_FORMULA_API MemBlock* ASKPRICE(void* env, int current, MemBlock* result, const MemBlock* ntick);
QOR_FORMULA_API MemBlock* BIDPRICE(void* env, int current, MemBlock* result, const MemBlock* ntick);
}

namespace qor_formula {

class Environment;

const BuiltinEntry* LevelTwoFunctions(size_t* count);

enum class LevelTwoKind { kAskVolume = 0, kBidVolume = 1, kAskPrice = 2, kBidPrice = 3 };

// One slot per bar of the run's window, as the four totals answer; null
// without the records, their times, the bar times or (prices) the digits.
MemBlock* LevelTwoSeries(Environment* env, LevelTwoKind kind);

}  // namespace qor_formula
