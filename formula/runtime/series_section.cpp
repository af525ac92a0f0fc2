/*
 * Records whole-series calls as nodes of one graph and computes them together. Begin opens the
 * section, Alloc and ReaderBlock hand out blocks whose slots are still empty, Defer and
 * DeferOutput record work on them, and End or Settle runs the graph and stores the outputs. The
 * marks in each block's head say what state its slots are in and which section will fill them.
 * Each block in the section's lists carries a reference of its own, given back when the list is
 * emptied.
 */
#include "formula/runtime/series_section_internal.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "formula/builtins/builtin_values_internal.h"
#include "formula/runtime/block_pool_internal.h"
#include "formula/runtime/environment.h"

namespace qor_formula {

namespace {

// Marks in a block's head.
constexpr uint32_t kMadeInSection = 1;  // by AllocMem, in the pass head.pass
constexpr uint32_t kUnwritten = 2;      // its slots hold nothing yet
constexpr uint32_t kUsed = 4;           // a result already
constexpr uint32_t kPending = 8;        // head.section computes it as head.node
constexpr uint32_t kCopy = 16;          // a reader's block head.section fills

// Blocks this short are filled at once: leaving them is not worth the list.
constexpr int kUnwrittenFrom = 64;

// Shared by all sections, so a pass number is unique in the process and a block made in another
// section or an earlier pass never matches pass_.
std::atomic<uint64_t> g_passes{0};

}  // namespace

SeriesSection::SeriesSection() : pass_(++g_passes) {}

SeriesSection::~SeriesSection() { NewPass(); }

bool SeriesSection::IsPending(const MemBlock* block) {
  return block && (HeadOf(block)->flags & (kPending | kCopy));
}

// A range beyond the field is refused: start 100 with count 200 needs 300 values, so a field of
// 250 gives null. The copy entry holds the field's shared pointer, which keeps the values alive
// until they are copied or read by the graph.
MemBlock* SeriesSection::ReaderBlock(const FieldDataPtr& data, int start, int count) {
  if (!open_ || !data || !data->values || data->values->type != kBlockDouble ||
      data->values->count == -1 || count < kUnwrittenFrom || start < 0 ||
      start + count > data->values->count)
    return nullptr;
  MemBlock* block = TakeBlock(count);
  if (!block) return nullptr;
  block->type = kBlockDouble;
  block->count = count;
  BlockHead* head = HeadOf(block);
  head->flags = kCopy;
  head->section = this;
  RetainBlock(block);
  copies_.push_back({block, data, start});
  return block;
}

void SeriesSection::FillCopies() {
  for (Copy& copy : copies_) {
    BlockHead* head = HeadOf(copy.block);
    if (head->flags & kCopy) {
      std::memcpy(copy.block->data, copy.data->values->data + copy.start,
                  sizeof(double) * static_cast<size_t>(copy.block->count));
      head->flags &= ~kCopy;
      head->section = nullptr;
    }
    DeleteMemBlock(copy.block);
  }
  copies_.clear();
}

void SeriesSection::Written(MemBlock* block) {
  if (!block) return;
  BlockHead* head = HeadOf(block);
  head->flags = (head->flags | kUsed) & ~kUnwritten;
}

MemBlock* SeriesSection::Alloc(int count) {
  if (!open_ || count < kUnwrittenFrom) {
    MemBlock* block = NewMemBlock(count, kInvalidValue);
    if (block && open_) {
      // Short blocks are marked too, so that Defer accepts them as results although their slots
      // are already filled.
      HeadOf(block)->flags = kMadeInSection;
      HeadOf(block)->pass = pass_;
    }
    return block;
  }
  MemBlock* block = TakeBlock(count);
  if (!block) return nullptr;
  block->type = kBlockDouble;
  block->count = count;
  HeadOf(block)->flags = kMadeInSection | kUnwritten;
  HeadOf(block)->pass = pass_;
  RetainBlock(block);
  made_.push_back(block);
  return block;
}

bool SeriesSection::Claim(MemBlock* block) {
  if (!block) return false;
  BlockHead* head = HeadOf(block);
  // The comparison demands kUnwritten and the absence of both other marks, so a block waiting for
  // the graph or for a field copy cannot be claimed.
  if ((head->flags & (kUnwritten | kPending | kCopy)) != kUnwritten) return false;
  head->flags = (head->flags | kUsed) & ~kUnwritten;
  return true;
}

void SeriesSection::Fill(MemBlock* block) {
  if (!block) return;
  BlockHead* head = HeadOf(block);
  if (!(head->flags & kUnwritten)) return;
  std::fill(block->data, block->data + block->count, kInvalidValue);
  // kUsed is not set: a block that was only filled still counts as fresh for Defer.
  head->flags &= ~kUnwritten;
}

void SeriesSection::Begin(Environment& env, bool keep) {
  // On a first run the section stays closed, so Alloc fills its blocks at once and Defer refuses
  // each call.
  if (env.IsFirstRun()) return;
  if (open_) {
    // The statement before ended.
    if (last_ && keep) Keep(last_);
    // Cleared even when nothing is kept; otherwise a statement that records no call would pass off
    // the value of an earlier one as its own.
    last_ = nullptr;
    return;
  }
  open_ = true;
}

void SeriesSection::Keep(MemBlock* block) {
  BlockHead* head = HeadOf(block);
  if (!(head->flags & kPending) || head->section != this) return;
  // Asks the graph for each node once, even if its block is both a statement's value and an
  // output.
  if (kept_[static_cast<size_t>(head->node)]) return;
  kept_[static_cast<size_t>(head->node)] = true;
  graph_->Keep(head->node, block, true);
}

void SeriesSection::Run(Environment& env, bool last) {
  if (graph_) {
    graph_->Run();
    for (MemBlock* block : results_) {
      BlockHead* head = HeadOf(block);
      // Results that were not kept lose their marks as well, although they were not asked for in
      // memory. Whoever needs a result's slots must call Keep before the graph runs.
      head->flags &= ~(kPending | kUnwritten);
      head->section = nullptr;
      head->node = -1;
    }
  }
  // Outputs may name results of the graph, so they are stored after it has run and before the
  // references are given back.
  for (const Output& output : outputs_) {
    if (last) {
      env.TakeOutput(output.name, const_cast<MemBlock*>(output.block));
    } else {
      env.SetOutput(output.name, output.block);
    }
    DeleteMemBlock(const_cast<MemBlock*>(output.block));
  }
  outputs_.clear();
  for (MemBlock* block : results_) DeleteMemBlock(block);
  for (const MemBlock* block : arguments_) DeleteMemBlock(const_cast<MemBlock*>(block));
  results_.clear();
  arguments_.clear();
  kept_.clear();
  graph_.reset();
  last_ = nullptr;
}

void SeriesSection::Settle(Environment& env) {
  // Every recorded value may be read now.
  if (graph_) {
    // The caller may read any recorded block next, so all are kept, not just statement values.
    // Outputs are stored with last false because the script goes on.
    for (MemBlock* block : results_) Keep(block);
    Run(env, false);
  }
  FillCopies();
}

void SeriesSection::End(Environment& env, bool keep, bool last) {
  if (!open_) return;
  if (last_ && keep) Keep(last_);
  for (const Output& output : outputs_)
    if (output.block) Keep(const_cast<MemBlock*>(output.block));
  // Nothing reads a reader's block after the script; an output keeps its.
  bool output_copies = false;
  // A single output that is a reader's block is enough to have all copies filled, since its slots
  // would otherwise be stored empty.
  for (const Output& output : outputs_)
    output_copies = output_copies || (output.block && (HeadOf(output.block)->flags & kCopy));
  // Must come before the copies are let go: the graph reads cached fields through plain pointers,
  // and the entries of copies_ keep those fields alive.
  if (graph_) graph_->Run();
  if (!last || output_copies) {
    FillCopies();
  } else {
    for (Copy& copy : copies_) {
      HeadOf(copy.block)->flags &= ~kCopy;
      HeadOf(copy.block)->section = nullptr;
      DeleteMemBlock(copy.block);
    }
    copies_.clear();
  }
  Run(env, last);
  // What the section made and did not use reads as invalid, as AllocMem gives.
  for (MemBlock* block : made_) {
    BlockHead* head = HeadOf(block);
    if (!(head->flags & kUsed)) Fill(block);
    DeleteMemBlock(block);
  }
  made_.clear();
  open_ = false;
}

// Abandons the recorded work: nothing is computed and waiting outputs are not stored. The marks
// are cleared so that blocks still referenced elsewhere do not point to this section, and the new
// number stops Defer from taking the old pass's blocks as results.
void SeriesSection::NewPass() {
  if (graph_) {
    for (MemBlock* block : results_) {
      BlockHead* head = HeadOf(block);
      head->flags &= ~kPending;
      head->section = nullptr;
    }
  }
  for (const Output& output : outputs_) DeleteMemBlock(const_cast<MemBlock*>(output.block));
  for (MemBlock* block : results_) DeleteMemBlock(block);
  for (const MemBlock* block : arguments_) DeleteMemBlock(const_cast<MemBlock*>(block));
  for (MemBlock* block : made_) DeleteMemBlock(block);
  for (Copy& copy : copies_) {
    HeadOf(copy.block)->flags &= ~kCopy;
    HeadOf(copy.block)->section = nullptr;
    DeleteMemBlock(copy.block);
  }
  copies_.clear();
  outputs_.clear();
  results_.clear();
  arguments_.clear();
  made_.clear();
  kept_.clear();
  graph_.reset();
  last_ = nullptr;
  open_ = false;
  pass_ = ++g_passes;
}

bool SeriesSection::Defer(Environment& env, MemBlock* result, const series::NodeDesc& call,
                          const MemBlock* a, const MemBlock* b) {
  if (!open_ || !result) return false;
  BlockHead* head = HeadOf(result);
  // Only a block this pass's section made and no call has written.
  if (!(head->flags & kMadeInSection) || head->pass != pass_ || (head->flags & (kUsed | kPending)))
    return false;
  // One graph has one length: with 500 bars recorded, a result of 300 is refused and the caller
  // has to compute it another way.
  if (graph_ && graph_->length() != result->count) return false;
  if (!graph_) graph_ = std::make_unique<series::Graph>(result->count, CalcStart(&env));
  series::NodeDesc desc = call;
  auto argument = [&](const MemBlock* block) {
    // A single value is taken by value, so its block need not be kept alive.
    if (block->count == -1) return series::Arg::Scalar(block->data[0]);
    const BlockHead* from = HeadOf(block);
    // The result of an earlier call is linked as a node, so a chain of calls needs no values in
    // memory between its steps.
    if ((from->flags & kPending) && from->section == this) return series::Arg::Node(from->node);
    RetainBlock(block);
    arguments_.push_back(block);
    // A reader's block is still empty, so the graph gets the address inside the field where its
    // values begin.
    if ((from->flags & kCopy) && from->section == this) {
      for (const Copy& copy : copies_)
        if (copy.block == block) return series::Arg::Block(block, copy.data->values->data + copy.start);
    }
    return series::Arg::Block(block);
  };
  desc.a = argument(a);
  if (b) desc.b = argument(b);
  const int node = graph_->Add(desc);
  if (static_cast<size_t>(node) >= kept_.size()) kept_.resize(static_cast<size_t>(node) + 1, false);
  head->flags |= kUsed | kPending;
  head->section = this;
  head->node = node;
  RetainBlock(result);
  results_.push_back(result);
  // Overwritten by each recorded call, so at the end of a statement it names the outermost result,
  // which Begin or End may keep.
  last_ = result;
  return true;
}

// The reference keeps the block alive until Run stores it, even if the script drops it before
// then; a null block is recorded as it is.
void SeriesSection::DeferOutput(const MemBlock* block, const std::string& name) {
  if (block) RetainBlock(block);
  outputs_.push_back({block, name});
}

}  // namespace qor_formula
