// The lines an oracle script prints: a name, then one value per bar, "x" for
// a bar left invalid.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formula/runtime/mem_block.h"

namespace qor_formula_test {

inline std::map<std::string, std::vector<double>> OracleLines(const std::string& script) {
  std::map<std::string, std::vector<double>> lines;
  const std::string command = "/usr/bin/python3 " QOR_SOURCE_DIR "/" + script;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) return lines;
  std::string text;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, got);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, word;
    words >> name;
    std::vector<double>& values = lines[name];
    while (words >> word) values.push_back(word == "x" ? qor_formula::kInvalidValue : std::stod(word));
  }
  return lines;
}

}  // namespace qor_formula_test
