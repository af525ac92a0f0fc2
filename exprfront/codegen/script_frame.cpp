// The script frame: header, library loads, FFI declarations, locals, prologue
// and body, with the line map.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <vector>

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

namespace {

// The marks SectionMark puts in front of a top-level statement: its calls
// may all be deferred and some are; they may be and none is; or not.
constexpr const char kMarkDefers[] = "--[[QOR_SERIES:D]]";
constexpr const char kMarkSafe[] = "--[[QOR_SERIES:S]]";
constexpr const char kMarkUnsafe[] = "--[[QOR_SERIES:U]]";
constexpr size_t kMarkSize = sizeof kMarkDefers - 1;
// Each call passes whether the value of the statement before it is read
// after the section (1) or only inside it (0): its text is appended.
constexpr const char kSeriesBegin[] = "qor_formula.SeriesBegin(__QOR_FENV, ";
constexpr const char kSeriesEnd[] = "qor_formula.SeriesEnd(__QOR_FENV, ";
constexpr const char kSeriesFinish[] = "qor_formula.SeriesFinish(__QOR_FENV, ";

// Generated code reads block slots from Lua in these: a slot, or one of the
// helpers of per-bar code (QOR_FIRST, QOR_INV, ..., but not the environment
// __QOR_FENV); a section holds none.
bool ReadsBlocks(const std::string& text) {
  if (text.find(".data[") != std::string::npos) return true;
  for (size_t at = text.find("QOR_"); at != std::string::npos; at = text.find("QOR_", at + 4))
    if (at < 2 || text.compare(at - 2, 2, "__") != 0) return true;
  return false;
}

}  // namespace

namespace {

// The variable a statement's text assigns: the name before the "=" of its
// first line that is not a call of its own; empty when there is none.
std::string AssignedName(const std::string& text) {
  size_t line = 0;
  while (line < text.size()) {
    const size_t end = std::min(text.find('\n', line), text.size());
    if (text.compare(line, 12, "qor_formula.") != 0 && text.compare(line, 4, "--[[") != 0 && end > line) {
      const size_t equals = text.find('=', line);
      if (equals == std::string::npos || equals >= end || equals == line) return std::string();
      const std::string name = text.substr(line, equals - line);
      for (char c : name)
        if (c == ' ' || c == '(' || c == '.' || c == '[') return std::string();
      return name;
    }
    line = end + 1;
  }
  return std::string();
}

bool IsNameByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }

// Whether text from `from` names `name` as a whole word.
bool Names(const std::string& text, size_t from, const std::string& name) {
  for (size_t at = text.find(name, from); at != std::string::npos; at = text.find(name, at + 1)) {
    const bool before = at > 0 && IsNameByte(text[at - 1]);
    const bool after = at + name.size() < text.size() && IsNameByte(text[at + name.size()]);
    if (!before && !after) return true;
  }
  return false;
}

}  // namespace

std::string TextBuilder::SectionMark(const std::string& text) {
  const bool safe = !statementUnsafe && !ReadsBlocks(text);
  const char* mark = !safe ? kMarkUnsafe : statementDefers ? kMarkDefers : kMarkSafe;
  if (safe && statementDefers) usesSections = true;
  markTargets.push_back(safe ? AssignedName(text) : std::string());
  statementUnsafe = statementDefers = false;
  return mark;
}

