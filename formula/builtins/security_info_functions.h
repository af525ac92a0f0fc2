// The security information built-ins: facts about the security being
// calculated and about the moment of the run, one number per call written
// into the slots that current selects (every slot of result for -1, slot
// current otherwise, nothing at or beyond result's size). The facts are the
// first value of a field read whole (data type 3) from group 1027 (object
// information), 1028 (the quote snapshot) or 1029 (financial data); a field
// without data leaves result as it was. Every call returns result.
//   CAPITAL the circulating capital: 1029 "bshare" or "ashare" for codes
//   beginning "SH" or "SZ" whose 1027 "type" is not 0 (by bit 4, the value 16,
//   of "attr"),
//   else "norestrictshare", times 10000 and divided by 1027 "volunit"; the
//   field is registered with the data group on every call, and a volume unit
//   of 0 writes the invalid value. CATEGORY 1027 "type"; PRECISION
//   "pricedigit"; MINDIFF 1 / 10^"pricedigit"; VOLUNIT "volunit"; TYPE the
//   stock class from "type" and "attr" (1, or 2 with bit 4 of "attr", for
//   type 1; 4 for type 2; 18 for type 4; any other type itself).
//   CURRENTDATE the local date of now as (year - 1900) * 10000 + month * 100
//   + day; CURRENTTIME its time of day as hour * 10000 + minute * 100 +
//   second. DATATYPE the analysed data type of the bar period; a period code
//   the table does not know writes nothing.
//   DYNAINFO(N) the snapshot field of key N (3 to 122) of group 1028,
//   registered in the registration pass and read in calculation passes;
//   FINANCE2(N) the financial field of key N (0 to 50) of group 1029,
//   registered and read in both passes. Their key must be a valid scalar; a
//   key outside the table writes 0. DYNAINFO's text keys (85, 86, 119, 122)
//   give their text to a text result block only; other blocks stay as they
//   were.
// ENTERPOOLPARAM, ENTERPOOLPRICE and ISSUEDATE read nothing and return a new
// block of invalid values of the run's slot count, which the caller frees;
// PRODUCTID reads nothing and returns result untouched.
// No state, no locks of their own; field reads may wait in the data group.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

#define QOR_FORMULA_FACT(name) QOR_FORMULA_API MemBlock* name(void* env, int current, MemBlock* result)

extern "C" {
QOR_FORMULA_FACT(CAPITAL);
QOR_FORMULA_FACT(CATEGORY);
QOR_FORMULA_FACT(CURRENTDATE);
QOR_FORMULA_FACT(CURRENTTIME);
QOR_FORMULA_FACT(DATATYPE);
QOR_FORMULA_FACT(PRECISION);
QOR_FORMULA_FACT(MINDIFF);
QOR_FORMULA_FACT(PRODUCTID);
QOR_FORMULA_FACT(TYPE);
QOR_FORMULA_FACT(VOLUNIT);
QOR_FORMULA_API MemBlock* DYNAINFO(void* env, int current, MemBlock* result, MemBlock* N);
QOR_FORMULA_API MemBlock* FINANCE2(void* env, int current, MemBlock* result, MemBlock* N);
QOR_FORMULA_API MemBlock* ENTERPOOLPARAM(void* env, int current);
QOR_FORMULA_API MemBlock* ENTERPOOLPRICE(void* env, int current, MemBlock* state);
QOR_FORMULA_API MemBlock* ISSUEDATE(void* env, int current);
}

#undef QOR_FORMULA_FACT

namespace qor_formula {

const BuiltinEntry* SecurityInfoFunctions(size_t* count);

}  // namespace qor_formula
