// The series graph over long series: lanes side by side give the one-lane
// results bit for bit, also where a lane's start cannot be had from its
// warm-up (a NaN before it) and where windows meet values their sums cannot
// keep; a window over a node of the graph; equal calls made once; each
// node equal to its built-in's own call; and the kernels' quotients by a
// constant equal to the division's.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "formula/builtins/memory_functions.h"
#include "formula/builtins/series_graph_internal.h"
#include "formula/builtins/series_kernels_internal.h"
#include "formula/builtins/statistics_functions.h"
#include "formula/builtins/window_functions.h"
#include "formula/runtime/environment.h"

namespace qor_formula::series {
namespace {

struct Deleter {
  void operator()(MemBlock* block) const { FreeMem(block); }
};
using Block = std::unique_ptr<MemBlock, Deleter>;

constexpr int kLong = 300000;  // long enough for sixteen lanes

Block SeriesOf(int n, const std::function<double(int)>& at) {
  Block block(AllocMem(n));
  for (int i = 0; i < n; ++i) block->data[i] = at(i);
  return block;
}

double Price(int i) { return 10 + ((i * 37) % 101) / 10.0 + (i % 1000) / 20.0; }

bool SameBits(const MemBlock* a, const MemBlock* b) {
  return a->count == b->count && std::memcmp(a->data, b->data, sizeof(double) * a->count) == 0;
}

// MACD, KDJ and BOLL shaped nodes over x, high and low; each node kept. Or
// KDJ alone, its range kept too: then what its recursions wait on is
// computed in stretches ahead of the lanes, not over the whole series first
// (the averages' sums keep a state from bar to bar, the extremes do not).
std::vector<Block> Indicators(const MemBlock* x, const MemBlock* high, const MemBlock* low, int lanes,
                              bool kdj_only = false) {
  const int n = x->count;
  Graph graph(n, 0, lanes);
  auto add = [&](Op op, Arg a, Arg b, double p = 0, double q = 0) {
    NodeDesc desc;
    desc.op = op;
    desc.a = a;
    desc.b = b;
    desc.n = p;
    desc.m = q;
    return graph.Add(desc);
  };
  const Arg none;
  const int ll = add(Op::kLlv, Arg::Block(low), none, 9);
  const int range = add(Op::kSub, Arg::Node(add(Op::kHhv, Arg::Block(high), none, 9)), Arg::Node(ll));
  const int rsv = add(Op::kDiv, Arg::Node(add(Op::kSub, Arg::Block(x), Arg::Node(ll))), Arg::Node(range));
  const int k = add(Op::kSma, Arg::Node(rsv), none, 3, 1);
  const int d = add(Op::kSma, Arg::Node(k), none, 3, 1);
  std::vector<int> keep = {k, d};
  if (kdj_only) {
    const int j = add(Op::kSub, Arg::Node(add(Op::kMul, Arg::Scalar(3), Arg::Node(k))),
                      Arg::Node(add(Op::kMul, Arg::Scalar(2), Arg::Node(d))));
    keep.insert(keep.end(), {j, range});
  } else {
    const int e12 = add(Op::kEma, Arg::Block(x), none, 12);
    const int e26 = add(Op::kEma, Arg::Block(x), none, 26);
    const int dif = add(Op::kSub, Arg::Node(e12), Arg::Node(e26));
    const int dea = add(Op::kEma, Arg::Node(dif), none, 9);
    const int mid = add(Op::kMa, Arg::Block(x), none, 20);
    const int sd = add(Op::kStd, Arg::Block(x), none, 20);
    const int upper =
        add(Op::kAdd, Arg::Node(mid), Arg::Node(add(Op::kMul, Arg::Scalar(2), Arg::Node(sd))));
    keep.insert(keep.end(), {dif, dea, mid, upper, sd});
  }
  std::vector<Block> kept;
  for (int node : keep) {
    kept.emplace_back(AllocMem(n));
    graph.Keep(node, kept.back().get(), true);
  }
  graph.Run();
  return kept;
}

TEST(SeriesGraph, LanesGiveTheOneLaneResultsBitForBit) {
  struct Case {
    const char* what;
    std::function<double(int)> close;
    bool flat = false;  // the bars from 100,000 to 104,000 without a range
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      // The averages of a zero RSV fall through the subnormals to zero.
      {"a long flat run", [](int i) { return i >= 100000 && i < 104000 ? 10.0 : Price(i); }, true},
      {"prices", &Price},
      // A recursion carries the NaN onward; a lane starting after it cannot
      // know that from its warm-up and is run again.
      {"a NaN in the middle", [=](int i) { return i == 150001 ? nan : Price(i); }},
      // Windows over values their sums cannot keep take them as stated.
      {"invalid values and a huge one",
       [](int i) { return i % 50000 == 7 ? 1.7976931348623157e308
                          : i == 90000   ? 1e302
                                         : Price(i); }},
  };
  for (const Case& c : cases) {
    Block x = SeriesOf(kLong, c.close);
    auto in_flat = [&](int i) { return c.flat && i >= 100000 && i < 104000; };
    Block high = SeriesOf(kLong, [&](int i) { return c.close(i) + (in_flat(i) ? 0 : 1 + (i % 5) / 10.0); });
    Block low = SeriesOf(kLong, [&](int i) { return c.close(i) - (in_flat(i) ? 0 : 1 + (i % 3) / 10.0); });
    for (const bool kdj_only : {false, true}) {
      const std::vector<Block> lanes = Indicators(x.get(), high.get(), low.get(), 16, kdj_only);
      const std::vector<Block> one = Indicators(x.get(), high.get(), low.get(), 1, kdj_only);
      for (size_t i = 0; i < one.size(); ++i)
        EXPECT_TRUE(SameBits(lanes[i].get(), one[i].get())) << c.what << " " << kdj_only << " " << i;
    }
  }
}

// Each node against its built-in called bar by bar (its own code: a replay
// of the recursion, one window), into fresh blocks, from the first valid bar
// (before it a single-bar SUM(X, 0) writes 0 where the whole series writes
// nothing).
TEST(SeriesGraph, NodesComputeWhatTheirBuiltinsComputeBarByBar) {
  Environment* env = Environment::NewInstace();
  env->first_run = false;
  const int n = 3000;
  Block x = SeriesOf(n, [](int i) { return i < 25 ? 1.7976931348623157e308 : Price(i); });
  Block nine(AllocMemWithInit(-1, 9)), zero(AllocMemWithInit(-1, 0)), one(AllocMemWithInit(-1, 1));
  struct Case {
    Op op;
    double n, m;
    std::function<void(int, MemBlock*)> bar;
  };
  const Case cases[] = {
      {Op::kEma, 9, 0, [&](int i, MemBlock* r) { EMA(env, i, r, x.get(), nine.get()); }},
      {Op::kSma, 9, 1, [&](int i, MemBlock* r) { SMA(env, i, r, x.get(), nine.get(), one.get()); }},
      {Op::kSum, 0, 0, [&](int i, MemBlock* r) { SUM(env, i, r, x.get(), zero.get()); }},
      {Op::kMa, 9, 0, [&](int i, MemBlock* r) { MA(env, i, r, x.get(), nine.get()); }},
      {Op::kVar, 9, 0, [&](int i, MemBlock* r) { VAR(env, i, r, x.get(), nine.get()); }},
      {Op::kStd, 9, 0, [&](int i, MemBlock* r) { STD(env, i, r, x.get(), nine.get()); }},
      {Op::kHhv, 9, 0, [&](int i, MemBlock* r) { HHV(env, i, r, x.get(), nine.get()); }},
  };
  for (const Case& c : cases) {
    Block by_bar(AllocMem(n));
    for (int i = 0; i < n; ++i) c.bar(i, by_bar.get());
    Graph graph(n, 0);
    NodeDesc desc;
    desc.op = c.op;
    desc.a = Arg::Block(x.get());
    desc.n = c.n;
    desc.m = c.m;
    Block whole(AllocMem(n));
    graph.Keep(graph.Add(desc), whole.get(), false);
    graph.Run();
    int first = -1;
    for (int i = 25; i < n && first < 0; ++i)
      if (std::memcmp(&whole->data[i], &by_bar->data[i], sizeof(double)) != 0) first = i;
    EXPECT_EQ(first, -1) << static_cast<int>(c.op) << ": whole series "
                         << (first >= 0 ? whole->data[first] : 0) << ", bar by bar "
                         << (first >= 0 ? by_bar->data[first] : 0);
  }
  Graph graph(n, 0);
  NodeDesc desc;
  desc.op = Op::kVar;
  desc.a = Arg::Block(x.get());
  desc.n = 9;
  EXPECT_EQ(graph.Add(desc), graph.Add(desc)) << "an equal call is the same node";
  env->Release();
}

// HHV and LLV of windows of a few bars (taken by doubling in one lane)
// against their built-ins bar by bar, bit for bit: of values that tie (0
// and -0) the later one, infinities against the invalid value, and NaNs,
// after which the stated loop's answer depends on where the NaN lies.
TEST(SeriesGraph, ExtremesKeepTheStatedChoiceAmongTiesAndNaNs) {
  Environment* env = Environment::NewInstace();
  env->first_run = false;
  const int n = 3000;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Series {
    const char* what;
    std::function<double(int)> at;
  };
  const Series series[] = {
      {"signed zeros", [](int i) { return (i * 7) % 5 < 2 ? ((i % 3) ? 0.0 : -0.0) : -(i % 4) / 8.0; }},
      {"infinities", [=](int i) { return i % 11 == 3 ? inf : i % 13 == 5 ? -inf : Price(i); }},
      {"NaNs", [=](int i) { return i % 97 == 40 || i % 331 == 0 ? nan : Price(i); }},
  };
  for (const Series& s : series) {
    Block x = SeriesOf(n, s.at);
    for (const double period : {4.0, 6.0, 8.0, 9.0, 12.0, 15.0, 20.0, 64.0}) {
      Block p(AllocMemWithInit(-1, period));
      for (const bool high : {true, false}) {
        Block by_bar(AllocMem(n));
        for (int i = 0; i < n; ++i) {
          if (high)
            HHV(env, i, by_bar.get(), x.get(), p.get());
          else
            LLV(env, i, by_bar.get(), x.get(), p.get());
        }
        Graph graph(n, 0);
        NodeDesc desc;
        desc.op = high ? Op::kHhv : Op::kLlv;
        desc.a = Arg::Block(x.get());
        desc.n = period;
        Block whole(AllocMem(n));
        graph.Keep(graph.Add(desc), whole.get(), true);
        graph.Run();
        int first = -1;
        for (int i = 0; i < n && first < 0; ++i)
          if (std::memcmp(&whole->data[i], &by_bar->data[i], sizeof(double)) != 0) first = i;
        EXPECT_EQ(first, -1) << s.what << (high ? " HHV " : " LLV ") << period << " at " << first;
      }
    }
  }
  env->Release();
}

// MA over an EMA of the graph reads the EMA from memory in a second pass.
TEST(SeriesGraph, AWindowOverANodeRunsAfterIt) {
  Environment* env = Environment::NewInstace();
  env->first_run = false;
  const int n = 70000;
  Block x = SeriesOf(n, &Price);
  Block ema(AllocMem(n)), ma(AllocMem(n));
  Block five(AllocMemWithInit(-1, 5)), ten(AllocMemWithInit(-1, 10));
  EMA(env, -1, ema.get(), x.get(), five.get());
  MA(env, -1, ma.get(), ema.get(), ten.get());

  Graph graph(n, 0);
  NodeDesc desc;
  desc.op = Op::kEma;
  desc.a = Arg::Block(x.get());
  desc.n = 5;
  desc.op = Op::kMa;
  desc.a = Arg::Node([&] {
    NodeDesc e;
    e.op = Op::kEma;
    e.a = Arg::Block(x.get());
    e.n = 5;
    return graph.Add(e);
  }());
  desc.n = 10;
  Block ma2(AllocMem(n));
  graph.Keep(graph.Add(desc), ma2.get(), true);
  graph.Run();
  EXPECT_TRUE(SameBits(ma.get(), ma2.get()));
  env->Release();
}

// MA's and the dispersions' last step divides by a constant through its
// reciprocal where the processor has FMA: the quotients must be the
// division's to the bit, over dividends of every size and kind, and where
// the corrections would not hold (zeros, subnormals, the largest and the
// smallest, infinities, NaN) they divide.
TEST(SeriesKernels, QuotientsByAConstantAreTheDivisionsBitForBit) {
  std::mt19937_64 random(20240611);
  auto bits = [](uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
  };
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0,
                                -0.0,
                                DBL_MIN,
                                -DBL_MIN,
                                DBL_MIN / 3,
                                DBL_TRUE_MIN,
                                0x1p-900,
                                -0x1p-900,
                                0x1.0000000000001p-900,
                                0x1p900,
                                0x1.fffffffffffffp899,
                                -0x1p900,
                                1e300,
                                DBL_MAX,
                                -DBL_MAX,
                                inf,
                                -inf,
                                std::numeric_limits<double>::quiet_NaN(),
                                1.0,
                                3.0,
                                -7.5,
                                1e-300};
  for (int i = 0; i < 100000; ++i) {
    // Any bit pattern; a price-like size; an exact multiple of a small
    // integer, and one an ulp from it (near the rounding's ties).
    values.push_back(bits(random()));
    const uint64_t significand = random() & 0x000fffffffffffffULL;
    const uint64_t exponent = 1023 - 40 + random() % 80;
    values.push_back(bits(significand | exponent << 52 | (random() & 1) << 63));
    const double multiple = static_cast<double>(random() % 1000000) * (1 + random() % 400);
    values.push_back(multiple);
    values.push_back(std::nextafter(multiple, inf));
  }
  const int count = static_cast<int>(values.size());
  std::vector<double> squares(values.size()), out(values.size());
  for (int k = 0; k < count; ++k) squares[k] = std::fabs(values[(k * 7 + 3) % count]) * 1e3;
  for (const int64_t n : {int64_t{1}, int64_t{2}, int64_t{3}, int64_t{7}, int64_t{9}, int64_t{20},
                          int64_t{26}, int64_t{97}, int64_t{1000}, int64_t{65535}, int64_t{2147483647}}) {
    const double c = static_cast<double>(n);
    FinishSums(Op::kMa, n, values.data(), nullptr, out.data(), count);
    int wrong = 0;
    for (int k = 0; k < count; ++k) {
      const double q = values[k] / c;
      if (std::memcmp(&q, &out[k], sizeof q) != 0 && wrong++ < 3)
        ADD_FAILURE() << "MA over " << n << " of " << values[k] << ": " << out[k] << " against " << q;
    }
    for (const Op op : {Op::kStd, Op::kStdp, Op::kVar, Op::kVarp}) {
      const double divisor = op == Op::kStd || op == Op::kVar ? c * (c - 1) : c * c;
      if (divisor == 0) continue;
      FinishSums(op, n, values.data(), squares.data(), out.data(), count);
      for (int k = 0; k < count; ++k) {
        double v = std::fabs(c * squares[k] - values[k] * values[k]) / divisor;
        if (op == Op::kStd || op == Op::kStdp) v = std::sqrt(v);
        if (std::memcmp(&v, &out[k], sizeof v) != 0 && wrong++ < 3)
          ADD_FAILURE() << "dispersion " << static_cast<int>(op) << " over " << n << " of " << values[k]
                        << ", " << squares[k] << ": " << out[k] << " against " << v;
      }
    }
    EXPECT_EQ(wrong, 0) << n;
  }
}

}  // namespace
}  // namespace qor_formula::series
