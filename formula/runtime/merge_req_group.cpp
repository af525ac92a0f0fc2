/*
 * Gathers the data fields that a set of function records depends on, grouped by data group, and
 * builds the request text for each group. Init fills the table of builders and must run before
 * GetGroupCallback can find one. MergeAPIReq then collects the fields per group, and the group's
 * builder combines them with the objects, period and time window of the environment. The builders
 * keep no state: their text depends only on the environment and the field set passed in.
 */
#include "formula/runtime/merge_req_group.h"

#include <strings.h>

#include <ctime>
#include <utility>

#include "base/runtime/lazy_singleton.h"
#include "formula/runtime/environment.h"

namespace qor_formula {

namespace {

std::string Join(const MergeReqGroup::FieldSet& fields) {
  std::string out;
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (it != fields.begin()) out += ",";
    out += *it;
  }
  return out;
}

std::string Objects(const Environment& env) {
  std::string out;
  for (size_t i = 0; i < env.GetObjects().size(); ++i) {
    if (i) out += ",";
    out += env.GetObjects()[i];
  }
  return out;
}

std::string Period(const Environment& env) {
  char text[10];
  StringOfPeriod(env.GetPeriod(), text);
  return text;
}

}  // namespace

MergeReqGroup* MergeReqGroup::GetInstance() {
  static qor_base::LazySingleton<MergeReqGroup> instance;
  return instance.Get();
}

void MergeReqGroup::Init() {
  const std::pair<int32_t, Builder> kBuilders[] = {
      {4001, &Group4001_Callback}, {1003, &Group1003_Callback}, {1006, &Group1006_Callback},
      {1021, &Group1021_Callback}, {1024, &Group1024_Callback}, {1027, &Group1027_Callback},
      {1028, &Group1028_Callback}, {1029, &Group1029_Callback}, {5001, &Group5001_Callback},
      {6001, &Group6001_Callback},
  };
  for (const auto& entry : kBuilders) builders_.insert(entry);
}

// Null for a group without a registered builder, so the caller must test the result before calling
// it.
MergeReqGroup::Builder MergeReqGroup::GetGroupCallback(int32_t group) const {
  auto it = builders_.find(group);
  return it == builders_.end() ? nullptr : it->second;
}

// Adds to result without clearing it, so several calls can accumulate. Two records that need
// different fields of one group end up in the same field set, and a field both need is listed
// once.
void MergeReqGroup::MergeAPIReq(const std::set<const exprfront::APIInfo*>& records,
                                MergeResult& result) const {
  for (const exprfront::APIInfo* record : records) {
    if (!record) continue;
    for (const exprfront::APIDependency& dependency : record->dependencies) {
      // An empty name asks for the group alone: the group is registered, but
      // its request's field list gets no empty piece.
      FieldSet& fields = result[dependency.group];
      if (!dependency.field.empty()) fields.insert(dependency.field);
    }
  }
}

// Unset times such as -1, and 0 too, give an empty text. Others are written in UTC, independent of
// the machine's time zone: 86400 becomes 19700102000000.
std::string MergeReqGroup::TimeText(int32_t t) {
  if (t <= 0) return std::string();
  const time_t when = t;
  struct tm utc {};
  if (!gmtime_r(&when, &utc)) return std::string();
  char text[128];
  const size_t length = std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
  return std::string(text, length);
}

std::string MergeReqGroup::Group1003_Callback(const Environment& env, const FieldSet& fields) {
  return "service=quote&type=tick&k_period=" + Period(env) + "&field=time," + Join(fields) +
         "&where=obj=" + Objects(env) + ";time>=" + TimeText(env.GetCycleStartTime()) +
         ";&response_times=-1&response_mode=0";
}

std::string MergeReqGroup::Group1006_Callback(const Environment& env, const FieldSet& fields) {
  return "service=quote&type=mmpex&k_period=" + Period(env) + "&field=time," + Join(fields) +
         "&where=obj=" + Objects(env) + ";time>=" + TimeText(env.GetCycleStartTime()) +
         ";&response_times=-1&response_mode=0";
}

// The field set is ignored: this request carries no field list, whatever was merged for the group.
std::string MergeReqGroup::Group1021_Callback(const Environment& env, const FieldSet&) {
  return "service=quote&type=l2min&where=obj=" + Objects(env) +
         ";time>=" + TimeText(env.GetCycleStartTime()) +
         ";&response_times=-1&response_mode=0&cache_timeout=0";
}

