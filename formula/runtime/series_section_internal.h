// The series sections of generated code: runs of whole-series statements
// between SeriesBegin and SeriesEnd (entry_points.h), inside which the calls
// of the built-ins the series graph computes are recorded instead of run, and
// computed together at SeriesEnd in one pass over the bars. The translator
// opens a section only around statements that read no block from Lua and
// call only such built-ins, the bar readers, the memory functions and
// Output; so nothing can look at a recorded block before SeriesEnd.
//
// Inside a section:
// - AllocSeriesMem, with which generated code makes the result blocks of
//   these calls, marks its blocks as made in this pass, and leaves the slots
//   of a long one unwritten: what the graph computes into it writes every
//   slot, a call computed on its own fills it first, and SeriesEnd fills those
//   the section did not use with the invalid value.
// - A call of an operator, EMA, SMA, MA, SUM, HHV, LLV or a dispersion over
//   whole series (current -1) whose result block is such a block, not used
//   before, becomes a node of the section's graph; its block is marked as
//   pending until SeriesEnd. Its arguments are kept alive.
// - SeriesBegin while open marks the end of a statement: the last call
//   recorded before it gave the statement's value, the one block of it that
//   generated code can read later, and the translator says whether anything
//   after the section does. Only those blocks and the outputs are computed
//   into memory; the values in between stay in the graph's tiles.
// - Output is stored at SeriesEnd, in order; at the SeriesFinish that ends the
//   script, without a copy (Environment::TakeOutput).
// - A bar reader's block (ReaderBlock) is filled from the cached field it
//   reads only at SeriesEnd: the graph reads the field itself, which the
//   cache never changes in place (field_data.h). At SeriesFinish, after which
//   nothing reads the block, it is not filled at all.
// - A recorded call that cannot join the graph, or a built-in of the graph
//   given a pending block on its own path, first computes everything recorded
//   (Settle).
// - A built-in the translator lets into sections that is not in the graph
//   (SAR, SARTURN) is computed when called: it settles what its arguments
//   wait for, and takes its result block unwritten (Claim) when it writes
//   every slot, or fills it first.
//
// A pass that stops inside a section (a Lua error) leaves it open: the next
// NextObject or ResetCurrentObject drops it, and with it every reference.
//
// Threads: a section belongs to its environment and the thread that runs its
// formula.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exprfront/runtime_records.h"
#include "formula/builtins/series_graph_internal.h"
#include "formula/runtime/field_data.h"

namespace qor_formula {

class Environment;

class SeriesSection {
 public:
  SeriesSection();
  ~SeriesSection();
  SeriesSection(const SeriesSection&) = delete;
  SeriesSection& operator=(const SeriesSection&) = delete;

  bool open() const { return open_; }
  // keep: the value of the statement before is read after the section.
  void Begin(Environment& env, bool keep);
  // `last`: the section ends the script, so nothing writes its blocks any
  // more and the outputs take them over.
  void End(Environment& env, bool keep, bool last);
  // Drops what the section holds and closes it; the pass counter moves on.
  void NewPass();
  // Computes everything recorded, leaving the section open.
  void Settle(Environment& env);

  // The call op over desc's arguments a and b (blocks; Arg::kBlock) with
  // result block `result`: true when recorded.
  bool Defer(Environment& env, MemBlock* result, const series::NodeDesc& call, const MemBlock* a,
             const MemBlock* b);
  // Output of a block inside the open section.
  void DeferOutput(const MemBlock* block, const std::string& name);
  // The block of a bar reader over count values of data from start, filled
  // at End; null when the section cannot hold one (the caller then copies).
  MemBlock* ReaderBlock(const FieldDataPtr& data, int start, int count);

  // A block pending in an open section.
  static bool IsPending(const MemBlock* block);
  // A block of count invalid values (AllocMem), the slots of a long one left
  // unwritten while the section is open.
  MemBlock* Alloc(int count);
  // Writes the invalid value into a block's slots the section left unwritten.
  static void Fill(MemBlock* block);
  // A block written outside the graph (FillMem): no longer a fresh result.
  static void Written(MemBlock* block);
  // A block this pass's section made with its slots unwritten: true, and
  // the block counts as written from then on, for a caller that writes every
  // slot itself.
  static bool Claim(MemBlock* block);

 private:
  struct Output {
    const MemBlock* block;
    std::string name;
  };
  struct Copy {
    MemBlock* block;  // retained
    FieldDataPtr data;
    int start;
  };
  // Fills the readers' blocks.
  void FillCopies();
  void Keep(MemBlock* block);
  void Run(Environment& env, bool last);

  bool open_ = false;
  uint64_t pass_;
  std::unique_ptr<series::Graph> graph_;
  MemBlock* last_ = nullptr;                // the result of the last call recorded
  std::vector<MemBlock*> results_;          // recorded results, retained
  std::vector<const MemBlock*> arguments_;  // series arguments, retained
  std::vector<MemBlock*> made_;             // blocks AllocMem left unwritten, retained
  std::vector<Output> outputs_;             // retained
  std::vector<Copy> copies_;
  std::vector<bool> kept_;                  // by node
};

}  // namespace qor_formula
