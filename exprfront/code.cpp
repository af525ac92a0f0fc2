#include "exprfront/code.h"

namespace exprfront {

Code::Code() : lineMap(new std::vector<int>), destCode(new std::string) {}

Code::~Code() = default;

bool Code::AddLine(int sourceLine, int destLine) {
  if (sourceLine < 0) return false;
  std::vector<int>& map = *lineMap;
  size_t index = static_cast<size_t>(sourceLine);
  if (map.size() <= index) map.resize(index + 1, -1);
  if (map[index] != -1) return false;
  map[index] = destLine;
  return true;
}

int Code::GetSourceLine(int destLine) const {
  const std::vector<int>& map = *lineMap;
  size_t n = map.size();
  if (n < 2 || map[0] >= destLine || map[n - 1] < destLine) return -1;
  for (size_t i = 0; i < n; ++i)
    if (map[i] >= destLine) return static_cast<int>(i);
  return -1;
}

int Code::GetDestLine(int sourceLine, int& firstLine) const {
  const std::vector<int>& map = *lineMap;
  if (sourceLine < 0 || static_cast<size_t>(sourceLine) >= map.size()) return -1;
  size_t index = static_cast<size_t>(sourceLine);
  // The lines of a source line start after those of the nearest line before
  // it that has an entry; without one there is nothing to measure from.
  size_t before = index;
  while (before > 0 && map[before - 1] == -1) --before;
  if (before == 0) return -1;
  size_t at = index;
  while (map[at] == -1) ++at;  // the last entry is never -1
  firstLine = map[before - 1] + 1;
  return map[at] - firstLine;
}

int Code::GetSourceLines() const {
  size_t n = lineMap->size();
  return n >= 2 ? static_cast<int>(n - 1) : 0;
}

int Code::GetDestLines() const { return lineMap->empty() ? 0 : lineMap->back(); }

const std::string& Code::GetDestCode() const { return *destCode; }

void Code::SetDestCode(const std::string& code) { *destCode = code; }

}  // namespace exprfront
