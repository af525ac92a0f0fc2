// The condition view of a parsed request: the kind of data (its service
// key), the fields and one condition per where name, all compared through
// 64-bit text keys (datamodule_util::TextKey), so that the cache and the
// request manager decide whether one request is answered by another's data
// without comparing texts.
//
// Conditions point into the strings of their Request (field names, where
// values); the view holds the Request's shared pointer, which keeps them
// valid. One thread (the kernel command thread) uses a view.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "feedhub/request/inline_list_internal.h"
#include "feedhub/request/request_internal.h"

namespace feedhub {

class CDMCache;

enum CondType : int32_t { kCondService = 0, kCondField = 1, kCondNumber = 2, kCondString = 3 };

// The bounds a number condition starts with; a request lacking a bound
// counts as having these. The lower one is not the smallest 64-bit number.
constexpr int64_t kStartLower = static_cast<int64_t>(0xEFFFFFFFFFFFFFFFull);
constexpr int64_t kStartUpper = 0x7FFFFFFFFFFFFFFF;

// The text keys of a condition's fields or values, ascending; a few inline.
using ConditionKeys = KeySet<4>;

class CondBase {
 public:
  explicit CondBase(int32_t type) : type_(type) {}
  virtual ~CondBase() = default;
  int32_t type() const { return type_; }

 private:
  int32_t type_;
};

// The kind of data: the key of RequestKey.
struct ServiceCondition : CondBase {
  ServiceCondition() : CondBase(kCondService) {}
  bool specified = false;
  bool built = false;
  uint64_t key = 0;
};

struct FieldCondition : CondBase {
  FieldCondition() : CondBase(kCondField) {}
  // Marks it specified and takes every non-empty name.
  void Build(const std::vector<std::string>& fields);
  void Clear();

  bool specified = false;
  bool has_fields = false;
  InlineList<std::string_view, 8> names;  // in request order
  ConditionKeys keys;
};

// Values of "=" items, cut at ",".
struct StringCondition : CondBase {
  StringCondition() : CondBase(kCondString) {}
  // Takes the values of an "=" item; any other operator adds nothing.
  bool Add(const WhereItem& item);

  bool specified = false;
  std::string_view raw;  // the last "=" item's value
  bool has_values = false;
  InlineList<std::string_view, 4> values;
  InlineList<uint64_t, 4> value_keys;  // in the order of values
  ConditionKeys key_set;
};

// An inclusive range; items of one name narrow it to their intersection.
struct NumberCondition : CondBase {
  NumberCondition() : CondBase(kCondNumber) {}
  // "<" v is "<=" v - 1, ">" v is ">=" v + 1; "=" adds nothing.
  bool Add(const WhereItem& item);

  bool specified = false;
  bool has_lower = false;
  bool has_upper = false;
  int64_t lower = kStartLower;
  int64_t upper = kStartUpper;
};

class ConditionSet {
 public:
  ConditionSet() = default;
  virtual ~ConditionSet() = default;
  ConditionSet(const ConditionSet&) = delete;
  ConditionSet& operator=(const ConditionSet&) = delete;

  // False without an attached request; otherwise parses it (nothing for a
  // parsed one) and returns true whatever the parse gave.
  virtual bool Prepare();
  // Builds every condition once; later calls return true at once, also
  // after a failed build (false: no request attached), until Clear.
  bool Build();
  // Empties the set so that Build builds again.
  void Clear();
  // The service key made again from the request, for a built set whose
  // request changed its response_mode: no other condition depends on it.
  void RekeyService();
  // The condition of that type whose name is the looked-up name or a tail of
  // it, trying the names from the greatest down; null when none.
  const CondBase* FindCondition(const std::string& name, int32_t type) const;

  void Attach(RequestPtr request) { request_ = std::move(request); }
  const RequestPtr& request() const { return request_; }
  const ServiceCondition& service() const { return service_; }
  const FieldCondition& field() const { return field_; }
  // Number and string conditions by name, in byte order.
  const std::map<std::string, std::unique_ptr<CondBase>>& conditions() const { return conditions_; }
  bool built() const { return built_; }

 private:
  ServiceCondition service_;
  FieldCondition field_;
  std::map<std::string, std::unique_ptr<CondBase>> conditions_;
  RequestPtr request_;
  bool built_ = false;
};

// The condition view of one Request, held by shared pointer; made only by
// CRequestManager::MakeParsedRequst.
class ParsedRequst {
 public:
  ParsedRequst() = default;
  virtual ~ParsedRequst() = default;
  ParsedRequst(const ParsedRequst&) = delete;
  ParsedRequst& operator=(const ParsedRequst&) = delete;

  virtual bool Build() { return conditions_.Build(); }
  virtual bool Rebuild() {
    conditions_.Clear();
    return conditions_.Build();
  }
  void RekeyService() { conditions_.RekeyService(); }

  void Attach(RequestPtr request) {
    request_ = request;
    conditions_.Attach(std::move(request));
  }
  const RequestPtr& request() const { return request_; }
  const ConditionSet& conditions() const { return conditions_; }

  // The cache entry that holds the request, null until the cache sets it.
  CDMCache* cache() const { return cache_; }
  void set_cache(CDMCache* cache) { cache_ = cache; }

 private:
  RequestPtr request_;
  ConditionSet conditions_;
  CDMCache* cache_ = nullptr;
};

using ParsedPtr = std::shared_ptr<ParsedRequst>;

// The service key: for response_mode 0 the key of Request::KeyText; for any
// other mode the key of the service, extras, fields, where items, start,
// count and mode, so that such a request matches only an identical one.
uint64_t RequestKey(const Request& request);

// True when every key of inner is in outer.
bool Includes(const ConditionKeys& outer, const ConditionKeys& inner);

// True when every row that a asks for is in the answer to b.
bool IsCoveredBy(const ConditionSet& a, const ConditionSet& b);

// Same number of conditions and, name by name, equal names, types and (for
// number conditions) bounds. String values are not compared.
bool SameConditions(const ConditionSet& a, const ConditionSet& b);

}  // namespace feedhub
