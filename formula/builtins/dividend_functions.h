// The dividend and split built-ins: the current object's events of data group
// 1024 inside the run's window laid onto its bars. DIVIDEND shows the cash
// dividend and SPLIT the split ratio ("give" + "pei" per share) of the
// (cycle + 1)-th latest event on or before each bar's date (cycle 0: the
// latest); DIVIDBARS and SPLITBARS the number of bars from that event's bar
// (the first bar on or after its day) to the bar, 0 on the event's bar.
// Records of 0 are no events. A cycle below 0 at a bar repeats the previous
// slot; bars without such an event are left as they were.
//
// All return result; no events, no bar dates or bad arguments leave it as it
// was. They run alike in both passes. No state, no locks of their own.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

extern "C" {
QOR_FORMULA_API MemBlock* DIVIDEND(void* env, int current, MemBlock* result, const MemBlock* cycle);
QOR_FORMULA_API MemBlock* DIVIDBARS(void* env, int current, MemBlock* result, const MemBlock* cycle);
QOR_FORMULA_API MemBlock* SPLIT(void* env, int current, MemBlock* result, const MemBlock* cycle);
QOR_FORMULA_API MemBlock* SPLITBARS(void* env, int current, MemBlock* result, const MemBlock* cycle);
}

namespace qor_formula {

class Environment;

const BuiltinEntry* DividendFunctions(size_t* count);

// The events of a field of group 1024 ("profit"), or of "give + pei", the sum
// of the two fields, stamped inside the run's window (its calculation start to
// its end): true with two new blocks of equal count (values as doubles,
// stored times as int64) the caller frees; false without events.
bool ReadEvents(Environment* env, const char* name, MemBlock*& values, MemBlock*& times);

}  // namespace qor_formula
