// The inner loops of the series graph over one tile: `lanes` lanes side by
// side, their values interleaved (value j of lane l at [j * lanes + l]). Each
// computes what the steps of series_steps_internal.h compute, in an order the
// compiler can keep in vector registers; each is built for the x86-64-v3
// level (AVX2 and FMA) and for the baseline, the one the processor can run
// being chosen when the library loads, and the transposes, window sums and
// extremes are written out in AVX2 vectors for processors that have them.
// No build fuses a product into a sum the source does not fuse.
#pragma once

#include <cstdint>

#include "formula/builtins/series_graph_internal.h"
#include "formula/builtins/series_steps_internal.h"

namespace qor_formula::series {

// out = op(a, b) over count values.
void OperatorTile(Op op, const double* a, const double* b, double* out, int count);
// out = op(k, x) (k_first) or op(x, k) over count values.
void OperatorScalarTile(Op op, const double* x, double k, bool k_first, double* out, int count);

// The recursion over len values of each lane, y[l] its state; false, y
// unchanged, for a number of lanes it is not built for (the caller takes the
// tile step by step).
bool RecursionTile(const Recursion& r, int lanes, double* y, const double* x, double* out, int len);

// Up to four recursions of one lane each (none holding), recursion i over
// len values of x[i] into out[i] from its state y[i], side by side.
void RecursionsTile(const Recursion* const* r, int count, double* y, const double* const* x,
                    double* const* out, int len);

// The window sums of a tile from a history h of the series (lanes
// interleaved; h[k] is the bar tile start - reach + k of each lane, so the
// window of n bars ending at the tile's bar j is h[j + reach - n + 1 ..
// j + reach]): s1[j] (and s2[j], of the squares, when s2) the sum of that
// window, hi/lo (hi2/lo2) each lane's compensated sums kept across tiles, a
// lane with fresh[l] starting its own. False, the sums then unusable, when a
// value the sums cannot keep exactly is met (IsSummable, stricter for
// squares).
bool WindowSumsTile(const double* h, int lanes, int64_t n, int64_t reach, double* hi, double* lo,
                    double* hi2, double* lo2, const bool* fresh, double* s1, double* s2, int len);

// MA (s1 / n), SUM (s1) or a dispersion from the window sums of count values.
// Where the processor has FMA, the divisions by the constant go through its
// reciprocal with two corrections, which give the quotient's bits.
void FinishSums(Op op, int64_t n, const double* s1, const double* s2, double* out, int count);

// HHV (high) or LLV over windows of n bars from a history h as
// WindowSumsTile's, each value in order replacing the running one unless
// smaller (larger), as stated.
void ExtremeTile(const double* h, int lanes, int64_t n, int64_t reach, bool high, double* out, int len);

// Lane l's len values of an interleaved tile into memory + pos[l], for the
// lanes with write[l]; on whole lines of memory, past the caches (the
// lanes, and one lane that streams, run over series of megabytes, which
// nothing reads again soon). FinishStores orders those writes before what
// follows; the graph calls it when it has run.
void ScatterTile(const double* tile, int lanes, const bool* write, const int64_t* pos, double* memory,
                 int len);
void FinishStores();
// The len values at memory + pos[l] of each lane into an interleaved tile.
void GatherTile(const double* memory, int lanes, const int64_t* pos, double* tile, int len);

}  // namespace qor_formula::series