void TextBuilder::ResolveSections() {
  // The marks and where each section they make ends.
  struct Mark {
    size_t at;
    char kind;
    std::string target;
    size_t section_end = std::string::npos;
  };
  std::vector<Mark> marks;
  for (size_t at = mainText.find("--[[QOR_SERIES:"); at != std::string::npos;
       at = mainText.find("--[[QOR_SERIES:", at + 1)) {
    Mark mark;
    mark.at = at;
    mark.kind = mainText[at + kMarkSize - 3];
    if (marks.size() < markTargets.size()) mark.target = markTargets[marks.size()];
    marks.push_back(mark);
  }
  // The first section opens with the prologue, where the result blocks are
  // made; what stands before the first statement closes it when it may not
  // stand in one.
  bool open = usesSections;
  std::string text;
  const size_t first = marks.empty() ? std::string::npos : marks.front().at;
  if (open && first != std::string::npos && ReadsBlocks(mainText.substr(0, first))) {
    text = kSeriesEnd + std::string("0) ");
    open = false;
  }
  if (usesSections) {
    // A section runs to the next statement that may not stand in one.
    bool in = open;
    std::vector<size_t> members;
    auto close = [&](size_t end) {
      for (size_t m : members) marks[m].section_end = end;
      members.clear();
    };
    for (size_t m = 0; m < marks.size(); ++m) {
      if (marks[m].kind == 'U') {
        if (in) close(marks[m].at);
        in = false;
      } else if (marks[m].kind == 'D' || in) {
        in = true;
        members.push_back(m);
      }
    }
    close(mainText.size());
  }
  // The value of a statement goes to memory when anything after its
  // section names its variable (a statement of the section reads it there).
  auto keep = [&](int m) -> const char* {
    if (m < 0 || marks[m].target.empty()) return "1) ";
    return Names(mainText, marks[m].section_end, marks[m].target) ? "1) " : "0) ";
  };
  int previous = -1;  // the mark of the statement before, inside the open section
  size_t from = 0;
  for (size_t m = 0; m <= marks.size(); ++m) {
    const size_t at = m < marks.size() ? marks[m].at : std::string::npos;
    text.append(mainText, from, at == std::string::npos ? std::string::npos : at - from);
    if (m == marks.size()) break;
    from = at + kMarkSize;
    if (!usesSections) continue;
    if (marks[m].kind == 'U') {
      if (open) text += kSeriesEnd + std::string(keep(previous));
      open = false;
      previous = -1;
    } else if (marks[m].kind == 'D' || open) {
      text += kSeriesBegin + std::string(keep(open ? previous : -1));
      open = true;
      previous = static_cast<int>(m);
    }
  }
  // Nothing writes the blocks of a section that ends the script.
  if (open) text += "\n" + std::string(kSeriesFinish) + keep(previous) + "\n";
  mainText.swap(text);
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
  if (usesLoops && libraries.insert("qor_formula").second)
    script += "qor_formula = ffi.load('qor_formula') \n";

  ResolveSections();
  if (usesSections) {
    // The result blocks of the calls a section may record come from the
    // section (AllocSeriesMem), which leaves their slots to the graph.
    for (const std::string& name : seriesBlocks) {
      const std::string plain =
          name + " = ffi.gc(qor_formula.AllocMem(MAX_CYCLE), qor_formula.FreeMem)\n";
      size_t at = prologue.find(plain);
      while (at != std::string::npos && at > 0 && prologue[at - 1] != '\n')
        at = prologue.find(plain, at + 1);
      if (at == std::string::npos) continue;
      prologue.replace(
          at, plain.size(),
          name + " = ffi.gc(qor_formula.AllocSeriesMem(__QOR_FENV, MAX_CYCLE), qor_formula.FreeMem)\n");
    }
  }
  script +=
      "ffi.cdef[[ \n"
      "typedef struct { \n    int type; \n    int count; \n    double data[1]; \n} MemBlock;\n"
      "void Output(void *env, const MemBlock *data, const char *name); \n";
  if (usesSections)
    script +=
        "void SeriesBegin(void *env, int keep); \nvoid SeriesEnd(void *env, int keep); \n"
        "void SeriesFinish(void *env, int keep); \nMemBlock* AllocSeriesMem(void *env, int count); \n";
  if (usesLoops) script += "int Cancelled(void *env); \n";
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
  if (usesLoops)
    script += "local " + std::string(kStepCount) + " = " + std::to_string(kStepsPerCheck) +
              "\nlocal function " + kCancelCheck + "() if qor_formula.Cancelled(__QOR_FENV) ~= 0 then " +
              "error('Cancel execute', 0) end return " + std::to_string(kStepsPerCheck) + " end\n";
  if (usesDivision)
    script += "local function " + std::string(kDivisionHelper) +
              "(a, b) if b < 6e-08 and b > -6e-08 then return 0 end return a / b end\n";
  script += "\n";
  if (usesSections) script += kSeriesBegin + std::string("1) ");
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
