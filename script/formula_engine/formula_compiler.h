// qor_formula_v2::FormulaCompiler, the formula engine's compile step: a
// formula text translated into LuaJIT source by the translator (or a LuaJIT
// script taken as it is), compiled once by LuaJIT and kept in the centre's
// compiled-code cache as a formula-kind entry (qor_calculate::kCodeFormula)
// holding the bytecode, the used built-ins, the output and the drawing
// descriptions (CompiledFormula).
//
// The cache key is "B:" followed by the text, then what else decides the
// generated code: a zero byte and the run type ("F" formula text, "L" LuaJIT
// source), and a zero byte before each parameter name in order. The script
// reads one global per parameter name, so another list of names is another
// entry; an entry of another engine under any key is never taken.
//
// Notices: a compile (a miss) is framed by the client's CompileBegin(id,
// null) and CompileEnd(id, ok); each translator report goes to Output with
// its line and column (DriverOutput), a LuaJIT compile error with the line of
// a LuaJIT script (-1 for generated code) and column -1. A hit sends none.
//
// Threads: any thread; a compile holds no lock (two threads compiling one
// text both compile, and the later entry replaces the earlier one). The
// compile uses a LuaJIT state of its own, so it may run on the UI thread.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "exprfront/error_output.h"
#include "exprfront/runtime_records.h"
#include "formula/runtime/environment.h"
#include "qor_script_export.h"
#include "script/calc/client.h"
#include "script/calc/rcode.h"

namespace qor_formula_v2 {

// The payload of a formula-kind cache entry; fixed once cached.
struct CompiledFormula {
  RUN_TYPE run_type = kRunTypeFormula;
  std::string bytecode;                      // LuaJIT's dump of the chunk
  std::set<const exprfront::APIInfo*> used;  // the built-ins the formula names
  std::vector<OutputInfo> outputs;           // the output lines, without blocks
  std::map<int, _DrawInfo> draws;            // the drawings by draw key
};

// The translator's error sink of one task: each report to the client's
// Output with the task id, its line and column; the code is dropped.
class QOR_SCRIPT_API DriverOutput : public exprfront::IErrorOutput {
 public:
  // client may be null: reports are then dropped.
  DriverOutput(qor_script::IClient* client, unsigned id) : client_(client), id_(id) {}
  void OnError(const char* text, int code, int line, int column) override;

 private:
  qor_script::IClient* const client_;
  const unsigned id_;
};

class QOR_SCRIPT_API FormulaCompiler {
 public:
  // The formula-kind entry of the text, from the cache or compiled and cached
  // now, with a reference for the caller (Release); null when the text does
  // not translate or compile (reported to the client as above). A run type
  // other than kRunTypeLua is formula text. client may be null (no notices).
  // *compiled, when given, says whether a compile ran.
  static qor_calculate::IRCode* Translate(const std::string& text, RUN_TYPE run_type,
                                          const std::vector<std::string>& params,
                                          qor_script::IClient* client, unsigned id,
                                          bool* compiled = nullptr);
  static std::string CacheKey(const std::string& text, RUN_TYPE run_type,
                              const std::vector<std::string>& params);
  // The payload of a formula-kind entry; null for null or another kind.
  static const CompiledFormula* Payload(const qor_calculate::IRCode* code);
};

}  // namespace qor_formula_v2
