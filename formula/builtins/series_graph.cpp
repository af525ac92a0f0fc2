#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "formula/builtins/series_graph_internal.h"
#include "formula/builtins/series_kernels_internal.h"
#include "formula/builtins/series_steps_internal.h"
#include "formula/runtime/block_pool_internal.h"
#include "formula/runtime/mem_block.h"

namespace qor_formula::series {

namespace {

constexpr int kTile = 256;
// Bars of a tile of `lanes` lanes: about 1,024 values per node, so that a
// pass's tiles stay near the first-level cache.
constexpr int TileBars(int lanes) { return lanes == 1 ? kTile : 1024 / lanes; }
constexpr int kMaxLanes = 16;
// Lanes pay off from this many bars per lane.
constexpr int64_t kLaneBars = 16384;
// One lane writes its values past the caches from this many bars (a
// megabyte a series).
constexpr int64_t kStreamFrom = 131072;
// Lane tiles computed at a time by the nodes run ahead of the lanes.
constexpr int64_t kAheadTiles = 16;

bool IsOperator(Op op) { return op <= Op::kOr; }
bool IsRecursive(Op op) { return op == Op::kEma || op == Op::kSma; }
bool IsSpread(Op op) { return op >= Op::kStd; }

Spread SpreadMode(Op op) {
  switch (op) {
    case Op::kStd: return Spread::kStd;
    case Op::kStdp: return Spread::kStdp;
    case Op::kVar: return Spread::kVar;
    default: return Spread::kVarp;
  }
}

// The N of MA, SUM, HHV, LLV and EMA: truncated towards zero; NaN and values
// outside the int range give the smallest int.
int32_t TruncPeriod(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The N of the dispersions: truncated towards zero, saturating.
int32_t PeriodOf(double v) {
  if (v >= 2147483647.0) return INT32_MAX;
  if (!(v > -2147483649.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The first valid position of a series (its length when none is).
int64_t FirstValid(const double* x, int64_t length) {
  for (int64_t i = 0; i < length; ++i)
    if (x[i] != kInv) return i;
  return length;
}

// The values of one lane of a window over series x: the sliding state of the
// window [lo, hi] last taken.
struct WindowLane {
  int64_t lo = 0, hi = -1;
  WindowSum s1, s2;

  // Moves the sums to the window [lo2, hi2] (a window of the same lane, later
  // or equal); from scratch when the old one lies before it.
  void Move(const double* x, int64_t lo2, int64_t hi2, bool squares) {
    if (hi < lo || lo2 > hi) {
      *this = WindowLane();
      lo = lo2;
      hi = lo2 - 1;
    }
    for (int64_t j = hi + 1; j <= hi2; ++j) {
      s1.Add(x[j]);
      if (squares) s2.Add(IsSummable(x[j]) ? x[j] * x[j] : x[j]);
    }
    for (int64_t j = lo; j < lo2; ++j) {
      s1.Remove(x[j]);
      if (squares) s2.Remove(IsSummable(x[j]) ? x[j] * x[j] : x[j]);
    }
    lo = lo2;
    hi = hi2;
  }
};

}  // namespace

bool IsWindow(Op op) { return op >= Op::kMa; }

bool IsSeriesArgument(const MemBlock* block, int length) {
  return block && block->type == 0 && (block->count == -1 || block->count == length);
}

struct Graph::Impl {
  struct Node {
    NodeDesc desc;
    int level = 0;
    MemBlock* kept = nullptr;
    bool fill = false;
    bool memory_needed = false;  // a window of a later pass reads it
    MemBlock* own = nullptr;     // its values when memory is needed and it is not kept
    bool ahead = false;          // computed before the rest of its pass, into memory
    double* memory = nullptr;    // where its values are written, or null
    // Run in stretches ahead of the lanes and read by them alone: its values
    // only for the stretches in hand, each lane's in its own part of `ring`.
    bool ring = false;
    std::vector<double> ring_values;
    bool none = false;           // computes nothing at any bar

    // Constants of the pass.
    Recursion recursion;
    int32_t period = 0;
    int64_t first = 0;  // windows: the first valid position of the series
    int64_t start = 0;  // windows: the first position written

    // State.
    bool started = false;
    bool seen_a = false, seen_b = false;
    bool seeded[kMaxLanes] = {};
    double y[kMaxLanes] = {};
    double value[kMaxLanes] = {};  // MA and SUM: the value last written
    WindowLane window[kMaxLanes];
    double snapshot[kMaxLanes] = {};
    // Windows in fast mode: the series' history and the sums they share;
    // fast[l]: lane l's last tile was fast (its own window state is stale).
    int history = -1;
    int sums = -1;
    bool fast[kMaxLanes] = {};

    // The current tile's values: lanes interleaved, or the memory itself.
    double* tile = nullptr;
    std::vector<double> buffer;
  };

  int length;
  int calc;
  int most_lanes = 16;
  std::vector<Node> nodes;
  bool ran = false;

  ~Impl() {
    for (Node& node : nodes) DeleteMemBlock(node.own);
  }

  // Memory of the graph's length for a node that is not kept, from the
  // thread's pool of blocks (a pass takes the sizes the pass before gave
  // back). Null when memory runs out.
  double* OwnMemory(Node& node) {
    if (!node.own) {
      node.own = TakeBlock(length);
      if (!node.own) return nullptr;
      node.own->type = kBlockDouble;
      node.own->count = length;
    }
    return node.own->data;
  }

  // The windows of a pass over one series: its bars before and in the
  // current tile (lanes interleaved, reaching back over the longest window).
  struct History {
    const double* x = nullptr;
    int64_t first = 0;
    int64_t reach = 0;
    bool fast = false;  // every lane of the tile is past the start
    const double* tile = nullptr;
    std::vector<double> buffer;
  };
  // The sums of one period over one series, shared by its MA, SUM and
  // dispersions; valid[l]: lane l's sums continue from the last tile.
  struct Sums {
    int history = 0;
    int64_t n = 0;
    bool squares = false;
    double hi[kMaxLanes] = {}, lo[kMaxLanes] = {}, hi2[kMaxLanes] = {}, lo2[kMaxLanes] = {};
    bool valid[kMaxLanes] = {};
    int64_t tile = -1;  // the tile they were computed for
    bool ok = false;
    std::vector<double> s1, s2;
  };
  std::vector<History> histories;
  std::vector<Sums> sums;
  int64_t tile_id = 0;

  // Inputs of the pass being run.
  struct Source {
    const double* memory = nullptr;  // a series in memory, or a ring (RingIndex)
    bool ring = false;
    double scalar = 0;
    int node = -1;  // a node of this pass
    bool is_scalar = false;
  };

  Source SourceOf(const Arg& arg, int pass) const {
    Source s;
    if (arg.kind == Arg::kScalar) {
      s.is_scalar = true;
      s.scalar = arg.value;
    } else if (arg.kind == Arg::kBlock) {
      if (arg.block->count == -1) {
        s.is_scalar = true;
        s.scalar = arg.data[0];
      } else {
        s.memory = arg.data;
      }
    } else if (nodes[arg.node].ahead && nodes[arg.node].ring && !running_ahead) {
      s.memory = nodes[arg.node].ring_values.data();
      s.ring = true;
    } else if (nodes[arg.node].level < pass || (nodes[arg.node].ahead && !running_ahead)) {
      s.memory = nodes[arg.node].memory;
    } else {
      s.node = arg.node;
    }
    return s;
  }

  void Prepare(Node& node, int pass) {
    const NodeDesc& desc = node.desc;
    node.started = false;
    node.seen_a = node.seen_b = false;
    node.none = false;
    if (IsOperator(desc.op)) {
      const Source a = SourceOf(desc.a, pass), b = SourceOf(desc.b, pass);
      node.seen_a = a.is_scalar;
      node.seen_b = b.is_scalar;
      return;
    }
    if (IsRecursive(desc.op)) {
      const Source a = SourceOf(desc.a, pass);
      if (desc.op == Op::kEma) {
        node.recursion = Recursion::Ema(TruncPeriod(desc.n));
      } else {
        node.recursion = Recursion::Sma(desc.n, desc.m);
      }
      // A scalar series of the invalid value, or an invalid period, leaves
      // the result as it was.
      if ((a.is_scalar && a.scalar == kInv) || desc.n == kInv) node.none = true;
      return;
    }
    // Windows: over a series in memory.
    const Source a = SourceOf(desc.a, pass);
    node.period = IsSpread(desc.op) ? PeriodOf(desc.n) : TruncPeriod(desc.n);
    if (a.is_scalar || !a.memory || desc.n == kInv) {
      node.none = true;
      return;
    }
    node.first = FirstValid(a.memory, length);
    if (IsSpread(desc.op)) {
      if (!(desc.n >= 2.0) || node.first >= length ||
          int64_t{node.period} > static_cast<int64_t>(length) - node.first) {
        node.none = true;
        return;
      }
      node.start = node.first + node.period - 1;
    } else {
      if (node.first >= length) {
        node.none = true;
        return;
      }
      node.start = std::max<int64_t>(node.first, calc);
    }
    for (WindowLane& lane : node.window) lane = WindowLane();
    std::fill(node.value, node.value + kMaxLanes, kInv);
  }

  // The window bars [lo, i] of a node at position i, or false when the
  // node's built-in takes no window there.
  static bool WindowAt(const Node& node, int64_t i, int64_t& lo) {
    const int32_t n = node.period;
    if (node.desc.op == Op::kHhv || node.desc.op == Op::kLlv) {
      if (n < 0) return false;
      lo = n == 0 ? node.first : std::max<int64_t>(i - n + 1, node.first);
      return true;
    }
    if (IsSpread(node.desc.op)) {
      lo = i - n + 1;
      return true;
    }
    if (n < 0) return false;
    lo = n == 0 ? node.first : i - n + 1;
    return lo >= node.first;
  }

  // The value of a window node at position i of lane l (i at or after the
  // node's start).
  double WindowValue(Node& node, const double* x, int l, int64_t i) {
    int64_t lo;
    const Op op = node.desc.op;
    if (!WindowAt(node, i, lo)) return node.value[l];
    if (op == Op::kHhv || op == Op::kLlv) {
      if (node.period == 0) {
        // The running extreme from the first valid bar.
        WindowLane& w = node.window[l];
        double v =
            w.hi < w.lo ? (op == Op::kHhv ? -std::numeric_limits<double>::infinity() : kInv) : node.y[l];
        for (int64_t j = std::max(w.hi + 1, lo); j <= i; ++j)
          v = op == Op::kHhv ? (x[j] < v ? v : x[j]) : (x[j] > v ? v : x[j]);
        w.lo = lo;
        w.hi = i;
        node.y[l] = v;
        return v;
      }
      double v = op == Op::kHhv ? -std::numeric_limits<double>::infinity() : kInv;
      if (op == Op::kHhv) {
        for (int64_t j = lo; j <= i; ++j) v = x[j] < v ? v : x[j];
      } else {
        for (int64_t j = lo; j <= i; ++j) v = x[j] > v ? v : x[j];
      }
      return v;
    }
    WindowLane& w = node.window[l];
    const bool squares = IsSpread(op);
    w.Move(x, lo, i, squares);
    const double count = static_cast<double>(i - lo + 1);
    double v;
    if (squares) {
      v = w.s1.others || w.s2.others ? PlainSpread(x, lo, i, SpreadMode(op))
                                     : SpreadOf(w.s1.Value(), w.s2.Value(), count, SpreadMode(op));
    } else {
      const double sum = w.s1.others ? PlainSum(x, lo, i) : w.s1.Value();
      v = op == Op::kMa ? sum / count : sum;
    }
    node.value[l] = v;
    return v;
  }

  // One tile of one lane in careful mode (one lane, every start checked):
  // positions p .. p + len - 1; writes out[] where the built-in writes, and
  // the invalid value elsewhere unless the node keeps its memory as it was.
  void CarefulTile(Node& node, int pass, int64_t p, int len) {
    double* out = node.tile;
    const bool untouched_kept = node.memory && node.kept && !node.fill;
    auto untouched = [&](int j) {
      if (!untouched_kept) out[j] = kInv;
    };
    const NodeDesc& desc = node.desc;
    if (node.none) {
      for (int j = 0; j < len; ++j) untouched(j);
      node.started = true;
      return;
    }
    if (IsOperator(desc.op)) {
      const double* a = InputTile(desc.a, pass, 1);
      const double* b = InputTile(desc.b, pass, 1);
      int j = 0;
      for (; j < len; ++j) {
        if (!node.seen_a && a[j] != kInv) node.seen_a = true;
        if (!node.seen_b && b[j] != kInv) node.seen_b = true;
        if (node.seen_a && node.seen_b && p + j >= calc) break;
        untouched(j);
      }
      // Every bar from the first with both sides seen, past the start.
      if (j < len) OperatorTile(desc.op, a + j, b + j, out + j, len - j);
      node.started = node.seen_a && node.seen_b && p + len >= calc;
      return;
    }
    if (IsRecursive(desc.op)) {
      const double* a = InputTile(desc.a, pass, 1);
      for (int j = 0; j < len; ++j) {
        const double x = a[j];
        if (!node.started) {
          if (x == kInv) {
            untouched(j);
            continue;
          }
          node.started = true;
          if (desc.op == Op::kEma) {
            node.y[0] = x;
            out[j] = x;
          } else {
            node.y[0] = SinglePrecision(x);
            out[j] = 0.0;
          }
          continue;
        }
        // The rest of the tile steps on.
        if (!RecursionTile(node.recursion, 1, node.y, a + j, out + j, len - j)) {
          for (; j < len; ++j) out[j] = node.y[0] = node.recursion.Step(node.y[0], a[j]);
        }
        break;
      }
      return;
    }
    const double* x = SourceOf(desc.a, pass).memory;
    const bool spread = IsSpread(desc.op);
    for (int j = 0; j < len; ++j) {
      const int64_t i = p + j;
      if (i < node.start) {
        untouched(j);
        continue;
      }
      out[j] = WindowValue(node, x, 0, i);
    }
    // Past the start every bar is written; MA and SUM once their windows fit.
    int64_t lo;
    node.started = p + len > node.start && (spread || desc.op == Op::kHhv || desc.op == Op::kLlv ||
                                            node.period < 0 || WindowAt(node, p + len - 1, lo));
  }

  // The tile of an argument for `lanes` interleaved lanes (a node of this
  // pass, a broadcast scalar or a gathered series).
  const double* InputTile(const Arg& arg, int pass, int lanes) {
    const Source s = SourceOf(arg, pass);
    if (s.node >= 0) return nodes[s.node].tile;
    if (s.is_scalar) {
      for (Broadcast& known : broadcasts)
        if (std::memcmp(&known.value, &s.scalar, sizeof s.scalar) == 0 && known.lanes == lanes)
          return known.values.data();
      broadcasts.push_back(
          {s.scalar, lanes, std::vector<double>(static_cast<size_t>(kTile) * lanes, s.scalar)});
      return broadcasts.back().values.data();
    }
    if (lanes == 1) return s.memory + (s.ring ? RingIndex(ring_slot, tile_pos[0]) : tile_pos[0]);
    for (size_t k = 0; k < gathered_used; ++k)
      if (gathered[k].from == s.memory) return gathered[k].values.data();
    if (gathered_used == gathered.size()) gathered.emplace_back();
    Gathered& g = gathered[gathered_used++];
    g.from = s.memory;
    g.values.resize(static_cast<size_t>(kTile) * lanes);
    int64_t pos[kMaxLanes];
    for (int l = 0; l < lanes; ++l) pos[l] = s.ring ? RingIndex(l, tile_pos[l]) : tile_pos[l];
    GatherTile(s.memory, lanes, pos, g.values.data(), tile_len);
    return g.values.data();
  }

  // Broadcast scalars of the pass, and series gathered for the current tile.
  struct Broadcast {
    double value;
    int lanes;
    std::vector<double> values;
  };
  struct Gathered {
    const double* from = nullptr;
    std::vector<double> values;
  };
  std::vector<Broadcast> broadcasts;
  std::vector<Gathered> gathered;
  size_t gathered_used = 0;
  int64_t tile_pos[kMaxLanes] = {};
  int tile_len = 0;
  bool streaming = false;  // RunOneLane's stream
  std::vector<int> ahead_nodes;  // run in stretches ahead of the lanes (SplitAhead)
  bool running_ahead = false;    // they read each other's tiles, not memory
  // The rings of ahead nodes: part `slot` holds the stretch from ring_from[slot].
  int64_t ring_size = 0;  // bars of a part
  int64_t ring_from[kMaxLanes] = {};
  int ring_slot = 0;   // the part a one-lane run reads and writes
  bool rings = false;  // some ahead node keeps a ring

  int64_t RingIndex(int slot, int64_t pos) const { return slot * ring_size + (pos - ring_from[slot]); }

  // One tile of every lane in fast mode: every node started, so every bar is
  // computed. A lane not yet seeded starts its recursions at this tile.
  void FastTile(Node& node, int pass, int lanes) {
    double* out = node.tile;
    const NodeDesc& desc = node.desc;
    const int count = tile_len * lanes;
    if (node.none) {
      if (!(node.memory && node.kept && !node.fill) || lanes > 1) std::fill(out, out + count, kInv);
      return;
    }
    if (IsOperator(desc.op)) {
      const Source a = SourceOf(desc.a, pass), b = SourceOf(desc.b, pass);
      if (a.is_scalar != b.is_scalar) {
        const Arg& series = a.is_scalar ? desc.b : desc.a;
        OperatorScalarTile(desc.op, InputTile(series, pass, lanes), a.is_scalar ? a.scalar : b.scalar,
                           a.is_scalar, out, count);
        return;
      }
      OperatorTile(desc.op, InputTile(desc.a, pass, lanes), InputTile(desc.b, pass, lanes), out, count);
      return;
    }
    if (IsRecursive(desc.op)) {
      const double* a = InputTile(desc.a, pass, lanes);
      for (int l = 0; l < lanes; ++l) {
        if (node.seeded[l]) continue;
        node.y[l] = a[l];
        node.seeded[l] = true;
      }
      if (RecursionTile(node.recursion, lanes, node.y, a, out, tile_len)) return;
      // Lanes the kernel is not built for: step by step.
      for (int j = 0; j < tile_len; ++j)
        for (int l = 0; l < lanes; ++l)
          out[j * lanes + l] = node.y[l] = node.recursion.Step(node.y[l], a[j * lanes + l]);
      return;
    }
    const double* x = SourceOf(desc.a, pass).memory;
    const Op op = desc.op;
    bool fast = node.history >= 0 && histories[node.history].fast;
    if (fast && node.sums >= 0) fast = ComputeSums(sums[node.sums], lanes);
    if (!fast) {
      for (int l = 0; l < lanes; ++l) {
        if (node.fast[l]) node.window[l] = WindowLane();
        node.fast[l] = false;
        for (int j = 0; j < tile_len; ++j) out[j * lanes + l] = WindowValue(node, x, l, tile_pos[l] + j);
      }
      return;
    }
    for (int l = 0; l < lanes; ++l) node.fast[l] = true;
    const History& h = histories[node.history];
    if (op == Op::kHhv || op == Op::kLlv) {
      ExtremeTile(h.tile, lanes, node.period, h.reach, op == Op::kHhv, out, tile_len);
    } else {
      const Sums& sum = sums[node.sums];
      FinishSums(op, node.period, sum.s1.data(), sum.squares ? sum.s2.data() : nullptr, out, count);
    }
  }

  // The sums of the current tile; false when they cannot be had exactly.
  bool ComputeSums(Sums& sum, int lanes) {
    if (sum.tile == tile_id) return sum.ok;
    sum.tile = tile_id;
    const History& h = histories[sum.history];
    bool fresh[kMaxLanes];
    for (int l = 0; l < lanes; ++l) fresh[l] = !sum.valid[l];
    sum.s1.resize(static_cast<size_t>(kTile) * lanes);
    if (sum.squares) sum.s2.resize(static_cast<size_t>(kTile) * lanes);
    sum.ok = WindowSumsTile(h.tile, lanes, sum.n, h.reach, sum.hi, sum.lo, sum.hi2, sum.lo2, fresh,
                            sum.s1.data(), sum.squares ? sum.s2.data() : nullptr, tile_len);
    for (int l = 0; l < lanes; ++l) sum.valid[l] = sum.ok;
    return sum.ok;
  }

  // The pass's windows: their series' histories and shared sums.
  void PlanWindows(const std::vector<int>& pass_nodes, int pass) {
    histories.clear();
    sums.clear();
    for (int index : pass_nodes) {
      Node& node = nodes[index];
      node.history = node.sums = -1;
      if (!IsWindow(node.desc.op) || node.none || node.period <= 0) continue;
      const double* x = SourceOf(node.desc.a, pass).memory;
      int h = 0;
      while (h < static_cast<int>(histories.size()) && histories[h].x != x) ++h;
      if (h == static_cast<int>(histories.size())) {
        histories.emplace_back();
        histories.back().x = x;
        histories.back().first = node.first;
      }
      histories[h].reach = std::max<int64_t>(histories[h].reach, node.period);
      node.history = h;
      if (node.desc.op == Op::kHhv || node.desc.op == Op::kLlv) continue;
      int k = 0;
      while (k < static_cast<int>(sums.size()) && !(sums[k].history == h && sums[k].n == node.period))
        ++k;
      if (k == static_cast<int>(sums.size())) {
        sums.emplace_back();
        sums.back().history = h;
        sums.back().n = node.period;
      }
      sums[k].squares = sums[k].squares || IsSpread(node.desc.op);
      node.sums = k;
    }
  }

  // The histories of the tile about to be computed.
  void PrepareHistories(int lanes) {
    ++tile_id;
    for (History& h : histories) {
      h.fast = true;
      for (int l = 0; l < lanes && h.fast; ++l) h.fast = tile_pos[l] - h.reach >= h.first;
      if (!h.fast) continue;
      if (lanes == 1) {
        h.tile = h.x + tile_pos[0] - h.reach;
        continue;
      }
      int64_t from[kMaxLanes];
      for (int l = 0; l < lanes; ++l) from[l] = tile_pos[l] - h.reach;
      h.buffer.resize(static_cast<size_t>(kTile + h.reach) * lanes);
      GatherTile(h.x, lanes, from, h.buffer.data(), static_cast<int>(tile_len + h.reach));
      h.tile = h.buffer.data();
    }
  }

  // Lane l's windows start over at the next fast tile.
  void ResetWindows(int l) {
    for (Sums& sum : sums) sum.valid[l] = false;
  }

  void Plan() {
    // A window over a node reads it from memory: one pass later.
    for (Node& node : nodes) {
      node.level = 0;
      for (const Arg* arg : {&node.desc.a, &node.desc.b}) {
        if (arg->kind != Arg::kNode || (arg == &node.desc.b && !IsOperator(node.desc.op))) continue;
        const int step = IsWindow(node.desc.op) ? 1 : 0;
        node.level = std::max(node.level, nodes[arg->node].level + step);
      }
    }
    // A node read by a later pass is written to memory.
    for (Node& node : nodes) {
      for (const Arg* arg : {&node.desc.a, &node.desc.b}) {
        if (arg->kind != Arg::kNode || (arg == &node.desc.b && !IsOperator(node.desc.op))) continue;
        if (nodes[arg->node].level < node.level) nodes[arg->node].memory_needed = true;
      }
    }
    for (Node& node : nodes) {
      if (node.kept) {
        node.memory = node.kept->data;
      } else if (node.memory_needed) {
        node.memory = OwnMemory(node);
        if (!node.memory) throw std::bad_alloc();
        std::fill(node.memory, node.memory + length, kInv);
      }
    }
  }

  // The bars a recursion needs to forget where it started, to well below a
  // unit in the last place; -1 for one that never forgets (a held value).
  int64_t Forget(const Node& node) const {
    if (!IsRecursive(node.desc.op)) return 0;
    const Recursion& r = node.recursion;
    if (r.mode == Recursion::kHold) return -1;
    // Each step keeps c2 / d of the value before.
    const double keep = r.c2 / r.d;
    if (!(keep > 0)) return 0;
    if (!(keep < 1)) return -1;
    return static_cast<int64_t>(std::ceil(80 * std::log(2.0) / -std::log(keep)));
  }

  // The warm-up of a pass: the longest chain of forgetting through its
  // nodes; -1 when lanes cannot be used.
  int64_t WarmUp(const std::vector<int>& pass_nodes) const {
    std::vector<int64_t> need(nodes.size(), 0);
    int64_t most = 0;
    for (int index : pass_nodes) {
      const Node& node = nodes[index];
      int64_t from = 0;
      for (const Arg* arg : {&node.desc.a, &node.desc.b}) {
        if (arg->kind == Arg::kNode && nodes[arg->node].level == node.level) {
          if (need[arg->node] < 0) return -1;
          from = std::max(from, need[arg->node]);
        }
      }
      const int64_t own = Forget(node);
      if (own < 0) return -1;
      need[index] = from + own;
      most = std::max(most, need[index]);
    }
    return most;
  }

  void AssignTiles(const std::vector<int>& pass_nodes, int lanes, int64_t p) {
    for (int index : pass_nodes) {
      Node& node = nodes[index];
      if (lanes == 1 && node.ring && running_ahead) {
        node.tile = node.ring_values.data() + RingIndex(ring_slot, p);
      } else if (lanes == 1 && node.memory && !streaming) {
        node.tile = node.memory + p;
      } else {
        node.buffer.resize(static_cast<size_t>(kTile) * lanes);
        node.tile = node.buffer.data();
      }
    }
  }

  // The tile's values of the lanes with write[l] into memory.
  void Scatter(const std::vector<int>& pass_nodes, int lanes, const bool* write) {
    for (int index : pass_nodes) {
      Node& node = nodes[index];
      if (!node.memory || (node.none && node.kept && !node.fill)) continue;
      ScatterTile(node.tile, lanes, write, tile_pos, node.memory, tile_len);
    }
  }

  void ClearInputs() { gathered_used = 0; }

  // Fast mode, one lane, over [from, to), recursions continuing their state.
  // `stream`: the nodes in memory are computed in tiles of their own and
  // then written past the caches (ScatterTile), for series of megabytes.
  void RunOneLane(const std::vector<int>& pass_nodes, int pass, int64_t from, int64_t to,
                  bool stream = false) {
    streaming = stream;
    const bool write[1] = {true};
    const std::vector<int> order = Stages(pass_nodes, pass);
    for (int64_t p = from; p < to; p += kTile) {
      tile_len = static_cast<int>(std::min<int64_t>(kTile, to - p));
      tile_pos[0] = p;
      AssignTiles(pass_nodes, 1, p);
      PrepareHistories(1);
      for (size_t k = 0; k < order.size();) {
        // Recursions side by side, up to four.
        size_t run = 0;
        while (k + run < order.size() && run < 4 && Steps(nodes[order[k + run]])) ++run;
        if (run >= 2) {
          FastRecursions(&order[k], static_cast<int>(run), pass);
          k += run;
        } else {
          FastTile(nodes[order[k]], pass, 1);
          ++k;
        }
      }
      ClearInputs();
      if (streaming) Scatter(pass_nodes, 1, write);
    }
    streaming = false;
  }

  // A recursion that steps (computes, and does not hold its value).
  bool Steps(const Node& node) const {
    return IsRecursive(node.desc.op) && !node.none && node.recursion.mode == Recursion::kStep;
  }

  // The pass's nodes in stages: a node's stage is the most recursions on a
  // path to it, and within a stage the other nodes come before the
  // recursions, which then follow each other (each waits on nothing the
  // others compute) and run side by side.
  std::vector<int> Stages(const std::vector<int>& pass_nodes, int pass) const {
    std::vector<int> stage(nodes.size(), 0);
    int most = 0;
    for (int index : pass_nodes) {
      const Node& node = nodes[index];
      int s = 0;
      for (const Arg* arg : {&node.desc.a, &node.desc.b}) {
        if (arg->kind != Arg::kNode || nodes[arg->node].level != pass) continue;
        s = std::max(s, stage[arg->node] + (IsRecursive(nodes[arg->node].desc.op) ? 1 : 0));
      }
      stage[index] = s;
      most = std::max(most, s);
    }
    std::vector<int> order;
    order.reserve(pass_nodes.size());
    for (int s = 0; s <= most; ++s) {
      for (int recursive = 0; recursive < 2; ++recursive)
        for (int index : pass_nodes)
          if (stage[index] == s && IsRecursive(nodes[index].desc.op) == (recursive == 1))
            order.push_back(index);
    }
    return order;
  }

  // One tile of `count` stepping recursions of one lane, side by side.
  void FastRecursions(const int* batch, int count, int pass) {
    const Recursion* r[4];
    double y[4];
    const double* x[4];
    double* out[4];
    for (int i = 0; i < count; ++i) {
      Node& node = nodes[batch[i]];
      x[i] = InputTile(node.desc.a, pass, 1);
      if (!node.seeded[0]) {
        node.y[0] = x[i][0];
        node.seeded[0] = true;
      }
      r[i] = &node.recursion;
      y[i] = node.y[0];
      out[i] = node.tile;
    }
    RecursionsTile(r, count, y, x, out, tile_len);
    for (int i = 0; i < count; ++i) nodes[batch[i]].y[0] = y[i];
  }

  void RunPass(int pass) {
    std::vector<int> pass_nodes;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
      if (nodes[i].level == pass) pass_nodes.push_back(i);
    if (pass_nodes.empty()) return;
    for (int index : pass_nodes) Prepare(nodes[index], pass);
    PlanWindows(pass_nodes, pass);

    // Careful mode until every node has started.
    int64_t p = 0;
    while (p < length) {
      tile_len = static_cast<int>(std::min<int64_t>(kTile, length - p));
      tile_pos[0] = p;
      AssignTiles(pass_nodes, 1, p);
      bool all = true;
      for (int index : pass_nodes) {
        CarefulTile(nodes[index], pass, p, tile_len);
        all = all && nodes[index].started;
      }
      ClearInputs();
      p += tile_len;
      if (all) break;
    }
    if (p >= length) return;
    for (int index : pass_nodes) nodes[index].seeded[0] = true;

    // Fast mode, in lanes when the series is long enough and a recursion
    // would keep one lane waiting on each bar's value before: without one,
    // a lane's tiles are the series themselves, read and written in place.
    const int64_t rest = length - p;
    const int64_t warm = WarmUp(pass_nodes);
    bool recursive = false;
    for (int index : pass_nodes)
      recursive = recursive || (IsRecursive(nodes[index].desc.op) && !nodes[index].none);
    int lanes = 1;
    if (warm >= 0 && recursive) {
      const int64_t w = (warm + kTile - 1) / kTile * kTile;
      for (int candidate : {16, 8, 4}) {
        if (candidate > most_lanes) continue;
        if (rest / candidate >= std::max<int64_t>(kLaneBars, 8 * w)) {
          lanes = candidate;
          break;
        }
      }
    }
    if (lanes == 1) {
      RunOneLane(pass_nodes, pass, p, length, length >= kStreamFrom);
      return;
    }
    const std::vector<int> rest_nodes = SplitAhead(pass_nodes, pass, p);
    RunLanes(rest_nodes, pass, p, lanes, (warm + kTile - 1) / kTile * kTile);
    ahead_nodes.clear();
    rings = false;
  }

  // The nodes of a pass run in lanes that wait on none of its recursions
  // (its windows among them) are computed apart, in one lane over the series
  // themselves, and the lanes read the values of these that they need from
  // memory: one series gathered into the lanes' tiles instead of every
  // series and window history these nodes read. Where each of them computes
  // a bar from the bars alone (an operator, an extreme over a window of N
  // bars), they run in stretches just ahead of the lanes' tiles
  // (ahead_nodes), so that what the lanes read is still in the caches, and
  // the values only the lanes read are kept a stretch at a time (rings, not
  // a series of the graph's length); else over the whole series now. The
  // rest of the pass is returned (all of it when memory for the values runs
  // out).
  std::vector<int> SplitAhead(const std::vector<int>& pass_nodes, int pass, int64_t p) {
    std::vector<bool> after(nodes.size(), false);
    std::vector<int> ahead, rest;
    for (int index : pass_nodes) {
      const Node& node = nodes[index];
      for (const Arg* arg : {&node.desc.a, &node.desc.b}) {
        if (arg->kind != Arg::kNode || nodes[arg->node].level != pass) continue;
        if (after[arg->node] || IsRecursive(nodes[arg->node].desc.op)) after[index] = true;
      }
      (after[index] || IsRecursive(node.desc.op) ? rest : ahead).push_back(index);
    }
    if (ahead.empty()) return pass_nodes;
    bool stateless = true;
    for (int index : ahead) {
      const Node& node = nodes[index];
      const bool extreme = node.desc.op == Op::kHhv || node.desc.op == Op::kLlv;
      stateless = stateless && (node.none || IsOperator(node.desc.op) || (extreme && node.period > 0));
    }
    for (int index : rest) {
      const Node& node = nodes[index];
      for (const Arg* arg : {&node.desc.a, &node.desc.b}) {
        if (arg->kind != Arg::kNode || after[arg->node] || IsRecursive(nodes[arg->node].desc.op))
          continue;
        Node& read = nodes[arg->node];
        if (read.memory || read.ring) continue;
        // Values of a stretch at a time, where no other pass needs them:
        // written and read again in the caches, not in a series of its own.
        if (stateless) {
          read.ring = true;
          rings = true;
          continue;
        }
        if (!(read.memory = OwnMemory(read))) return pass_nodes;
      }
    }
    for (int index : ahead) nodes[index].ahead = true;
    if (stateless) {
      ahead_nodes = ahead;
      return rest;
    }
    running_ahead = true;
    RunOneLane(ahead, pass, p, length);
    running_ahead = false;
    // The lanes gather no window histories: every window ran ahead.
    PlanWindows(rest, pass);
    return rest;
  }

  // The bars [from, to) of the nodes run in stretches ahead of the lanes,
  // into part `slot` of their rings (at most ring_size bars).
  void RunAheadStretch(int pass, int slot, int64_t from, int64_t to) {
    if (ahead_nodes.empty() || from >= to) return;
    ring_slot = slot;
    ring_from[slot] = from;
    running_ahead = true;
    RunOneLane(ahead_nodes, pass, from, to);
    running_ahead = false;
  }

  // The rest of a pass in one lane over [from, to), after the nodes ahead
  // of it: in stretches of a ring's part when their values are in rings,
  // else once they are all in memory (`ahead_done`: they are already).
  void RunBehind(const std::vector<int>& rest, int pass, int64_t from, int64_t to, bool ahead_done) {
    if (!rings) {
      if (!ahead_done) RunAheadStretch(pass, 0, from, to);
      RunOneLane(rest, pass, from, to);
      return;
    }
    for (int64_t c = from; c < to; c += ring_size) {
      const int64_t c_end = std::min(to, c + ring_size);
      RunAheadStretch(pass, 0, c, c_end);
      RunOneLane(rest, pass, c, c_end);
    }
  }

  // Lanes side by side over [p, length): lane 0 continues the careful
  // mode's state; lane l > 0 starts `warm` bars before its first bar, and is
  // run again after lane l - 1 when its recursions did not arrive at lane
  // l - 1's values bit for bit.
  void RunLanes(const std::vector<int>& pass_nodes, int pass, int64_t p, int lanes, int64_t warm) {
    const int64_t rest = length - p;
    const int bars = TileBars(lanes);
    warm = (warm + bars - 1) / bars * bars;
    int64_t q = (rest + (lanes - 1) * warm) / lanes / bars * bars;
    const int64_t len = q - warm;
    int64_t begin[kMaxLanes];
    begin[0] = p;
    for (int l = 1; l < lanes; ++l) begin[l] = p + q + (l - 1) * len - warm;
    const int64_t end = p + q + (lanes - 1) * len;
    for (int index : pass_nodes) {
      Node& node = nodes[index];
      for (int l = 1; l < lanes; ++l) node.seeded[l] = false;
      for (int l = 1; l < lanes; ++l) {
        node.y[l] = 0;
        node.window[l] = WindowLane();
        node.value[l] = kInv;
        node.fast[l] = false;
      }
    }
    for (int l = 1; l < lanes; ++l) ResetWindows(l);
    const int64_t warm_tiles = warm / bars;
    ring_size = kAheadTiles * bars;
    if (rings) {
      for (int index : ahead_nodes)
        if (nodes[index].ring) nodes[index].ring_values.resize(static_cast<size_t>(ring_size * lanes));
    }
    for (int64_t t = 0; t < q / bars; ++t) {
      if (t % kAheadTiles == 0) {
        for (int l = 0; l < lanes; ++l)
          RunAheadStretch(pass, l, begin[l] + t * bars,
                          begin[l] + std::min<int64_t>(t + kAheadTiles, q / bars) * bars);
      }
      tile_len = bars;
      for (int l = 0; l < lanes; ++l) tile_pos[l] = begin[l] + t * bars;
      AssignTiles(pass_nodes, lanes, 0);
      // The nodes that read window histories ran ahead.
      if (ahead_nodes.empty()) PrepareHistories(lanes);
      for (int index : pass_nodes) FastTile(nodes[index], pass, lanes);
      ClearInputs();
      bool write[kMaxLanes];
      for (int l = 0; l < lanes; ++l) write[l] = l == 0 || t >= warm_tiles;
      Scatter(pass_nodes, lanes, write);
      if (t + 1 == warm_tiles) {
        for (int index : pass_nodes)
          for (int l = 0; l < lanes; ++l) nodes[index].snapshot[l] = nodes[index].y[l];
      }
    }
    if (warm_tiles == 0) {
      for (int index : pass_nodes)
        for (int l = 0; l < lanes; ++l) nodes[index].snapshot[l] = nodes[index].y[l];
    }
    // Lane l's start against lane l - 1's end, in order.
    for (int l = 1; l < lanes; ++l) {
      bool same = true;
      for (int index : pass_nodes) {
        const Node& node = nodes[index];
        if (IsRecursive(node.desc.op) && !node.none &&
            std::memcmp(&node.y[l - 1], &node.snapshot[l], sizeof(double)) != 0)
          same = false;
      }
      if (same) continue;
      // Again, after lane l - 1: its state continued over lane l's bars.
      for (int index : pass_nodes) {
        Node& node = nodes[index];
        node.y[0] = node.y[l - 1];
        node.seeded[0] = true;
        node.window[0] = WindowLane();
        node.value[0] = kInv;
        node.fast[0] = false;
      }
      ResetWindows(0);
      const int64_t from = begin[l] + warm;
      RunBehind(pass_nodes, pass, from, from + len, true);
      for (int index : pass_nodes) nodes[index].y[l] = nodes[index].y[0];
    }
    // The tail continues the last lane.
    for (int index : pass_nodes) {
      Node& node = nodes[index];
      node.y[0] = node.y[lanes - 1];
      node.seeded[0] = true;
      node.window[0] = WindowLane();
      node.value[0] = kInv;
      node.fast[0] = false;
    }
    ResetWindows(0);
    RunBehind(pass_nodes, pass, end, length, false);
  }
};

Graph::Graph(int length, int calc_start, int lanes) : impl_(new Impl()) {
  impl_->length = length;
  impl_->calc = std::max(0, calc_start);
  impl_->most_lanes = lanes;
}

Graph::~Graph() = default;

int Graph::length() const { return impl_->length; }
int Graph::size() const { return static_cast<int>(impl_->nodes.size()); }

namespace {

bool SameArg(const Arg& x, const Arg& y) {
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case Arg::kScalar: return std::memcmp(&x.value, &y.value, sizeof x.value) == 0;
    case Arg::kBlock: return x.block == y.block && x.data == y.data;
    default: return x.node == y.node;
  }
}

}  // namespace

int Graph::Add(const NodeDesc& desc) {
  std::vector<Impl::Node>& nodes = impl_->nodes;
  for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
    const NodeDesc& known = nodes[i].desc;
    if (known.op == desc.op && SameArg(known.a, desc.a) &&
        (!IsOperator(desc.op) || SameArg(known.b, desc.b)) &&
        std::memcmp(&known.n, &desc.n, sizeof desc.n) == 0 &&
        std::memcmp(&known.m, &desc.m, sizeof desc.m) == 0)
      return i;
  }
  Impl::Node node;
  node.desc = desc;
  nodes.push_back(std::move(node));
  return static_cast<int>(nodes.size()) - 1;
}

void Graph::Keep(int node, MemBlock* block, bool fill) {
  std::vector<Impl::Node>& nodes = impl_->nodes;
  if (nodes[node].kept) {
    // An equal call into a second block: computed again into it.
    Impl::Node twin;
    twin.desc = nodes[node].desc;
    nodes.push_back(std::move(twin));
    node = static_cast<int>(nodes.size()) - 1;
  }
  nodes[node].kept = block;
  nodes[node].fill = fill;
}

void Graph::Run() {
  Impl& impl = *impl_;
  if (impl.ran) return;
  impl.ran = true;
  impl.Plan();
  int passes = 0;
  for (const Impl::Node& node : impl.nodes) passes = std::max(passes, node.level + 1);
  for (int pass = 0; pass < passes; ++pass) {
    impl.RunPass(pass);
    FinishStores();
  }
}

}  // namespace qor_formula::series
