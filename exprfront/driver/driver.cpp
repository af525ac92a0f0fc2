#include "exprfront/driver/driver.h"

#include <cstring>
#include <utility>

#include "exprfront/codegen/text_builder_internal.h"
#include "exprfront/grammar/semantic_actions_internal.h"
#include "exprfront/scanner/formula_lexer_internal.h"
#include "exprfront/symbol_table_internal.h"
#include "formula_grammar.hpp"
#include "platform/file/file.h"

namespace exprfront {

namespace {

// A formula file opened through the file layer, which converts its GBK name
// (a "\" trail byte stays part of its character). It ends as a FileScript
// does: at the end of the file or at a failed read.
class PlatformFileScript : public SourceCode {
 public:
  explicit PlatformFileScript(win::File file) : file(std::move(file)) {}

  char NextChar() override {
    if (next == filled) {
      win::DWORD done = 0;
      if (!file.Read(buffer, sizeof buffer, &done) || done == 0) return -1;
      next = 0;
      filled = done;
    }
    return buffer[next++];
  }

 private:
  win::File file;
  char buffer[4096];
  size_t next = 0;
  size_t filled = 0;
};

}  // namespace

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
  if (!path) return false;
  // Shared as the C library shares a file it opens for reading.
  win::File file;
  if (!file.Open(path, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                 win::OPEN_EXISTING))
    return false;
  PlatformFileScript source(std::move(file));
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
