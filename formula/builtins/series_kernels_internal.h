// The inner loops of the series graph over one tile: `lanes` lanes side by
// side, their values interleaved (value j of lane l at [j * lanes + l]). Each
// computes what the steps of series_steps_internal.h compute, in an order the
// compiler can keep in vector registers; each is built for the x86-64-v3
// level (AVX2 and FMA) and for the baseline, the one the processor can run
// being chosen when the library loads.
#pragma once

#include <cstdint>

#include "formula/builtins/series_graph_internal.h"
#include "formula/builtins/series_steps_internal.h"

namespace qor_formula::series {

// out = op(a, b) over count values.
void OperatorTile(Op op, const double* a, const double* b, double* out, int count);

// The recursion over len values of each lane, y[l] its state; false when a
// value that is not finite arose, y then unchanged (the caller takes the
// tile step by step).
bool RecursionTile(const Recursion& r, int lanes, double* y, const double* x, double* out, int len);

// MA or SUM (mean or not) over windows of n bars of x, lane l's window
// ending at pos[l] + j: sums in s (hi, lo per lane), kept across tiles; the
// windows of the tile must hold only summable values and end after n - 1
// bars of data. `fresh[l]`: lane l's sums start at this tile.
void WindowSumTile(const double* x, int64_t n, bool mean, int lanes, const int64_t* pos, double* hi,
                   double* lo, const bool* fresh, double* out, int len);

// The dispersion over windows of n bars, as WindowSumTile with the sums of
// squares in hi2, lo2.
void SpreadTile(const double* x, int64_t n, Spread mode, int lanes, const int64_t* pos, double* hi,
                double* lo, double* hi2, double* lo2, const bool* fresh, double* out, int len);

// HHV (high) or LLV over the n bars up to each of lane l's bars pos[l] + j
// (all of them at or after the first valid bar), as stated: each value in
// order replacing the running one unless smaller (larger).
void ExtremeTile(const double* x, int64_t n, bool high, int lanes, const int64_t* pos, double* out,
                 int len);

// Lane l's len values of an interleaved tile into memory + pos[l], for the
// lanes with write[l]. Positions are multiples of 4 (the lanes' tiles start
// on them) and memory 32-byte aligned: the values go straight to memory, not
// through the cache, whose lines they would only evict.
void ScatterTile(const double* tile, int lanes, const bool* write, const int64_t* pos, double* memory,
                 int len);
// The len values at memory + pos[l] of each lane into an interleaved tile.
void GatherTile(const double* memory, int lanes, const int64_t* pos, double* tile, int len);
// Orders the stores of ScatterTile before what follows.
void ScatterDone();

// Whether x[from .. to) holds only summable values.
bool AllSummable(const double* x, int64_t from, int64_t to);

}  // namespace qor_formula::series
