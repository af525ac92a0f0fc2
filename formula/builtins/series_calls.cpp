/*
 * Turns one built-in call over whole series into a single graph node, either deferred to the
 * environment's open section or run at once into the result block. Fits decides whether the graph
 * can take the call; SeriesCall then tries to defer it, and otherwise settles pending blocks
 * before computing.
 */
#include "formula/builtins/series_calls_internal.h"

#include "formula/builtins/builtin_values_internal.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/series_section_internal.h"

namespace qor_formula {

namespace {

bool ScalarDouble(const MemBlock* block) {
  return block && block->type == kBlockDouble && block->count == -1;
}

bool Fits(const MemBlock* result, series::Op op, const MemBlock* a, const MemBlock* b, const MemBlock* n,
          const MemBlock* m) {
  if (!IsResultSeries(result)) return false;
  const int length = result->count;
  if (!series::IsSeriesArgument(a, length)) return false;
  // What each kind of built-in takes beside its series.
  const bool two = op <= series::Op::kOr;
  const bool weighted = op == series::Op::kSma;
  // An operator must have b and the other kinds must not, so a surplus argument refuses the call
  // as a missing one does.
  if (two != (b != nullptr) || (two && !series::IsSeriesArgument(b, length))) return false;
  if (!two && !ScalarDouble(n)) return false;
  if (weighted != (m != nullptr) || (weighted && !ScalarDouble(m))) return false;
  // Windows read a series: a scalar's window is the built-in's own case.
  return !(series::IsWindow(op) && a->count == -1);
}

}  // namespace

bool SeriesCall(Environment* env, MemBlock* result, series::Op op, const MemBlock* a, const MemBlock* b,
                const MemBlock* n, const MemBlock* m) {
  if (!env) return false;
  const bool fits = Fits(result, op, a, b, n, m);
  series::NodeDesc desc;
  desc.op = op;
  if (fits) {
    if (n) desc.n = n->data[0];
    if (m) desc.m = m->data[0];
  }
  SeriesSection& section = env->GetSeriesSection();
  if (section.open()) {
    if (fits && section.Defer(*env, result, desc, a, b)) return true;
    // Computed now: what it reads must be there, and the slots it does not
    // write must read as invalid.
    for (const MemBlock* block : {a, b, n, m})
      if (SeriesSection::IsPending(block)) section.Settle(*env);
    // This runs even for a call that does not fit, so the built-in's own path then starts from a
    // filled block.
    if (result && IsResultSeries(result)) SeriesSection::Fill(result);
  }
  if (!fits) return false;
  series::Graph graph(result->count, CalcStart(env));
  desc.a = series::Arg::Block(a);
  if (b) desc.b = series::Arg::Block(b);
  graph.Keep(graph.Add(desc), result, false);
  graph.Run();
  return true;
}

void SettleArguments(Environment* env, std::initializer_list<const MemBlock*> arguments) {
  if (!env) return;
  SeriesSection& section = env->GetSeriesSection();
  if (!section.open()) return;
  for (const MemBlock* block : arguments) {
    if (SeriesSection::IsPending(block)) {
      // One Settle serves the whole list, so the search ends at the first pending block.
      section.Settle(*env);
      return;
    }
  }
}

}  // namespace qor_formula
