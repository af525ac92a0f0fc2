// The run environment that tests hand to generated scripts as __QOR_FENV:
// the bars the script reads and the outputs it stores.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace exprfront_test {

struct StandinEnvironment {
  std::vector<double> open, high, low, close, volume;
  std::map<std::string, std::vector<double>> outputs;
  std::vector<std::string> outputOrder;
  // The points of each draw key: bar and price, as the last call left them.
  std::map<int, std::vector<std::pair<int, double>>> draws;
  bool registration = false;  // the registration pass: Output stores nothing
};

}  // namespace exprfront_test
