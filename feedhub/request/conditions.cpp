/*
 * Turns a request into conditions that can be compared by key. Build has Prepare parse the
 * request, makes the service key and the field keys, then folds the where items into one string or
 * number condition per name. Field names and string values stay views into the attached Request,
 * so its strings must not change while the set is in use. FindCondition then serves the comparison
 * of two sets.
 */
#include "feedhub/request/conditions_internal.h"

#include "feedhub/util/text_key_internal.h"
#include "feedhub/util/text_split_internal.h"

namespace feedhub {

namespace {

uint64_t KeyOf(std::string_view text) {
  return datamodule_util::TextKey(text.data(), static_cast<unsigned>(text.size()));
}

int64_t SaturatedAdd(int64_t v, int64_t d) {
  int64_t out;
  if (__builtin_add_overflow(v, d, &out)) return d > 0 ? INT64_MAX : INT64_MIN;
  return out;
}

}  // namespace

void FieldCondition::Build(const std::vector<std::string>& fields) {
  specified = true;
  for (const std::string& f : fields) {
    // A list such as "a,,b" yields an empty name. When no other names come, has_fields stays false
    // and the fields restrict nothing.
    if (f.empty()) continue;
    has_fields = true;
    names.push_back(f);
    keys.insert(KeyOf(f));
  }
}

void FieldCondition::Clear() {
  specified = has_fields = false;
  names.clear();
  keys.clear();
}

bool StringCondition::Add(const WhereItem& item) {
  specified = true;
  if (item.op != kOpEqual) return true;
  raw = item.value;
  if (!raw.empty()) has_values = true;
  // Every piece is a value, the empty ones and the one after the last ",".
  for (size_t from = 0;;) {
    size_t comma = raw.find(',', from);
    std::string_view piece =
        raw.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
    values.push_back(piece);
    value_keys.push_back(KeyOf(piece));
    key_set.insert(value_keys.back());
    if (comma == std::string_view::npos) break;
    // After a trailing "," from equals the size of raw, where substr still gives an empty piece
    // instead of throwing.
    from = comma + 1;
  }
  return true;
}

bool NumberCondition::Add(const WhereItem& item) {
  specified = true;
  if (item.value.empty()) return true;
  int64_t v = TextToInt64(item.value.data(), item.value.size());
  switch (item.op) {
    case kOpLess: v = SaturatedAdd(v, -1); [[fallthrough]];
    case kOpLessEqual:
      if (v < upper) upper = v;
      has_upper = true;
      break;
    case kOpGreater: v = SaturatedAdd(v, 1); [[fallthrough]];
    case kOpGreaterEqual:
      // "x>=5;x>7" gives max(5, 8) = 8. A bound below kStartLower leaves lower as it is but still
      // sets has_lower.
      if (v > lower) lower = v;
      has_lower = true;
      break;
    default: break;  // "=" narrows no range
  }
  return true;
}

bool ConditionSet::Prepare() {
  if (!request_) return false;
  // A failed parse leaves the request reset, so the view is then built without fields or where
  // items.
  request_->Parse();
  return true;
}

bool ConditionSet::Build() {
  if (built_) return true;
  built_ = true;
  if (!Prepare()) return false;
  const Request& r = *request_;
  service_.specified = service_.built = true;
  service_.key = RequestKey(r);
  field_.Build(r.fields);
  for (const WhereItem& item : r.where) {
    if (item.name.empty() || item.value.empty()) continue;
    auto it = conditions_.find(item.name);
    if (it == conditions_.end()) {
      // The first item of a name decides the kind for all its items.
      std::unique_ptr<CondBase> made;
      // So "x=5;x>3" keeps only the value 5, and "x>3;x=5" only the lower bound 4.
      if (item.op == kOpEqual) {
        made.reset(new StringCondition);
      } else {
        made.reset(new NumberCondition);
      }
      it = conditions_.emplace(item.name, std::move(made)).first;
    }
    if (it->second->type() == kCondString) {
      static_cast<StringCondition*>(it->second.get())->Add(item);
    } else {
      static_cast<NumberCondition*>(it->second.get())->Add(item);
    }
  }
  return true;
}

void ConditionSet::Clear() {
  service_ = ServiceCondition();
  field_.Clear();
  conditions_.clear();
  built_ = false;
}

void ConditionSet::RekeyService() {
  if (built_ && request_) service_.key = RequestKey(*request_);
}

const CondBase* ConditionSet::FindCondition(const std::string& name, int32_t type) const {
  // Byte order, not length, decides between several tails: for "abc" with "bc" and "c" held, "c"
  // is returned.
  for (auto it = conditions_.rbegin(); it != conditions_.rend(); ++it) {
    if (it->second->type() != type) continue;
    const std::string& own = it->first;
    if (datamodule_util::EndsWith(static_cast<unsigned>(own.size()), name, own.c_str()))
      return it->second.get();
  }
  return nullptr;
}

}  // namespace feedhub
