// Deterministic bars for runs of generated scripts, and the independent
// computations the runs are checked against.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace exprfront_test {

constexpr double kInvalid = DBL_MAX;

// The bars a run hands in to the data center, and what the run left: each
// output's values and the points of each draw key (bar and price).
struct BarRun {
  std::vector<double> open, high, low, close, volume;
  std::map<std::string, std::vector<double>> outputs;
  std::map<int, std::vector<std::pair<int, double>>> draws;
  bool registration = false;  // only the registration pass runs
};

// Prices are kept to float precision: charts hand bars in as float cells, so
// the computations below see the values the runtime reads.
inline BarRun MakeBars(int count) {
  BarRun env;
  unsigned seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
  };
  double close = 20;
  for (int i = 0; i < count; ++i) {
    double open = close + (next() - 0.5);
    close = std::max(1.0, open + (next() - 0.5) * 2);
    auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    env.open.push_back(single(open));
    env.close.push_back(single(close));
    env.high.push_back(single(std::max(open, close) + next()));
    env.low.push_back(single(std::min(open, close) - next()));
    env.volume.push_back(single(1000 + 500 * next()));
  }
  return env;
}

inline std::vector<double> Ema(const std::vector<double>& x, int n) {
  std::vector<double> y(x.size());
  for (size_t i = 0; i < x.size(); ++i) y[i] = i == 0 ? x[0] : (2 * x[i] + (n - 1) * y[i - 1]) / (n + 1);
  return y;
}

inline std::vector<double> Ma(const std::vector<double>& x, int n) {
  std::vector<double> y(x.size(), kInvalid);
  for (size_t i = n - 1; i < x.size(); ++i) {
    double sum = 0;
    for (size_t j = i + 1 - n; j <= i; ++j) sum += x[j];
    y[i] = sum / n;
  }
  return y;
}

// The highest (or lowest) of the last n values, the window cut at the start.
inline std::vector<double> Extreme(const std::vector<double>& x, int n, bool highest) {
  std::vector<double> y(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    size_t begin = i + 1 >= static_cast<size_t>(n) ? i + 1 - n : 0;
    y[i] = x[begin];
    for (size_t j = begin; j <= i; ++j) y[i] = highest ? std::max(y[i], x[j]) : std::min(y[i], x[j]);
  }
  return y;
}

}  // namespace exprfront_test
