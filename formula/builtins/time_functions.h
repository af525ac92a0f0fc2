// The time and calendar built-ins: the bar field readers TIME, DATE, YEAR,
// MONTH, DAY, HOUR, MINUTE, WEEKDAY, TIME0 and DAYS1970 and the lunar
// readers LDAY, LMONTH, LYEAR over the bar times of data group 4001; the
// element-wise conversions DATETOD1970, D1970TODATE, T0TOTIME and TIMETOT0;
// and BARPOS.
//
// Stored bar times run 28800 s ahead of universal time; the readers break
// the time minus 28800 down in the host's local time zone (reentrantly).
// Readers and BARPOS return a new block the caller frees; generated code
// may index it up to the run's slot count, so they never return null or a
// shorter block (invalid values stand for missing data). The conversions
// write into result and return it.
#pragma once

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

extern "C" {
QOR_FORMULA_API MemBlock* TIME(void* env);
QOR_FORMULA_API MemBlock* DATE(void* env);
QOR_FORMULA_API MemBlock* DATETOD1970(void* env, int current, MemBlock* result, const MemBlock* date);
QOR_FORMULA_API MemBlock* D1970TODATE(void* env, int current, MemBlock* result, const MemBlock* days);
QOR_FORMULA_API MemBlock* T0TOTIME(void* env, int current, MemBlock* result, const MemBlock* seconds);
QOR_FORMULA_API MemBlock* TIMETOT0(void* env, int current, MemBlock* result, const MemBlock* time);
QOR_FORMULA_API MemBlock* DAY(void* env);
QOR_FORMULA_API MemBlock* DAYS1970(void* env);
QOR_FORMULA_API MemBlock* HOUR(void* env);
QOR_FORMULA_API MemBlock* MINUTE(void* env);
QOR_FORMULA_API MemBlock* MONTH(void* env);
QOR_FORMULA_API MemBlock* WEEKDAY(void* env);
QOR_FORMULA_API MemBlock* YEAR(void* env);
QOR_FORMULA_API MemBlock* TIME0(void* env);
QOR_FORMULA_API MemBlock* LDAY(void* env);
QOR_FORMULA_API MemBlock* LMONTH(void* env);
QOR_FORMULA_API MemBlock* LYEAR(void* env);
// A block of invalid values, 10 slots or the run's slot count if larger.
QOR_FORMULA_API MemBlock* BARPOS(void* env, int current);
}

namespace qor_formula {

const BuiltinEntry* TimeFunctions(size_t* count);

}  // namespace qor_formula
