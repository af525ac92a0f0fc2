// Formula text through the scanner: every token, value, location and report
// stays well formed, and every scan ends.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "exprfront/scanner/formula_lexer_internal.h"
#include "fuzz/exprfront_report_sink.h"

namespace {

// Runs the input bytes through a FormulaLexer against a small fixed catalogue and a symbol table
// that starts with one string symbol, S. Tokens are pulled until code 0, and any broken promise
// about a token aborts the run. The catalogue is built once and shared by all inputs, while the
// sink, symbols and used set start afresh each time.
class Catalogue : public exprfront::IAPIQuery {
 public:
  Catalogue() {
    const struct {
      const char* name;
      int kind;
      bool needsData;
    } rows[] = {{"IF", 3, false},      {"MA", 3, false},     {"CLOSE", 3, true},
                {"SAR", 3, true},      {"DRAWTEXT", 0, false}, {"STRCAT", 2, false},
                {"REQDATA", 1, false}, {"EXTRADATA", 3, true}, {"ODD", 9, false}};
    for (const auto& row : rows) {
      exprfront::APIInfo& info = records[row.name];
      info.name = row.name;
      info.result_type = row.kind;
      // Only CLOSE, SAR and EXTRADATA get a dependency, which the check of the used set after the
      // scan relies on.
      if (row.needsData) info.dependencies.push_back({1027, "type"});
    }
  }
  const exprfront::APIInfo* FindAPI(const std::string& name) override {
    auto it = records.find(name);
    return it == records.end() ? nullptr : &it->second;
  }
  // Compares addresses, not names, so a copied record fails; map nodes never move, so the pointers
  // FindAPI gave out stay valid.
  bool Owns(const exprfront::APIInfo* info) const {
    for (const auto& entry : records)
      if (&entry.second == info) return true;
    return false;
  }

 private:
  std::map<std::string, exprfront::APIInfo> records;
};

// Code 0 is not accepted here, so the caller must test for the end first.
bool IsScannerToken(int code) {
  using namespace exprfront::token;
  return (code >= kFor && code <= kStrFuncId) || (code >= kStrId && code <= kColon) ||
         code == kAssign || code == kBreak || (code >= kSemicolon && code <= kInput) ||
         code == kOr || code == kAnd || code == kNe || code == kEqu ||
         (code >= kLte && code <= kGt) || code == kMinus || code == kPlus || code == kDiv ||
         code == kMul || code == kPercent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Catalogue catalogue;
  ExprfrontReportSink sink(true);
  exprfront::SymbolTable symbols;
  symbols.DeclareSymbol("S", exprfront::kFlagString);
  std::set<const exprfront::APIInfo*> used;
  exprfront::BufferScript source(reinterpret_cast<const char*>(data), size);
  exprfront::FormulaLexer lexer(&source, &sink, &catalogue, &used, &symbols);
  exprfront::Location location;
  for (;;) {
    exprfront::SemanticValue value;
    // Preset to -1 so that a token needing a pool entry but left without an index fails the check
    // below.
    value.index = -1;
    int code = lexer.NextToken(&value, &location);
    if (code == 0) break;
    if (!IsScannerToken(code)) abort();
    using namespace exprfront::token;
    if (code == kProcedureId || code == kFunctionId || code == kStrFuncId) {
      if (!catalogue.Owns(value.api)) abort();
    } else if (code == kNumber || code == kString || code == kQuote || code == kId ||
               code == kStrId || (code >= kColor && code <= kEnterPos)) {
      if (value.index < 0 || !symbols.tokenPool.At(static_cast<size_t>(value.index))) abort();
    }
    if (location.begin.line < 1 || location.end.line < location.begin.line) abort();
  }
  // A used IF would abort, since its record has no dependencies; a used CLOSE passes.
  for (const exprfront::APIInfo* info : used)
    if (!catalogue.Owns(info) || info->dependencies.empty()) abort();
  exprfront::SemanticValue value;
  // Asking again after the end must give the end again.
  if (lexer.NextToken(&value, &location) != 0) abort();
  return 0;
}
