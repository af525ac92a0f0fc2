/*
 * Keeps pending requests in ordered indexes and finds those that overlap a new one. Add gives each
 * member a growing sequence number and files it by hashed keys and number bounds, recording in the
 * member exactly where, so that Remove can undo it. Query picks a short list of candidates from
 * the indexes and lets Related decide on each from the recorded keys. The sequence number is the
 * second half of every index entry, which keeps entries with equal keys apart and lets results
 * come out oldest first.
 */
#include "feedhub/request/request_table_internal.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>

#include "base/runtime/high_timer.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/util/timing_internal.h"

namespace feedhub {

namespace {

// The highest sequence number closes a search: the entries of key k lie between {k, 0} and {k,
// kLastSeq}.
constexpr uint64_t kLastSeq = std::numeric_limits<uint64_t>::max();

// Counts the entries of a range, stopping at cap.
template <typename It>
size_t CountUpTo(It begin, It end, size_t cap) {
  // Set iterators cannot be subtracted, so counting walks the entries; the cap bounds that walk. A
  // result equal to cap means "cap or more".
  size_t n = 0;
  for (; begin != end && n < cap; ++begin) ++n;
  return n;
}

// Key 0 on the filed side stands for "not restricted" and matches whatever is asked. Filed {5, 7}
// against asked {7, 9} shares 7; filed {0} shares with any set, even an empty one.
bool SharesKey(const std::vector<uint64_t>& filed, const ConditionKeys& asked) {
  for (uint64_t k : filed)
    if (k == 0 || asked.count(k)) return true;
  return false;
}

}  // namespace

RequestTable::KeyIndex::const_iterator RequestTable::KeyBegin(const KeyIndex& index, uint64_t key) const {
  return index.lower_bound({key, 0});
}

RequestTable::KeyIndex::const_iterator RequestTable::KeyEnd(const KeyIndex& index, uint64_t key) const {
  return index.upper_bound({key, kLastSeq});
}

RequestTable::KeyIndex& RequestTable::StringIndex(const std::string& name) {
  // An index is made when the first request with that condition arrives. Add calls this before the
  // new member enters members_, so the loop below files just the older ones under 0 and the new
  // one is not filed twice.
  auto it = string_indexes_.find(name);
  if (it != string_indexes_.end()) return it->second;
  KeyIndex& index = string_indexes_[name];
  // The members already here lack the condition: they are filed under 0.
  for (auto& entry : members_) {
    if (!entry.second.filed) continue;
    // The key is noted in the member as well, because Remove erases only what is recorded there
    // and Related reads the keys from there.
    entry.second.string_keys[name] = {0};
    index.insert({0, entry.first});
  }
  return index;
}

RequestTable::RangeIndex& RequestTable::RangeIndexOf(const std::string& name) {
  auto it = number_indexes_.find(name);
  if (it != number_indexes_.end()) return it->second;
  RangeIndex& index = number_indexes_[name];
  // The older members get the starting bounds, which stand for an open range, so that a search by
  // bounds still finds them.
  for (auto& entry : members_) {
    if (!entry.second.filed) continue;
    entry.second.bounds[name] = {kStartLower, kStartUpper};
    index.lower.insert({kStartLower, entry.first});
    index.upper.insert({kStartUpper, entry.first});
  }
  return index;
}

uint64_t RequestTable::NextVersion() {
  // One counter serves all tables, so no two of them share a version. Relaxed order is enough
  // because only the uniqueness of the number matters.
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool RequestTable::Add(const ParsedPtr& request) {
  // A null view or a present member leaves the version as it is, so results remembered under that
  // version stay valid.
  if (!request || Contains(request)) return true;
  version_ = NextVersion();
  const ConditionSet& c = request->conditions();
  Seq seq = next_seq_++;
  Member m;
  m.request = request;
  m.service_key = c.service().key;
  // Members of another response mode, or without a request, are entered under the service key
  // alone, and Related turns them down as soon as a field or an indexed condition restricts the
  // search.
  m.filed = request->request() && request->request()->response_mode == 0;
  key_index_.insert({m.service_key, seq});
  if (m.filed) {
    if (c.field().has_fields) {
      m.field_keys.assign(c.field().keys.begin(), c.field().keys.end());
    } else {
      m.field_keys = {0};
    }
    for (uint64_t k : m.field_keys) field_index_.insert({k, seq});
    for (const auto& entry : c.conditions()) {
      const std::string& name = entry.first;
      if (entry.second->type() == kCondString) {
        auto* s = static_cast<const StringCondition*>(entry.second.get());
        KeyIndex& index = StringIndex(name);
        std::vector<uint64_t> keys;
        if (s->has_values) {
          keys.assign(s->key_set.begin(), s->key_set.end());
        } else {
          keys = {0};
        }
        for (uint64_t k : keys) index.insert({k, seq});
        m.string_keys[name] = std::move(keys);
      } else {
        auto* n = static_cast<const NumberCondition*>(entry.second.get());
        RangeIndex& index = RangeIndexOf(name);
        index.lower.insert({n->lower, seq});
        index.upper.insert({n->upper, seq});
        m.bounds[name] = {n->lower, n->upper};
      }
    }
    // Indexes of conditions this request lacks file it as lacking.
    for (auto& index : string_indexes_) {
      // The conditions the request does have were recorded above; skipping them here keeps 0 from
      // being added beside its real keys, which would make it match every value.
      if (m.string_keys.count(index.first)) continue;
      m.string_keys[index.first] = {0};
      index.second.insert({0, seq});
    }
    for (auto& index : number_indexes_) {
      if (m.bounds.count(index.first)) continue;
      m.bounds[index.first] = {kStartLower, kStartUpper};
      index.second.lower.insert({kStartLower, seq});
      index.second.upper.insert({kStartUpper, seq});
    }
  }
  // The view's address is the key. The member holds the view by shared pointer, so the address
  // cannot be reused by another view while it is filed.
  seq_of_[request.get()] = seq;
  members_.emplace(seq, std::move(m));
  return true;
}

void RequestTable::Remove(const ParsedPtr& request) {
  if (!request) return;
  auto found = seq_of_.find(request.get());
  if (found == seq_of_.end()) return;
  version_ = NextVersion();
  Seq seq = found->second;
  auto it = members_.find(seq);
  // m refers into members_, so the index entries are erased first and the member itself last.
  const Member& m = it->second;
  key_index_.erase({m.service_key, seq});
  if (m.filed) {
    for (uint64_t k : m.field_keys) field_index_.erase({k, seq});
    for (const auto& entry : m.string_keys)
      for (uint64_t k : entry.second) string_indexes_[entry.first].erase({k, seq});
    for (const auto& entry : m.bounds) {
      RangeIndex& index = number_indexes_[entry.first];
      index.lower.erase({entry.second.first, seq});
      index.upper.erase({entry.second.second, seq});
    }
  }
  members_.erase(it);
  seq_of_.erase(found);
}

void RequestTable::Clear() {
  // Clearing an empty table changes no result and keeps the version. The sequence counter runs on,
  // so numbers are not used twice.
  if (!members_.empty()) version_ = NextVersion();
  members_.clear();
  seq_of_.clear();
  key_index_.clear();
  field_index_.clear();
  string_indexes_.clear();
  number_indexes_.clear();
}

bool RequestTable::Related(const Member& m, const ConditionSet& r) const {
  if (m.service_key != r.service().key) return false;
  if (r.field().has_fields && (!m.filed || !SharesKey(m.field_keys, r.field().keys))) return false;
  for (const auto& entry : r.conditions()) {
    const std::string& name = entry.first;
    if (entry.second->type() == kCondString) {
      auto* s = static_cast<const StringCondition*>(entry.second.get());
      // Without an index for the name no filed member restricts it, so the condition cannot rule
      // anything out.
      if (!s->has_values || !string_indexes_.count(name)) continue;
      if (!m.filed) return false;
      auto keys = m.string_keys.find(name);
      if (keys == m.string_keys.end() || !SharesKey(keys->second, s->key_set)) return false;
    } else {
      auto* n = static_cast<const NumberCondition*>(entry.second.get());
      if ((!n->has_lower && !n->has_upper) || !number_indexes_.count(name)) continue;
      if (!m.filed) return false;
      auto bounds = m.bounds.find(name);
      if (bounds == m.bounds.end()) return false;
      // Ranges that only touch count as overlapping: a member filed as 10 to 20 passes a lower
      // bound of 20 and fails one of 21.
      if (n->has_lower && bounds->second.second < n->lower) return false;
      if (n->has_upper && bounds->second.first > n->upper) return false;
    }
  }
  return true;
}

int RequestTable::Query(std::vector<ParsedPtr>& result, const ParsedPtr& rp) const {
  FeedHubLog* log = FeedHubLog::GetInstance();
  std::optional<qor_base::CHighTimer> timer;
  if (log->Enabled(kLogDebug)) timer.emplace();
  // The lists are the table's own, kept between queries: nothing here
  // queries again, and a query allocates nothing once they have grown.
  std::vector<Seq>& found = found_;
  found.clear();
  const ConditionSet& r = rp->conditions();
  const uint64_t key = r.service().key;
  auto service_begin = KeyBegin(key_index_, key), service_end = KeyEnd(key_index_, key);
  constexpr size_t kFew = 4;
  if (service_begin != service_end && rp->request() && rp->request()->response_mode == 0 &&
      CountUpTo(service_begin, service_end, kFew + 1) <= kFew) {
    // A few members of this kind of data: each is tested as it stands, which
    // costs less than choosing a list (the tests decide alone either way).
    for (auto it = service_begin; it != service_end; ++it)
      if (Related(members_.at(it->second), r)) found.push_back(it->second);
  } else if (service_begin != service_end && rp->request() && rp->request()->response_mode == 0) {
    // The candidates come from the smallest of the lists the indexes give,
    // the likely short ones counted first so the others stop early; every
    // restriction is then tested on each candidate's own keys.
    std::vector<Source>& sources = sources_;
    // Entries left from the last query hold iterators that a later Remove may have made invalid,
    // so the list is emptied before use.
    sources.clear();
    for (const auto& entry : r.conditions()) {
      if (entry.second->type() == kCondString) {
        auto* s = static_cast<const StringCondition*>(entry.second.get());
        auto index = string_indexes_.find(entry.first);
        if (s->has_values && index != string_indexes_.end())
          sources.push_back({&index->second, &s->key_set, {}, {}});
      }
    }
    for (const auto& entry : r.conditions()) {
      if (entry.second->type() != kCondNumber) continue;
      auto* n = static_cast<const NumberCondition*>(entry.second.get());
      auto index = number_indexes_.find(entry.first);
      if (index == number_indexes_.end()) continue;
      const BoundIndex& uppers = index->second.upper;
      const BoundIndex& lowers = index->second.lower;
      // Overlap with a lower bound means the member's upper bound is not below it: for n->lower
      // 15, the entries from {15, 0} to the end of the upper index. The upper bound is searched
      // the other way round, in the lower index.
      if (n->has_lower)
        sources.push_back({nullptr, nullptr, uppers.lower_bound({n->lower, 0}), uppers.end()});
      if (n->has_upper)
        sources.push_back({nullptr, nullptr, lowers.begin(), lowers.upper_bound({n->upper, kLastSeq})});
    }
    if (r.field().has_fields) sources.push_back({&field_index_, &r.field().keys, {}, {}});
    // Counts members under 0 as well, since they match any key. A member under two asked keys
    // counts twice, so the number may be too high; that affects only which list is chosen, not the
    // result.
    auto count = [this](const Source& s, size_t cap) {
      if (!s.keys_index) return CountUpTo(s.begin, s.end, cap);
      size_t n = CountUpTo(KeyBegin(*s.keys_index, 0), KeyEnd(*s.keys_index, 0), cap);
      for (auto k = s.keys->begin(); k != s.keys->end() && n < cap; ++k)
        if (*k != 0) n += CountUpTo(KeyBegin(*s.keys_index, *k), KeyEnd(*s.keys_index, *k), cap - n);
      return n;
    };
    size_t best = std::numeric_limits<size_t>::max();
    const Source* chosen = nullptr;
    for (const Source& s : sources) {
      // The best count so far is the cap, so a longer list is walked no further than the shortest
      // one known.
      size_t n = count(s, best);
      if (n < best) {
        best = n;
        chosen = &s;
      }
    }
    std::vector<Seq>& candidates = candidates_;
    candidates.clear();
    // The plain service list is used when no condition gives a source or when it is shorter than
    // the best one. It is in sequence order already and needs no sort.
    if (!chosen || CountUpTo(service_begin, service_end, best) < best) {
      for (auto it = service_begin; it != service_end; ++it) candidates.push_back(it->second);
    } else if (chosen->keys_index) {
      const KeyIndex& index = *chosen->keys_index;
      for (auto it = KeyBegin(index, 0); it != KeyEnd(index, 0); ++it) candidates.push_back(it->second);
      for (uint64_t k : *chosen->keys)
        if (k != 0)
          for (auto it = KeyBegin(index, k); it != KeyEnd(index, k); ++it)
            candidates.push_back(it->second);
      // Entries come grouped by key, and a member with several asked keys appears several times.
      // Sorting by sequence number restores the age order and brings the repeats together for
      // unique.
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    } else {
      for (auto it = chosen->begin; it != chosen->end; ++it) candidates.push_back(it->second);
      // The entries come in order of their bounds, so they are sorted by age; a member has one
      // entry in a bound index, so there are no repeats.
      std::sort(candidates.begin(), candidates.end());
    }
    for (Seq seq : candidates)
      if (Related(members_.at(seq), r)) found.push_back(seq);
  } else {
    // Any other mode: the service key covers the whole request.
    for (auto it = service_begin; it != service_end; ++it) found.push_back(it->second);
  }
  // Members are appended behind whatever result already holds, while the returned number counts
  // just those found here.
  for (Seq seq : found) result.push_back(members_.at(seq).request);
  if (timer)
    log->Write(kLogDebug, "请求表查询(%d) %s", static_cast<int>(found.size()),
               datamodule_util::ElapsedText(*timer, false));
  return static_cast<int>(found.size());
}

}  // namespace feedhub
