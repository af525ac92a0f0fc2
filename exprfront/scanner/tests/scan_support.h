// Scans formula text and renders the token stream, the reports and the
// catalogue lookups for table-driven checks.
#pragma once

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exprfront/scanner/formula_lexer_internal.h"
#include "exprfront/scanner/token_internal.h"

namespace exprfront_test {

using exprfront::APIInfo;

// A catalogue of a few built-ins, found by exact name.
class TestCatalogue : public exprfront::IAPIQuery {
 public:
  // Only CLOSE and SAR need data, which the tests on used APIs count on. Names are looked up in
  // upper case, so "lower" is present but not found by a scan.
  TestCatalogue() {
    Add("IF", exprfront::kResultBlock, false);
    Add("MA", exprfront::kResultBlock, false);
    Add("CLOSE", exprfront::kResultBlock, true);
    Add("SAR", exprfront::kResultBlock, true);
    Add("DRAWTEXT", exprfront::kResultNone, false);
    Add("STRCAT", exprfront::kResultText, false);
    Add("REQDATA", exprfront::kResultDouble, false);
    Add("ODD", 7, false);  // a kind the scanner does not know
    Add("lower", exprfront::kResultBlock, false);
  }
  // Hits and misses are both counted, so a test can show that a name never got here. The pointer
  // leads into a std::map and stays valid while other names are added, but not after Remove of its
  // own name.
  const APIInfo* FindAPI(const std::string& name) override {
    ++lookups[name];
    auto it = records.find(name);
    return it == records.end() ? nullptr : &it->second;
  }
  void Remove(const std::string& name) { records.erase(name); }
  // Adding a name again overwrites its kind but keeps its dependencies, and needsData appends one
  // more.
  void Add(const std::string& name, int kind, bool needsData) {
    APIInfo& info = records[name];
    info.name = name;
    info.result_type = kind;
    info.library = "qor_formula";
    if (needsData) info.dependencies.push_back({1027, "type"});
  }
  std::map<std::string, int> lookups;

 private:
  std::map<std::string, APIInfo> records;
};

struct Report {
  std::string text;
  int code;
  int line;
  int column;
};

class ReportSink : public exprfront::IErrorOutput {
 public:
  void OnError(const char* text, int code, int line, int column) override {
    reports.push_back({text, code, line, column});
  }
  // Reports are joined by line feeds with none at the end, so a scan without reports gives "".
  std::string Texts() const {
    std::string all;
    for (const Report& r : reports) all += (all.empty() ? "" : "\n") + r.text;
    return all;
  }
  std::vector<Report> reports;
};

// Strips the quotes round a literal terminal's name: the four characters ":=" with their quotes
// become the two inside.
inline std::string PlainName(int code) {
  std::string name = exprfront::TerminalName(exprfront::TerminalSymbol(code));
  if (name.size() > 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
  return name;
}

// For these codes the value's index refers to an entry of the symbol table's token pool. The range
// test relies on the modifier codes from kColor to kEnterPos being consecutive.
inline bool HasPoolValue(int code) {
  using namespace exprfront::token;
  return code == kNumber || code == kString || code == kQuote || code == kId || code == kStrId ||
         (code >= kColor && code <= kEnterPos);
}

// For these codes Tokens() reads the name through value.api, so the lexer must have set that
// pointer.
inline bool HasRecord(int code) {
  using namespace exprfront::token;
  return code == kProcedureId || code == kFunctionId || code == kStrFuncId;
}

// One scan of a formula to its end.
class Scan {
 public:
  // The length is passed along with the data so that a formula may contain zero bytes. Names in
  // stringSymbols are declared as texts before scanning: with {"S"}, S comes out as tSTRID(S)
  // instead of tID(S).
  explicit Scan(const std::string& formula, bool withCatalogue = true,
                const std::vector<std::string>& stringSymbols = {})
      : source(formula.data(), formula.size()),
        lexer(&source, &sink, withCatalogue ? &catalogue : nullptr, &usedApis, &symbols) {
    for (const std::string& name : stringSymbols) symbols.DeclareSymbol(name, exprfront::kFlagString);
  }

  // Tokens as "name" or "name(value)", separated by blanks.
  std::string Stream() {
    std::string out;
    for (const Token& t : Tokens()) out += (out.empty() ? "" : " ") + t.text;
    return out;
  }
  // Tokens with the first and after positions of their location.
  std::string Located() {
    std::string out;
    for (const Token& t : Tokens()) out += (out.empty() ? "" : " ") + t.text + "@" + t.where;
    return out;
  }
  // Scans first if that has not happened yet, so Stream() and Reports() may be called in either
  // order.
  std::string Reports() {
    Tokens();
    return sink.Texts();
  }

  struct Token {
    int code;
    std::string text;
    std::string where;
    exprfront::SemanticValue value;
  };
  // The lexer runs once, on the first call, and later calls return the stored list. Anything that
  // alters the catalogue or the lexer must therefore come before the first call of this or of a
  // method built on it.
  const std::vector<Token>& Tokens() {
    if (scanned) return tokens;
    scanned = true;
    exprfront::Location location;
    // Bounds the loop, so a lexer that never returned 0 would stop after 100000 tokens instead of
    // hanging the test.
    for (int guard = 0; guard < 100000; ++guard) {
      exprfront::SemanticValue value;
      int code = lexer.NextToken(&value, &location);
      if (code == 0) break;
      Token t{code, PlainName(code), "", value};
      // A number with pool text 5 becomes number(5); a function with record MA becomes
      // tFUNCTION_ID<MA>.
      if (HasPoolValue(code)) t.text += "(" + symbols.tokenPool.At(value.index)->text + ")";
      if (HasRecord(code)) t.text += "<" + value.api->name + ">";
      std::ostringstream where;
      where << location.begin.line << "." << location.begin.column << "-" << location.end.line << "."
            << location.end.column;
      t.where = where.str();
      tokens.push_back(t);
    }
    return tokens;
  }

  TestCatalogue catalogue;
  ReportSink sink;
  exprfront::SymbolTable symbols;
  // Holds pointers to the catalogue's own records, so it is only usable while those exist.
  std::set<const APIInfo*> usedApis;
  exprfront::BufferScript source;
  // Declared after the members whose addresses its constructor receives, because members are built
  // in order of declaration.
  exprfront::FormulaLexer lexer;

 private:
  bool scanned = false;
  std::vector<Token> tokens;
};

// One row of a table: formula text, its token stream and its reports.
struct ScanCase {
  // A C string ends at its first zero byte, so formulas that contain one build a Scan directly
  // instead of using a row.
  const char* formula;
  const char* stream;
  const char* reports;
};

inline void ExpectScan(const ScanCase& row, const std::vector<std::string>& stringSymbols = {}) {
  Scan scan(row.formula, true, stringSymbols);
  EXPECT_EQ(scan.Stream(), row.stream) << row.formula;
  EXPECT_EQ(scan.Reports(), row.reports) << row.formula;
}

}  // namespace exprfront_test
