// Request merging and the request builders of the data groups. A data group
// is a number standing for one kind of data-proxy request and one part of
// the field-data cache: 1003 ticks, 1006 "mmpex" records, 1021 level-2
// minutes, 1024 splits and dividends, 1026 notice statistics, 1027 basic
// object information, 1028 dynamic quote information, 1029 basic financial
// data, 4001 bars of the calculated object, 5001 bars of the market object,
// 6001 intraday minutes.
//
// MergeAPIReq gathers the used built-ins' data dependencies into one field
// set per group; the data group asks the group's builder for the request
// string. Builders only read the environment, so any thread may call them;
// Init runs once before any registration, after which the map only is read.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "exprfront/runtime_records.h"
#include "qor_formula_export.h"

namespace qor_formula {

class Environment;

class QOR_FORMULA_API MergeReqGroup {
 public:
  using FieldSet = std::set<std::string>;
  using Builder = std::string (*)(const Environment& env, const FieldSet& fields);
  using MergeResult = std::map<int32_t, FieldSet>;

  // Made on first use, destroyed at unload.
  static MergeReqGroup* GetInstance();

  // Registers the builders of 4001, 1003, 1006, 1021, 1024, 1027, 1028, 1029,
  // 5001 and 6001; an id already present keeps its builder.
  void Init();
  // Null for an id without builder (1026 among them).
  Builder GetGroupCallback(int32_t group) const;
  // Adds every dependency of the records to result (not emptied first); an
  // empty field name makes its group's set and adds no name.
  void MergeAPIReq(const std::set<const exprfront::APIInfo*>& records, MergeResult& result) const;

  static std::string Group1003_Callback(const Environment& env, const FieldSet& fields);
  static std::string Group1006_Callback(const Environment& env, const FieldSet& fields);
  static std::string Group1021_Callback(const Environment& env, const FieldSet& fields);
  static std::string Group1024_Callback(const Environment& env, const FieldSet& fields);
  static std::string Group1026_Callback(const Environment& env, const FieldSet& fields);
  static std::string Group1027_Callback(const Environment& env, const FieldSet& fields);
  static std::string Group1028_Callback(const Environment& env, const FieldSet& fields);
  static std::string Group1029_Callback(const Environment& env, const FieldSet& fields);
  static std::string Group4001_Callback(const Environment& env, const FieldSet& fields);
  static std::string Group5001_Callback(const Environment& env, const FieldSet& fields);
  static std::string Group6001_Callback(const Environment& env, const FieldSet& fields);

  // "%Y%m%d%H%M%S" of t in universal time; empty for t <= 0.
  static std::string TimeText(int32_t t);

 private:
  std::map<int32_t, Builder> builders_;
};

}  // namespace qor_formula
