// The work of the calculation centre's entries for the second script
// language, one call each: compile (through the cache), link, run.
//
//   RunModuleText  a text as a module of that name (cached under "B:" and
//                  the text), its top-level statements: RunScriptSync_v2.
//   RunFunction    a function of the module named by source (a file by
//                  path, absolute or under the local folder, or a name a
//                  host source serves), or, for an empty source, of the
//                  module found by the function's name:
//                  RunScriptFunctionSync_v2 and RunScriptFunctionAsync_v2.
//
// The client gets the compile notices of each compile that happens, one
// report per error, then RunBegin when the run starts; RunEnd and Release
// are the centre's. Both return whether the run ended well; RunFunction
// then gives the function's value in *result (null when it returned none),
// and null on every failure. The arguments are the run's own (the entry
// makes them independent of its caller's Values first).
//
// Threads: any; an Engine is a short-lived object of one run.
#pragma once

#include <string>
#include <vector>

#include "core/value/value.h"
#include "script/calc/rcode_cache.h"
#include "script/v2/runtime_internal.h"
#include "script/v2/sources_internal.h"

namespace qor_script_v2 {

class Engine {
 public:
  // cache may be null (nothing is kept between runs).
  Engine(qor_calculate::IRCodeCache* cache, const Sources& sources) : cache_(cache), sources_(sources) {}

  bool RunModuleText(const std::string& text, const std::string& name, const RunContext& context);
  bool RunFunction(const std::string& source, const std::string& function,
                   std::vector<qor_value::Value> args, qor_value::Value* result,
                   const RunContext& context);

 private:
  qor_calculate::IRCodeCache* cache_;
  const Sources& sources_;
};

}  // namespace qor_script_v2
