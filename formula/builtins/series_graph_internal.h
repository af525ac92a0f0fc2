// Whole-series computations of the operators, the recursive averages and the
// moving windows, evaluated together: a graph of nodes (each one built-in
// call over whole series with scalar parameters), run in one pass over the
// bars in tiles that stay in the first-level cache, so that the series in
// between never go to memory. Only kept nodes are written to their blocks.
//
// Each node computes exactly what its built-in's whole-series call computes:
// the same bars, from the same first valid bar and calculation start, left
// invalid or untouched where the call leaves them. Windows read their series
// from memory: a window over another node runs in a later pass over the bars,
// after that node is written to a block of its own.
//
// Long series are cut into lanes run side by side, so that a recursion waits
// for its previous value in one lane while the others compute. A lane starts
// a stretch of bars early and runs its recursions into their values; the
// values it starts its own bars with are checked bit for bit against those
// its neighbour ends with, and a lane whose values differ is run again after
// its neighbour. The results are the graph's one-lane results.
//
// Arithmetic (what each built-in computes at a bar) is in series_steps_internal.h.
// No locks: a graph belongs to the thread that runs the formula. Blocks given
// to a graph must outlive Run; the graph keeps no pointer after it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "exprfront/runtime_records.h"

namespace qor_formula::series {

enum class Op : uint8_t {
  // Operators over two series.
  kAdd,
  kSub,
  kMul,
  kDiv,
  kGt,
  kLt,
  kGe,
  kLe,
  kEq,
  kNe,
  kAnd,
  kOr,
  // Recursive averages: EMA(a, n) and SMA(a, n, m).
  kEma,
  kSma,
  // Moving windows of n bars over a: MA, SUM, HHV, LLV, and the dispersion of
  // STD, STDP, VAR and VARP.
  kMa,
  kSum,
  kHhv,
  kLlv,
  kStd,
  kStdp,
  kVar,
  kVarp,
};

bool IsWindow(Op op);

struct Arg {
  enum Kind : uint8_t { kScalar, kBlock, kNode };
  Kind kind = kScalar;
  double value = 0;                 // kScalar
  const MemBlock* block = nullptr;  // kBlock: a double series of the graph's length
  int node = -1;                    // kNode
  const double* data = nullptr;     // kBlock: its values, where they are not in the block

  static Arg Scalar(double v) { return Arg{kScalar, v, nullptr, -1, nullptr}; }
  static Arg Block(const MemBlock* b, const double* values = nullptr) {
    return Arg{kBlock, 0, b, -1, values ? values : b->data};
  }
  static Arg Node(int n) { return Arg{kNode, 0, nullptr, n, nullptr}; }
};

// What a node computes: one built-in call over its arguments.
struct NodeDesc {
  Op op = Op::kAdd;
  Arg a, b;             // b: the second operand of an operator
  double n = 0, m = 0;  // the window or period, and SMA's weight
};

// A block a graph can read as an argument: a double series of `length`
// slots, or a double scalar (one value for every bar).
bool IsSeriesArgument(const MemBlock* block, int length);

class Graph {
 public:
  // Over positions [0, length); operators and MA, SUM, HHV, LLV start no
  // earlier than calc_start. At most `lanes` lanes (1, 4, 8 or 16).
  Graph(int length, int calc_start, int lanes = 16);
  ~Graph();
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  // The node computing desc (its node arguments already added); an equal
  // node added before is returned instead.
  int Add(const NodeDesc& desc);
  // The node's values go into block (a double series of the length): every
  // slot when `fill` (the block's slots hold nothing yet), else only the
  // slots the node's built-in writes.
  void Keep(int node, MemBlock* block, bool fill);
  // Computes the kept nodes. A graph runs once.
  void Run();

  int length() const;
  int size() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qor_formula::series
