// The drawing built-ins: each fills the draw record of its draw key (given
// by the translator, counted from 0 in each script) for the environment's
// current object, which the result table then carries to the chart. A call
// that gets past its checks resets the record (kind, texts, points), derives
// width and attrib from the line style the translator stored (not DRAWGBK)
// and appends one point per drawn bar, pos counted from the first bar after
// the look-back. Drawn bars run from the first where the blocks that count
// are valid, not before the look-back or the calculation start, to the end of
// the time axis (only `current` for a call at one bar); a bar is drawn where
// its condition lies outside [-1e-06, 1e-06] (NaN and invalid values too).
// A null or non-numeric block, a missing text, a block neither scalar nor of
// the axis' length, a bar outside the drawn ones, or an object or key without
// a record leave every record as it was. Texts are stored byte for byte.
// Every one returns null. They do not look at the pass; the thread running
// the formula writes the record without a lock.
#pragma once

#include <cstddef>

#include "exprfront/runtime_records.h"
#include "formula/builtins/builtin_frame.h"
#include "qor_formula_export.h"

extern "C" {

// Kind 4: {pos, price, text index | offset << 16}; offset may be null.
QOR_FORMULA_API void* DRAWTEXT(void* env, int current, const MemBlock* condition, const MemBlock* price,
                               const char* text, const MemBlock* offset, int drawkey, int pnum);
// Kind 16: {pos, 0, text index}.
QOR_FORMULA_API void* DRAWMOVETEXT(void* env, int current, const MemBlock* condition, const char* text,
                                   int drawkey);
// Kind 3: {pos, price1, trunc(width) * 100} then {pos, price2, trunc(attribute)}.
QOR_FORMULA_API void* STICKLINE(void* env, int current, const MemBlock* condition, const MemBlock* price1,
                                const MemBlock* price2, const MemBlock* width, const MemBlock* attribute,
                                int drawkey);
// Kind 2: a start point {pos, price1, trunc(expand)} where condition1 holds,
// then its end point {pos, price2, the start's data} at the next bar where
// condition2 holds; a last start may stay open.
QOR_FORMULA_API void* DRAWLINE(void* env, int current, const MemBlock* condition1, const MemBlock* price1,
                               const MemBlock* condition2, const MemBlock* price2, const MemBlock* expand,
                               int drawkey);
// Kinds 13 and 14: the two corners at the last bar, whatever current is,
// as integers with the colour as data.
QOR_FORMULA_API void* DRAWRECTABS(void* env, int current, const MemBlock* left, const MemBlock* top,
                                  const MemBlock* right, const MemBlock* bottom, const MemBlock* color,
                                  int drawkey);
QOR_FORMULA_API void* DRAWRECTREL(void* env, int current, const MemBlock* left, const MemBlock* top,
                                  const MemBlock* right, const MemBlock* bottom, const MemBlock* color,
                                  int drawkey);
// Kind 7: {pos, 0, 0}; a colour text is stored as the record's text and sets
// its colour to -1. color may be null.
QOR_FORMULA_API void* DRAWGBK(void* env, int current, const MemBlock* condition, const char* color,
                              int drawkey, int pnum);
}

namespace qor_formula {

const BuiltinEntry* DrawingFunctions(size_t* count);

}  // namespace qor_formula
