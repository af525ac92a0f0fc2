#include "exprfront/driver/driver.h"

#include <cstdio>
#include <cstring>

#include "exprfront/codegen/text_builder.h"
#include "exprfront/formula_lexer.h"
#include "formula_grammar.hpp"
#include "exprfront/grammar/semantic_actions.h"
#include "exprfront/symbol_table.h"

namespace exprfront {

Driver::Driver(IAPIQuery* apiQuery, std::set<const APIInfo*>& usedApis,
               std::vector<OutputInfo>& outputs, std::map<int, _DrawInfo>& drawInfos,
               IErrorOutput* errorOutput, bool traceScanning, bool traceParsing)
    : traceScanning(traceScanning),
      traceParsing(traceParsing),
      apiQuery(apiQuery),
      usedApis(&usedApis),
      outputs(&outputs),
      drawInfos(&drawInfos),
      errorOutput(errorOutput) {}

bool Driver::ParseFile(const char* path, Code& code, std::vector<std::string>& params) {
  FILE* file = path ? std::fopen(path, "r") : nullptr;
  if (!file) return false;
  FileScript source(file);  // closes the file
  return Parse(&source, path, code, params);
}

bool Driver::ParseText(const char* text, Code& code, std::vector<std::string>& params) {
  if (!text) return false;
  BufferScript source(text, std::strlen(text));
  return Parse(&source, "formula", code, params);
}

bool Driver::Parse(SourceCode* source, const char* sourceName, Code& code,
                   std::vector<std::string>& params) {
  SymbolTable symbols;
  for (const std::string& name : params) symbols.DeclareSymbol(name, kFlagParameter | kFlagNumeric);
  FormulaLexer scanner(source, errorOutput, apiQuery, usedApis, &symbols);
  scanner.SetTrace(traceScanning);
  lexer = &scanner;
  TextBuilder builder(&code, &symbols, apiQuery, outputs, drawInfos);
  SemanticActions actions(&symbols, &builder, errorOutput, sourceName);
  Parser parser(*this, actions, errorOutput);
  parser.set_debug_level(traceParsing ? 1 : 0);
  bool accepted;
  try {
    accepted = parser.parse() == 0;
  } catch (...) {
    lexer = nullptr;
    throw;
  }
  lexer = nullptr;
  return accepted;
}

}  // namespace exprfront
