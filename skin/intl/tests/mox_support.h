// ".mox" bytes written field by field for the tests, apart from catalogc.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mox_test {

inline std::string Word(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                     static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
}

// The header, each pair, and the end mark when `end` is set.
inline std::string Mox(const std::vector<std::pair<std::string, std::string>>& pairs, bool end = true) {
  std::string out = "mox1.0";
  for (const auto& [key, text] : pairs)
    out += Word(static_cast<int32_t>(key.size())) + key + Word(static_cast<int32_t>(text.size())) + text;
  if (end) out += Word(0);
  return out;
}

}  // namespace mox_test
