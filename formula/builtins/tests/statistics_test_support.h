// Support of the statistics and regression tests: the lines of
// statistics_oracle.py and a comparison of series within a relative
// tolerance.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "builtin_test_blocks.h"

namespace qor_formula_test {

// Invalid slots must match exactly, others within tolerance times the larger
// of 1 and the wanted value.
inline void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance,
                       const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    if (want[i] == kNone || got[i] == kNone) {
      EXPECT_EQ(got[i], want[i]) << what << " at " << i;
    } else {
      EXPECT_NEAR(got[i], want[i], tolerance * std::max(1.0, std::fabs(want[i]))) << what << " at " << i;
    }
  }
}

// "name period values..." to values, the series X and Y under their bare
// names; kNone for "x". Empty when the oracle did not run.
inline std::map<std::string, std::vector<double>> StatisticsOracle() {
  std::map<std::string, std::vector<double>> lines;
  const std::string command =
      "/usr/bin/python3 " QOR_SOURCE_DIR "/formula/builtins/tests/statistics_oracle.py";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) return lines;
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, got);
  std::istringstream in(text);
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream words(row);
    std::string name, word;
    words >> name;
    if (name != "X" && name != "Y") {
      words >> word;
      name += " " + word;
    }
    std::vector<double>& values = lines[name];
    while (words >> word) values.push_back(word == "x" ? kNone : std::stod(word));
  }
  return lines;
}

}  // namespace qor_formula_test
