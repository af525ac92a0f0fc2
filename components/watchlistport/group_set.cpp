/*
 * Keeps each group's code list and value map in step, so every listed code has exactly one value.
 */
#include "components/watchlistport/group_set_internal.h"

namespace watchlistport {

bool WatchGroup::Insert(const std::string& code, uint16_t value) {
  if (code.empty() || codes.size() >= kMaxGroupCodes) return false;
  // The map doubles as the duplicate test: a repeated code keeps its first place and value.
  if (!values.emplace(code, value).second) return false;
  codes.push_back(code);
  return true;
}

bool GroupSet::Empty() const {
  for (const WatchGroup& g : groups)
    if (!g.Empty()) return false;
  return true;
}

}  // namespace watchlistport
