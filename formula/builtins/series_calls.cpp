#include "formula/builtins/series_calls_internal.h"

#include "formula/builtins/builtin_values_internal.h"
#include "formula/runtime/environment.h"

namespace qor_formula {

namespace {

bool ScalarDouble(const MemBlock* block) {
  return block && block->type == kBlockDouble && block->count == -1;
}

}  // namespace

bool SeriesCall(Environment* env, MemBlock* result, series::Op op, const MemBlock* a, const MemBlock* b,
                const MemBlock* n, const MemBlock* m) {
  if (!env || !IsResultSeries(result)) return false;
  const int length = result->count;
  if (!series::IsSeriesArgument(a, length)) return false;
  // What each kind of built-in takes beside its series.
  const bool two = op <= series::Op::kOr;
  const bool weighted = op == series::Op::kSma;
  if (two != (b != nullptr) || (two && !series::IsSeriesArgument(b, length))) return false;
  if (!two && !ScalarDouble(n)) return false;
  if (weighted != (m != nullptr) || (weighted && !ScalarDouble(m))) return false;
  // Windows read a series: a scalar's window is the built-in's own case.
  if (series::IsWindow(op) && a->count == -1) return false;
  series::Graph graph(length, CalcStart(env));
  series::Spec spec;
  spec.op = op;
  spec.a = series::Arg::Block(a);
  if (b) spec.b = series::Arg::Block(b);
  if (n) spec.n = n->data[0];
  if (m) spec.m = m->data[0];
  graph.Keep(graph.Add(spec), result, false);
  graph.Run();
  return true;
}

}  // namespace qor_formula
