// The nine watch-list groups that every watch-list reader fills and every
// writer reads: group 0 is the main list, groups 1 to 8 the further ones.
// Each group keeps its codes in the order first met and, for each code, its
// group value (normally the group's number; a block file read as a source
// gives the number in its own file name). Codes are GBK text. Plain values:
// one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace watchlistport {

constexpr int kGroupCount = 9;
// A group holds at most this many codes (every listed security of both
// markets is some ten thousand): later codes are ignored, so a hostile file
// cannot make a group grow without end.
constexpr size_t kMaxGroupCodes = 100000;

struct WatchGroup {
  std::vector<std::string> codes;
  std::map<std::string, uint16_t> values;  // byte order, as std::string compares

  // The insert rule: an empty code, a code the group holds already, or one
  // past kMaxGroupCodes is ignored (false); otherwise the code is appended
  // with its value (true).
  bool Insert(const std::string& code, uint16_t value);
  bool Empty() const { return codes.empty(); }
};

struct GroupSet {
  std::array<WatchGroup, kGroupCount> groups;

  WatchGroup& operator[](int group) { return groups[static_cast<size_t>(group)]; }
  const WatchGroup& operator[](int group) const { return groups[static_cast<size_t>(group)]; }
  // True when no group holds a code.
  bool Empty() const;
};

}  // namespace watchlistport
