// The settings of the appenders made from one "appender" element of a log
// configuration: its attributes, the resolved log path and the size limit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/text/dbcs.h"
#include "qor_base_export.h"

namespace qor_base {

// Orders names without regard to ASCII case (double-byte characters kept whole).
struct CStringCaseInse {
  bool operator()(const std::string& a, const std::string& b) const {
    return qor_platform::GbkCompareNoCase(a, b) < 0;
  }
};

// A property map in which a missing key reads as an empty value.
template <typename K, typename V, typename Compare = std::less<K>>
class _ValueProp {
 public:
  virtual ~_ValueProp() = default;

  V Get(const K& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? V() : it->second;
  }
  bool Has(const K& key) const { return values_.count(key) != 0; }
  void Set(const K& key, V value) { values_[key] = std::move(value); }
  const std::map<K, V, Compare>& Values() const { return values_; }

 protected:
  std::map<K, V, Compare> values_;
};

class QOR_BASE_API App_Data : public _ValueProp<std::string, std::string, CStringCaseInse> {
 public:
  std::string log_path;
  uint64_t size_limit = 0;
  bool has_size = false;  // the element gave a "size"
};

using AppDataPtr = std::shared_ptr<App_Data>;

}  // namespace qor_base
