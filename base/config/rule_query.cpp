/*
 * Picks the first rule that fits the caller's conditions, filling gaps from a one-row table
 * fetched through the callback. Select sets the rule's target and tests its conditions with Holds,
 * which asks TextValue for text and Range for numbers. Both look at the caller's conditions first
 * and reach the table through DataColumn and Data only when those give nothing. The table is
 * cached for the current target, so tests change the query's state.
 */
#include "base/config/rule_query_internal.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "base/log/qor_log.h"
#include "base/text/request_value.h"

namespace qor_base {
namespace rules {

namespace {

// The type letters of the table's schema, " chiqfdstCHIQbTpv", by code.
constexpr int kTypeFixedText = 1;  // c
constexpr int kTypeShort = 2, kTypeInt = 3, kTypeInt64 = 4, kTypeFloat = 5, kTypeDouble = 6;
constexpr int kTypeText = 7;  // s
constexpr int kTypeUint = 11, kTypeUint64 = 12, kTypeTime = 14;

}  // namespace

RuleQuery::RuleQuery(std::string text, std::vector<Condition> conditions, CfgDataCallback callback,
                     const TargetMap* targets)
    : text_(std::move(text)),
      conditions_(std::move(conditions)),
      callback_(callback),
      targets_(targets) {}

// The query owns the table the callback returned.
RuleQuery::~RuleQuery() { table_destory(data_); }

const RuleRecord* RuleQuery::Select(const RuleFile& file) {
  for (const RuleRecord& rule : file.rules) {
    // Must come before the conditions, which read the current target's data. Neighbouring rules
    // with one target share a fetch; targets A, B, A can cost three.
    SetTarget(rule.target.empty() ? file.target : rule.target);
    for (const auto& block : rule.conditions) {
      // Conditions in a block must all hold, while one block is enough for the rule. A block
      // without conditions holds.
      bool all = true;
      for (const RuleCondition& condition : block) {
        if (!Holds(condition)) {
          all = false;
          break;
        }
      }
      if (all) return &rule;
    }
  }
  return nullptr;
}

void RuleQuery::SetTarget(const std::string& target) {
  if (target == target_) return;
  target_ = target;
  table_destory(data_);
  // Cleared along with the flag, so a target that yields no data cannot hand out the released
  // table.
  data_ = nullptr;
  fetched_ = false;
}

std::string RuleQuery::Request(const Target& target) const {
  std::string request = target.service + "&where=";
  if (target.where_fields.empty()) {
    // The condition text as it stands, less any piece that would add keys.
    std::string_view rest(text_);
    bool first = true;
    for (;;) {
      size_t cut = rest.find(';');
      std::string_view piece = rest.substr(0, cut);
      // "a=1;b=2&c=3;d=4" is sent as "a=1;d=4"; the separator goes in only between pieces that are
      // kept.
      if (piece.find('&') == std::string_view::npos) {
        if (!first) request += ';';
        request.append(piece.data(), piece.size());
        first = false;
      }
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
    return request;
  }
  std::string_view fields(target.where_fields);
  for (;;) {
    size_t cut = fields.find(';');
    const std::string_view field = fields.substr(0, cut);
    // The fields set the order, and one field may take several conditions: "age>1;age<9" sends
    // both. A field without conditions adds nothing.
    for (const Condition& c : conditions_) {
      if (c.name != field) continue;
      if (!IsSafeRequestValue(c.value)) {
        QorLog::GetInstance()->OutputA(LogFormat(QorLog::kWarning),
                                       "配置规则：条件%s的值含请求保留字符，不放进请求", c.name.c_str());
        continue;
      }
      request += c.name;
      request += CodeText(c.code);
      request += c.value;
      request += ';';
    }
    if (cut == std::string_view::npos) break;
    fields.remove_prefix(cut + 1);
  }
  return request;
}

table_t* RuleQuery::Data() {
  if (fetched_) return data_;
  // Set before the checks, so a failed fetch is remembered too and the callback is not asked again
  // for this target.
  fetched_ = true;
  if (!callback_ || target_.empty() || !targets_) return nullptr;
  auto it = targets_->find(target_);
  if (it == targets_->end()) return nullptr;
  data_ = static_cast<table_t*>(callback_(Request(it->second).c_str()));
  return data_;
}

int RuleQuery::DataColumn(const std::string& name) {
  table_t* data = Data();
  if (!data || table_rows(data) != 1) return -1;
  return table_col_index(data, name.c_str());
}

bool RuleQuery::TextValue(const std::string& name, std::string* out) {
  // The first "=" condition wins, even with a numeric value; other operators are left to Range.
  for (const Condition& c : conditions_) {
    if (c.name == name && c.code == kEqual) {
      *out = c.value;
      return true;
    }
  }
  const int col = DataColumn(name);
  if (col < 0) return false;
  switch (table_col_type(data_, col)) {
    case kTypeFixedText: {
      const char* cell = static_cast<const char*>(table_get_buff(data_, 0, col));
      const int width = table_col_size(data_, col);
      if (!cell || width <= 0) return false;
      // A padded cell's text ends at its first zero byte.
      out->assign(cell, strnlen(cell, static_cast<size_t>(width)));
      return true;
    }
    case kTypeText: {
      const char* text = table_get_str(data_, 0, col);
      out->assign(text ? text : "");
      return true;
    }
    // Other column types are no text, which sends Holds on to the numeric comparison.
    default: return false;
  }
}

// Starts from the full range of double and lets each condition narrow it. Strict bounds move by
// 0.000001 to become closed ones: "x>3;x<=8" gives 3.000001 to 8. Contradictions such as "x>5;x<3"
// leave lower above upper and return false.
bool RuleQuery::Range(const std::string& name, double* lower, double* upper) {
  *lower = -DBL_MAX;
  *upper = DBL_MAX;
  bool narrowed = false;
  for (const Condition& c : conditions_) {
    if (c.name != name || !IsPlainNumber(c.value)) continue;
    narrowed = true;
    const double v = atof(c.value.c_str());
    switch (c.code) {
      case kLess: *upper = std::min(*upper, v - 0.000001); break;
      case kLessEqual: *upper = std::min(*upper, v); break;
      case kEqual:
        *upper = std::min(*upper, v);
        *lower = std::max(*lower, v);
        break;
      case kGreater: *lower = std::max(*lower, v + 0.000001); break;
      case kGreaterEqual: *lower = std::max(*lower, v); break;
    }
  }
  // The table counts only when no condition gave a number; the two sources are never combined.
  if (!narrowed) {
    const int col = DataColumn(name);
    if (col < 0) return false;
    double e;
    switch (table_col_type(data_, col)) {
      case kTypeShort: e = table_get_short(data_, 0, col); break;
      case kTypeInt: e = table_get_int(data_, 0, col); break;
      case kTypeInt64: e = static_cast<double>(table_get_int64(data_, 0, col)); break;
      case kTypeFloat: e = table_get_float(data_, 0, col); break;
      case kTypeDouble: e = table_get_double(data_, 0, col); break;
      case kTypeUint: e = table_get_uint(data_, 0, col); break;
      case kTypeUint64: e = static_cast<double>(table_get_uint64(data_, 0, col)); break;
      case kTypeTime: e = 0; break;
      default: return false;
    }
    *upper = std::min(*upper, e);
    *lower = std::max(*lower, e);
  }
  return *lower <= *upper;
}

bool RuleQuery::Holds(const RuleCondition& condition) {
  double lower, upper;
  if (condition.code == kEqual) {
    std::string text;
    // Once the name has a text, the pattern alone decides; there is no numeric second try.
    if (TextValue(condition.name, &text)) return condition.pattern && condition.pattern->Matches(text);
    if (!IsPlainNumber(condition.value) || !Range(condition.name, &lower, &upper)) return false;
    const double v = atof(condition.value.c_str());
    // A single value has both ends equal. For a range either end will do: 5 to 9 meets "=5" and
    // "=9", not "=7".
    return v == lower || v == upper;
  }
  const double v = atof(condition.value.c_str());
  if (!Range(condition.name, &lower, &upper)) return false;
  // The whole range must satisfy the rule. A query "x<8" has upper 7.999999, so it meets a rule
  // "x<8" but not "x<7".
  switch (condition.code) {
    case kLess: return upper < v;
    case kLessEqual: return upper <= v;
    case kGreater: return lower > v;
    default: return lower >= v;
  }
}

}  // namespace rules
}  // namespace qor_base
