/*
 * Folds a new request into the pending ones. The table is asked for related members: with none, a
 * fresh copy of the request is filed; a single one that covers it leaves the table as it was;
 * otherwise they and the new one become one wider request that takes their place. The fold starts
 * from the oldest related member, loosens fields, conditions and row range member by member, and
 * writes canonical text from which the new view is built.
 */
#include "feedhub/request/request_manager_internal.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "feedhub/module/feedhub_log_internal.h"

namespace feedhub {

namespace {

// Shortest first, texts of equal length in byte order.
struct ShortFirst {
  // The byte order breaks ties between texts of equal length, so the set drops only true
  // duplicates. Plain numbers come out by value: "9" before "10" before "11".
  bool operator()(const std::string& a, const std::string& b) const {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  }
};
using TextSet = std::set<std::string, ShortFirst>;

struct Range {
  bool has_lower;
  bool has_upper;
  int64_t lower;
  int64_t upper;
};

// Count 0 becomes a very large number, so that an open range adds and compares like any other;
// JoinRanges turns a length of that size back into 0.
int64_t Rows(int32_t count) { return count == 0 ? 0x3FFFFFFF : count; }

// Joins (start, count) with another range; different signs give everything.
void JoinRanges(int32_t& start, int32_t& count, int32_t other_start, int32_t other_count) {
  // A row counted from the front and one counted from the end cannot be ordered without the total
  // number of rows.
  if ((start < 0) != (other_start < 0)) {
    start = 1;
    count = 0;
    return;
  }
  int64_t a = Rows(count), b = Rows(other_count);
  if (start < 0) {
    // From row -10 at most 10 rows remain, so a longer count is cut and the end cannot pass 0.
    // (-10, 0) and (-30, 10) both get length 10; first is -30, end is 0, and the join is (-30,
    // 30).
    a = std::min<int64_t>(a, -int64_t{start});
    b = std::min<int64_t>(b, -int64_t{other_start});
  }
  // The join is one unbroken span, so rows between the two are taken in: (1, 10) and (21, 5) give
  // first 1, end 26, count 25.
  int64_t first = std::min<int64_t>(start, other_start);
  int64_t end = std::max<int64_t>(start + a, other_start + b);
  int64_t joined = end - first;
  start = static_cast<int32_t>(first);
  count = joined > 0x3FFFFFFE ? 0 : static_cast<int32_t>(joined);
}

}  // namespace

ParsedRequst* CRequestManager::NewParsedRequst() { return new ParsedRequst; }

ParsedPtr CRequestManager::MakeParsedRequst(RequestPtr request) {
  ParsedPtr view(NewParsedRequst());
  view->Attach(std::move(request));
  view->Build();
  return view;
}

int CRequestManager::SearchRelated(std::vector<ParsedPtr>& out, const ParsedPtr& r) {
  return table_.Query(out, r);
}

int CRequestManager::MergeOrAdd(std::vector<ParsedPtr>& related, const ParsedPtr& r, ParsedPtr& to_send) {
  if (table_.Query(related, r) == 0) {
    to_send =
        MakeParsedRequst(std::make_shared<Request>(r->request() ? r->request()->text : std::string()));
    table_.Add(to_send);
    return kAdded;
  }
  if (related.size() == 1 && IsCoveredBy(r->conditions(), related.front()->conditions()))
    return kAbsorbed;
  // r goes last, so the oldest pending request stays in front and gives the merged one its
  // service, extra parameters and response mode. It comes off again below, since related must hold
  // just the replaced requests.
  related.push_back(r);
  RequestPtr merged = BuildMerged(related, r->request() ? r->request()->id : 0);
  to_send = MakeParsedRequst(merged);
  related.pop_back();
  for (const ParsedPtr& old : related) table_.Remove(old);
  table_.Add(to_send);
  return kMerged;
}

RequestPtr CRequestManager::BuildMerged(const std::vector<ParsedPtr>& members, int32_t id) {
  if (members.empty() || !members.front()->request()) return nullptr;
  FeedHubLog* log = FeedHubLog::GetInstance();
  const Request& first = *members.front()->request();
  bool every_field = false;  // a member without fields asks for all of them
  TextSet fields;
  std::map<std::string, TextSet> strings;
  std::map<std::string, Range> numbers;
  int32_t start = first.start, count = first.count, response_times = first.response_times;
  int32_t smallest_timeout = 600;
  bool timeout_given = false;
  for (size_t i = 0; i < members.size(); ++i) {
    const ParsedRequst& member = *members[i];
    const ConditionSet& c = member.conditions();
    const Request* r = member.request().get();
    if (!r) continue;
    if (log->Enabled(kLogDebug)) log->Write(kLogDebug, "合并请求：%s", r->text.c_str());
    if (!every_field) {
      if (c.field().has_fields) {
        for (std::string_view name : c.field().names) fields.emplace(name);
      } else {
        every_field = true;
        fields.clear();
      }
    }
    // A member without a cache time-out counts as 600 seconds.
    int32_t own_timeout = r->cache_timeout < 0 ? 600 : r->cache_timeout;
    // The missing time-out takes part in the minimum: one member with 900 and one without give
    // 600, not 900.
    smallest_timeout = i == 0 ? own_timeout : std::min(smallest_timeout, own_timeout);
    if (r->cache_timeout >= 0) timeout_given = true;
    // The first member sets the starting conditions; later members can loosen or drop them but
    // never add a name.
    if (i == 0) {
      for (const auto& entry : c.conditions()) {
        if (entry.second->type() == kCondString) {
          auto* s = static_cast<const StringCondition*>(entry.second.get());
          if (s->has_values) strings[entry.first] = TextSet(s->values.begin(), s->values.end());
        } else {
          auto* n = static_cast<const NumberCondition*>(entry.second.get());
          numbers[entry.first] = Range{n->has_lower, n->has_upper, n->lower, n->upper};
        }
      }
      continue;
    }
    // Whether this member asks for more than the merged conditions so far.
    bool widened = c.conditions().size() != strings.size() + numbers.size();
    // A,B met by B,C becomes A,B,C and counts as widened; a member without values for the name
    // removes it altogether.
    for (auto it = strings.begin(); it != strings.end();) {
      auto* s = static_cast<const StringCondition*>(c.FindCondition(it->first, kCondString));
      if (!s || !s->has_values) {
        widened = true;
        it = strings.erase(it);
        continue;
      }
      for (std::string_view v : s->values)
        if (it->second.emplace(v).second) widened = true;
      ++it;
    }
    for (auto& entry : numbers) {
      Range& range = entry.second;
      auto* n = static_cast<const NumberCondition*>(c.FindCondition(entry.first, kCondNumber));
      bool lower = n && n->has_lower, upper = n && n->has_upper;
      // Bounds only move outward, and one the member lacks is lifted: 10 to 20 met by 15 to 30
      // keeps 10 and takes 30.
      if (range.has_lower && (!lower || n->lower < range.lower)) {
        widened = true;
        range.has_lower = lower;
        if (lower) range.lower = n->lower;
      }
      if (range.has_upper && (!upper || n->upper > range.upper)) {
        widened = true;
        range.has_upper = upper;
        if (upper) range.upper = n->upper;
      }
    }
    // (1, 0) is already everything, so after one widening member the range stays open for all
    // later ones.
    if (!(start == 1 && count == 0)) {
      if (widened) {
        start = 1;
        count = 0;
      } else {
        JoinRanges(start, count, r->start, r->count);
      }
    }
    if (response_times != -1)
      response_times = r->response_times == -1 ? -1 : std::max(response_times, r->response_times);
  }

  auto merged = std::make_shared<Request>();
  merged->id = id;
  merged->service = first.service;
  merged->extra = first.extra;
  merged->response_mode = first.response_mode;
  merged->start = start;
  merged->count = count;
  merged->response_times = response_times;
  merged->cache_timeout = timeout_given ? smallest_timeout : -1;
  merged->fields.assign(fields.begin(), fields.end());
  for (const auto& entry : strings) {
    std::string values;
    for (auto v = entry.second.begin(); v != entry.second.end(); ++v) {
      if (v != entry.second.begin()) values += ",";
      values += *v;
    }
    merged->where.push_back(WhereItem{entry.first, kOpEqual, values});
  }
  for (const auto& entry : numbers) {
    if (entry.second.has_lower)
      merged->where.push_back(
          WhereItem{entry.first, kOpGreaterEqual, std::to_string(entry.second.lower)});
    if (entry.second.has_upper)
      merged->where.push_back(WhereItem{entry.first, kOpLessEqual, std::to_string(entry.second.upper)});
  }
  merged->ToCanonical(merged->text);
  if (log->Enabled(kLogDebug)) log->Write(kLogDebug, "新的请求：%s", merged->text.c_str());
  return merged;
}

}  // namespace feedhub
