// The script frame: header, library loads, FFI declarations, locals, prologue
// and body, with the line map.
#include <cstring>
#include <map>
#include <set>

#include "exprfront/codegen/lua_limits_internal.h"
#include "exprfront/codegen/lua_text_internal.h"
#include "exprfront/codegen/text_builder_internal.h"

namespace exprfront {

namespace {

int CountLineFeeds(const std::string& text) {
  int count = 0;
  const char* end = text.data() + text.size();
  for (const char* at = text.data(); (at = static_cast<const char*>(std::memchr(at, '\n', end - at)));
       ++at)
    ++count;
  return count;
}

const char* ResultTypeWord(int kind) {
  switch (kind) {
    case kResultNone: return "void ";
    case kResultDouble: return "double ";
    case kResultBlock: return "MemBlock* ";
    case kResultText: return "const char *";
    default: return "";
  }
}

const char* ParamTypeWord(int type) {
  switch (type) {
    case kParamInt: return "int ";
    case kParamDouble: return "double ";
    case kParamText: return "const char *";
    case kParamBlock: return "MemBlock *";
    case kParamConstBlock: return "const MemBlock *";
    default: return "";
  }
}

std::string Declaration(const APIInfo& api) {
  std::string text = ResultTypeWord(api.result_type);
  text += api.name;
  text += "(";
  bool written = false;
  auto add = [&](const std::string& part) {
    if (written) text += ", ";
    text += part;
    written = true;
  };
  if (api.flags & kCallEnv) add("void *env");
  if (api.flags & kCallCurrent) add("int current");
  if (api.flags & kCallResult) add("MemBlock *input");
  for (const APIParam& param : api.params) add(ParamTypeWord(param.type) + param.name);
  if (api.flags & kCallDrawKey) text += ", int drawkey";
  if (api.flags & kCallArgCount) text += ", int pnum";
  text += ");\n";
  return text;
}

}  // namespace

TextBuilder::TextBuilder(Code* code, SymbolTable* symbols, IAPIQuery* apiQuery,
                         std::vector<OutputInfo>* outputs, std::map<int, _DrawInfo>* drawInfos)
    : code(code), symbols(symbols), apiQuery(apiQuery), outputs(outputs), drawInfos(drawInfos) {
  ResetLineTypes();
}

void TextBuilder::AddLineRecord(const std::string& text, const Location& location) {
  lineCount += CountLineFeeds(text);
  lineRecords.push_back({location.end.line, lineCount});
}

std::string TextBuilder::CalcStartText() {
  // The runtime's operators write from the calculation start on: where a
  // sum of two numbers begins is that start.
  const APIInfo* plus = Lookup("PLUS");
  const APIInfo* alloc = Lookup("AllocMem");
  const APIInfo* init = Lookup("AllocMemWithInit");
  if (!plus || !alloc || !init) return "0";
  return "(function()\nlocal s = ffi.gc(" + init->library +
         ".AllocMemWithInit(-1, 0), qor_formula.FreeMem)\n" + "local r = ffi.gc(" + alloc->library +
         ".AllocMem(MAX_CYCLE), qor_formula.FreeMem)\n" + plus->library +
         ".PLUS(__QOR_FENV, -1, r, s, s)\nreturn " + kFirstValid + "(r)\nend)()";
}

bool TextBuilder::WriteScript() {
  std::string script = "--[[This is created by exprfront for lua script!]]\n\nffi = require('ffi')\n";
  if (const APIInfo* freeMem = apiQuery->FindAPI("FreeMem")) symbols->calledApis.insert(freeMem);
  if (usesBlockHelper) Lookup("AllocMem");
  const std::string calcStart = usesValidity ? CalcStartText() : std::string();

  std::set<std::string> libraries;
  for (const APIInfo* api : symbols->calledApis) {
    if (!libraries.insert(api->library).second) continue;
    script += api->library + " = ffi.load('" + api->library + "') \n";
  }

  script +=
      "ffi.cdef[[ \n"
      "typedef struct { \n    int type; \n    int count; \n    double data[1]; \n} MemBlock;\n"
      "void Output(void *env, const MemBlock *data, const char *name); \n";
  for (const APIInfo* api : symbols->calledApis) script += Declaration(*api);
  script += "]]\n\n";

  // Names in byte order, each with the flags of its first symbol.
  std::map<std::string, uint16_t> names;
  for (size_t i = 0; i < symbols->symbolPool.Used(); ++i) {
    const SemValue* symbol = symbols->symbolPool.At(i);
    names.emplace(symbol->text, symbol->flags);
  }
  size_t locals = 0;
  for (const auto& [name, flags] : names) {
    bool parameter = flags & kFlagParameter;
    // Beyond the limit a variable stays a chunk global; it needs no line
    // unless it is a parameter, which is read from the runner's global.
    bool local = locals < kMaxScriptLocals;
    if (!local && !parameter) continue;
    ++locals;
    if (local) script += "local ";
    script += LuaName(name);
    if (parameter) script += " = _G[" + LuaString(name) + "]";
    script += "\n";
  }
  if (usesTruth)
    script += "local function " + std::string(kTruthHelper) +
              "(x) return x > 1e-06 or x < -1e-06 or x ~= x end\n";
  if (usesResultHelper)
    script += "local function " + std::string(kResultHelper) + "(r, b) return b end\n";
  if (usesBlockHelper) {
    // A block of invalid values stands for a null one.
    script += "local QOR_NONE = ffi.gc(qor_formula.AllocMem(MAX_CYCLE), qor_formula.FreeMem)\n";
    script += "local function " + std::string(kBlockHelper) +
              "(b) if b == nil then return QOR_NONE end return b end\n";
  }
  if (usesValidity) {
    script += "local " + std::string(kInvalidValue) + " = 1.7976931348623157e308\n";
    script += "local function " + std::string(kFirstValid) + "(b) if b.count < 0 then return 0 end " +
              "for i = 0, b.count - 1 do if b.data[i] ~= " + kInvalidValue +
              " then return i end end return b.count end\n";
    script += "local " + std::string(kCalcStart) + " = " + calcStart + "\n";
    script += "local " + std::string(kKeptValue) + "\nlocal function " + kKeepHelper + "(v) " +
              kKeptValue + " = v return true end\n";
  }
  if (usesDivision)
    script += "local function " + std::string(kDivisionHelper) +
              "(a, b) if b < 6e-08 and b > -6e-08 then return 0 end return a / b end\n";
  script += "\n";
  if (!prologue.empty()) script += "\n" + prologue + "\n";
  script += mainText + "\n";
  if (!ScriptFitsLuaJit(script)) return false;
  code->SetDestCode(script);

  int total = CountLineFeeds(script);
  code->AddLine(0, total);
  for (const LineRecord& record : lineRecords) code->AddLine(record.sourceLine, record.lineTotal + total);
  return true;
}

}  // namespace exprfront
