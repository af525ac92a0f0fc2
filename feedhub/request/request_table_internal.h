// The table of pending requests: every request feedhub has sent and not yet
// finished, indexed by its conditions, so that a new request is compared
// only with the pending ones that share its kind of data and overlap it.
//
// Members are condition views held by shared pointer. A member is filed
// under its service key; one with response_mode 0 also under each field key
// (0 without fields), under each value key of its string conditions (0 when
// it lacks the condition or gives no values) and under the bounds of its
// number conditions (the starting bounds when it lacks the condition or a
// bound), in one index per condition name. An index, once made, stays; the
// members that lack its condition are filed under its "lacking" entries.
// Every comparison goes through 64-bit keys. One thread, no lock.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "feedhub/request/conditions_internal.h"

namespace feedhub {

class RequestTable {
 public:
  RequestTable() = default;
  RequestTable(const RequestTable&) = delete;
  RequestTable& operator=(const RequestTable&) = delete;

  // Files a built view in every index; a member already held stays as it is.
  // Always true.
  bool Add(const ParsedPtr& request);
  // Takes a member out of every index where it was filed; nothing for a
  // view that is not a member.
  void Remove(const ParsedPtr& request);
  // Fills result with the members related to r, oldest first, and returns
  // their number: the same service key and, for r with response_mode 0, a
  // shared field key (or no fields), a shared value key (or no values) for
  // each of r's string conditions with an index, and an overlapping range
  // for each of its number conditions with an index.
  int Query(std::vector<ParsedPtr>& result, const ParsedPtr& r) const;
  // Empties every index (also done when the table is destroyed).
  void Clear();

  size_t size() const { return members_.size(); }
  // Changes with every Add, Remove and Clear that changes the members, and
  // is never the same for two tables or two states of one (while the process
  // lives): equal versions mean Query gives what it gave before.
  uint64_t version() const { return version_; }
  bool Contains(const ParsedPtr& request) const { return seq_of_.count(request.get()) != 0; }

 private:
  using Seq = uint64_t;  // the order members came in
  using KeyIndex = std::set<std::pair<uint64_t, Seq>>;
  using BoundIndex = std::set<std::pair<int64_t, Seq>>;
  struct RangeIndex {
    BoundIndex lower;
    BoundIndex upper;
  };
  // Where a member is filed, as it was filed.
  struct Member {
    ParsedPtr request;
    bool filed = false;  // response_mode 0: in the field and condition indexes
    uint64_t service_key = 0;
    std::vector<uint64_t> field_keys;
    std::map<std::string, std::vector<uint64_t>> string_keys;
    std::map<std::string, std::pair<int64_t, int64_t>> bounds;
  };

  KeyIndex::const_iterator KeyBegin(const KeyIndex& index, uint64_t key) const;
  KeyIndex::const_iterator KeyEnd(const KeyIndex& index, uint64_t key) const;
  KeyIndex& StringIndex(const std::string& name);
  RangeIndex& RangeIndexOf(const std::string& name);
  // Whether m passes every restriction r puts on it.
  bool Related(const Member& m, const ConditionSet& r) const;
  static uint64_t NextVersion();

  // One list of candidates Query may take them from.
  struct Source {
    const KeyIndex* keys_index = nullptr;  // the members under keys and 0
    const ConditionKeys* keys = nullptr;
    BoundIndex::const_iterator begin, end;  // or a range of bounds
  };

  std::map<Seq, Member> members_;
  std::unordered_map<const ParsedRequst*, Seq> seq_of_;
  KeyIndex key_index_;
  KeyIndex field_index_;
  std::map<std::string, KeyIndex> string_indexes_;
  std::map<std::string, RangeIndex> number_indexes_;
  Seq next_seq_ = 0;
  uint64_t version_ = NextVersion();
  // Query's working lists, kept so that a query does not allocate them.
  mutable std::vector<Source> sources_;
  mutable std::vector<Seq> candidates_;
  mutable std::vector<Seq> found_;
};

}  // namespace feedhub
