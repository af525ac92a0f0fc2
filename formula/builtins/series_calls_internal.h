// The whole-series calls of the built-ins the series graph computes: one
// call becomes one node, with its blocks as arguments, and is computed at
// once into its result block (only the slots its built-in writes).
//
// A call fits the graph when its result is a double series, its series
// arguments are double series of the result's count or double scalars, and
// its period and weight are scalars; any other call is left to the
// built-in's own path (SeriesCall returns false and writes nothing).
#pragma once

#include <initializer_list>

#include "exprfront/runtime_records.h"
#include "formula/builtins/series_graph_internal.h"

namespace qor_formula {

class Environment;

// The call op(a, b) of an operator, op(a, n) of a window or EMA, or
// SMA(a, n, m), for current -1; the arguments a built-in does not take are
// null.
bool SeriesCall(Environment* env, MemBlock* result, series::Op op, const MemBlock* a, const MemBlock* b,
                const MemBlock* n, const MemBlock* m);

// A built-in computed on its own over whole series while a section may be
// open: computes what its arguments wait for first (SeriesSection::Settle).
// The caller then claims or fills its result block (SeriesSection::Claim,
// Fill).
void SettleArguments(Environment* env, std::initializer_list<const MemBlock*> arguments);

}  // namespace qor_formula
