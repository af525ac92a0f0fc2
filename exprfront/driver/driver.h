// One translation of a formula into LuaJIT source.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "exprfront/api_query.h"
#include "exprfront/code.h"
#include "exprfront/error_output.h"
#include "exprfront/runtime_records.h"
#include "exprfront/source_code.h"
#include "exprfront_export.h"

namespace exprfront {

class FormulaLexer;

class EXPRFRONT_API Driver {
 public:
  // Everything is borrowed. `apiQuery` must not be null; `errorOutput` may be.
  Driver(IAPIQuery* apiQuery, std::set<const APIInfo*>& usedApis, std::vector<OutputInfo>& outputs,
         std::map<int, _DrawInfo>& drawInfos, IErrorOutput* errorOutput, bool traceScanning,
         bool traceParsing);

  // Translate the formula of a file or of a zero-terminated text; the
  // parameter names are those the runner sets as globals. True when the
  // formula was accepted: the script is then in `code`. `path` is a system
  // name (GBK, either separator), opened through the platform file layer.
  bool ParseFile(const char* path, Code& code, std::vector<std::string>& params);
  bool ParseText(const char* text, Code& code, std::vector<std::string>& params);

  // The scanner of the translation in progress; read by the parser.
  FormulaLexer* lexer = nullptr;
  bool traceScanning;
  bool traceParsing;

 private:
  bool Parse(SourceCode* source, const char* sourceName, Code& code,
             std::vector<std::string>& params);

  IAPIQuery* apiQuery;
  std::set<const APIInfo*>* usedApis;
  std::vector<OutputInfo>* outputs;
  std::map<int, _DrawInfo>* drawInfos;
  IErrorOutput* errorOutput;
};

}  // namespace exprfront