// Unlike the other quote requests with a fixed layout, this one bounds the time at both ends.
std::string MergeReqGroup::Group1024_Callback(const Environment& env, const FieldSet&) {
  return "service=quote&type=split&k_period=" + Period(env) + "&where=obj=" + Objects(env) +
         ";time>=" + TimeText(env.GetCycleStartTime()) + ";time<=" + TimeText(env.GetCycleEndTime()) +
         ";&response_times=-1&response_mode=0&cache_timeout=0";
}

std::string MergeReqGroup::Group1026_Callback(const Environment& env, const FieldSet&) {
  return "service=infonotice&type=noticestat&where=obj=" + Objects(env) + ";&response_times=1";
}

// Asks for values without a time column or time bounds, so the cycle window has no effect on this
// text.
std::string MergeReqGroup::Group1027_Callback(const Environment& env, const FieldSet& fields) {
  return "service=objinfo&type=base&field=" + Join(fields) + "&where=obj=" + Objects(env) +
         ";&response_times=1&response_mode=0";
}

std::string MergeReqGroup::Group1028_Callback(const Environment& env, const FieldSet& fields) {
  return "service=objinfo&type=getinfo&field=time," + Join(fields) + "&where=obj=" + Objects(env) +
         ";&response_times=1";
}

std::string MergeReqGroup::Group1029_Callback(const Environment& env, const FieldSet&) {
  return "service=finance&type=basic_finance&where=obj=" + Objects(env) +
         ";&response_times=1&response_mode=0";
}

// The period picks one of three forms: tick data, one-minute bars for "min", or bars of the period
// under its own name. Only the last form passes on the split setting, and only the minute form
// looks at the auction setting.
std::string MergeReqGroup::Group4001_Callback(const Environment& env, const FieldSet& fields) {
  const std::string period = Period(env);
  std::string out;
  // The limit of 10 covers the whole period text including its zero byte, so this is a full
  // comparison that ignores case; a longer name that merely begins with "tick" does not match.
  const bool tick = strncasecmp(period.c_str(), "tick", 10) == 0;
  if (tick) {
    out = "service=quote&type=tick";
  } else if (strncasecmp(period.c_str(), "min", 10) == 0) {
    out = "service=quote&type=kline&k_period=1m";
    if (!env.IsShowAuction()) out += "&get_prefix=1";
  } else {
    out = "service=quote&type=kline&k_period=" + period;
    if (!env.GetSplit().empty()) out += "&k_split=" + env.GetSplit();
  }
  // With no fields the whole field piece is left out, rather than sent with an empty list.
  if (!fields.empty()) {
    std::string list;
    bool price = false;
    for (const std::string& field : fields) {
      // For ticks the five price names all stand for one column, so they are dropped here and a
      // single "price" is appended after the loop. The fields close, high and volume give
      // "volume,price"; open alone gives "price".
      if (tick && (field == "price" || field == "close" || field == "open" || field == "high" ||
                   field == "low")) {
        price = true;
        continue;
      }
      if (!list.empty()) list += ",";
      list += field;
    }
    if (price) list += list.empty() ? "price" : ",price";
    out += "&field=" + list;
  }
  out += "&where=obj=" + Objects(env);
  // Each bound is added only when set; -1 leaves that side of the window open.
  if (env.GetCycleStartTime() != -1) out += ";time>=" + TimeText(env.GetCycleStartTime());
  if (env.GetCycleEndTime() != -1) out += ";time<=" + TimeText(env.GetCycleEndTime());
  return out + "&response_times=-1&response_mode=0";
}

// Queries the environment's market instead of its objects, and bounds only the start of the
// window.
std::string MergeReqGroup::Group5001_Callback(const Environment& env, const FieldSet& fields) {
  std::string out = "service=quote&type=kline&k_period=" + Period(env);
  if (!env.GetSplit().empty()) out += "&k_split=" + env.GetSplit();
  return out + "&field=time," + Join(fields) + "&where=obj=" + env.GetMarket() +
         ";time>=" + TimeText(env.GetCycleStartTime()) + ";&response_times=1&response_mode=0";
}

// Starts with a path instead of a service name and sends no time bounds, so neither the cycle
// window nor the period changes this text.
std::string MergeReqGroup::Group6001_Callback(const Environment& env, const FieldSet& fields) {
  std::string out = "/quote/min?";
  if (!env.IsShowAuction()) out += "get_prefix=1";
  return out + "&field=time," + Join(fields) + "&where=obj=" + Objects(env) +
         "&response_times=-1&response_mode=0";
}

}  // namespace qor_formula
