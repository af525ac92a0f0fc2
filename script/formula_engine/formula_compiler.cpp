/*
 * Turns formula text into cached LuaJIT bytecode. Translate looks the text up under CacheKey; on a
 * miss it gets LuaJIT source from the translator, or takes a script as it stands, and passes it to
 * CompileLua. The translator also fills the descriptions in the same CompiledFormula, which then
 * becomes the payload of the new cache entry. Payload is the way back from an entry to that data,
 * and Translate's caller owns one reference to the entry.
 */
#include "script/formula_engine/formula_compiler.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "exprfront/code.h"
#include "exprfront/driver/driver.h"
#include "formula/runtime/formula_manager.h"
#include "script/calc/calculate_center.h"
#include "script/calc/module_log.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace qor_formula_v2 {

namespace {

// The cache entry holds its payload as a void pointer, so this cast must name the type Translate
// allocates.
void DeleteCompiled(void* payload) { delete static_cast<CompiledFormula*>(payload); }

// Registered when the library loads, before any entry can be made.
const bool g_kind_registered =
    qor_calculate::RegisterCodeKind(qor_calculate::kCodeFormula, &DeleteCompiled);

int AppendDump(lua_State*, const void* bytes, size_t size, void* out) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
  // Zero tells lua_dump to go on; another value would stop the dump.
  return 0;
}

// The line of a LuaJIT message "formula:12: ...", -1 without one.
int MessageLine(const char* message) {
  const char* colon = message ? std::strchr(message, ':') : nullptr;
  if (!colon) return -1;
  char* end = nullptr;
  const long line = std::strtol(colon + 1, &end, 10);
  // For "formula:12: x" strtol stops at the second colon and gives 12; for "formula: x" it reads
  // no digits, so the result is -1. The upper bound keeps the cast to int in range.
  return end != colon + 1 && *end == ':' && line > 0 && line < 1 << 30 ? static_cast<int>(line) : -1;
}

// LuaJIT's bytecode of the source, in a state of its own; false with the
// compile error in error.
bool CompileLua(const std::string& source, std::string& bytecode, std::string& error) {
  lua_State* state = luaL_newstate();
  if (!state) {
    error = "LuaJIT: out of memory";
    return false;
  }
  bool ok = luaL_loadbuffer(state, source.data(), source.size(), "=formula") == 0;
  if (ok) {
    ok = lua_dump(state, &AppendDump, &bytecode) == 0 && !bytecode.empty();
    if (!ok) error = "LuaJIT: the chunk could not be dumped";
  } else {
    const char* message = lua_tostring(state, -1);
    // Copied into error here, because the message belongs to the state and goes with lua_close.
    error = message ? message : "LuaJIT: compile error";
  }
  lua_close(state);
  return ok;
}

}  // namespace

void DriverOutput::OnError(const char* text, int, int line, int column) {
  if (client_) client_->Output(id_, text ? text : "", line, column);
}

std::string FormulaCompiler::CacheKey(const std::string& text, RUN_TYPE run_type,
                                      const std::vector<std::string>& params) {
  // Text "MA" as formula text with one parameter "N" gives "B:MA", a zero byte, "F", a zero byte,
  // "N". As the text is cut at its first zero byte, it can't run into the fields after it.
  std::string key = "B:";
  key += text.c_str();  // what the translator reads: up to a zero byte
  key += '\0';
  key += run_type == kRunTypeLua ? 'L' : 'F';
  for (const std::string& name : params) {
    key += '\0';
    key += name;
  }
  return key;
}

const CompiledFormula* FormulaCompiler::Payload(const qor_calculate::IRCode* code) {
  if (!code || code->kind() != qor_calculate::kCodeFormula) return nullptr;
  return static_cast<const CompiledFormula*>(code->payload());
}

qor_calculate::IRCode* FormulaCompiler::Translate(const std::string& text, RUN_TYPE run_type,
                                                  const std::vector<std::string>& params,
                                                  qor_script::IClient* client, unsigned id,
                                                  bool* compiled) {
  (void)g_kind_registered;
  if (compiled) *compiled = false;
  // Normalised before the key is built, so that every value other than Lua shares one entry per
  // text and parameter list.
  if (run_type != kRunTypeLua) run_type = kRunTypeFormula;
  qor_calculate::IRCodeCache* cache = qor_calculate::CalculateCenter::GetInstance()->GetCodeCache();
  const std::string key = CacheKey(text, run_type, params);
  if (qor_calculate::IRCode* hit = cache->FindReferenced(key, qor_calculate::kCodeFormula)) return hit;

  if (compiled) *compiled = true;
  if (client) client->CompileBegin(id, nullptr);
  auto formula = std::make_unique<CompiledFormula>();
  formula->run_type = run_type;
  std::string source;
  bool ok = true;
  // A Lua script skips the translator, so its used, outputs and draws stay empty;
  // FormulaRun::Register treats such code separately.
  if (run_type == kRunTypeLua) {
    source = text.c_str();
  } else {
    qor_formula::FormulaAPIQuery query;
    DriverOutput output(client, id);
    exprfront::Driver driver(&query, formula->used, formula->outputs, formula->draws, &output, false,
                             false);
    exprfront::Code code;
    std::vector<std::string> names = params;
    ok = driver.ParseText(text.c_str(), code, names);
    if (ok) source = code.GetDestCode();
  }
  std::string error;
  // Skipped when translation failed: the translator has already reported through DriverOutput, and
  // there is no source to compile.
  if (ok && !CompileLua(source, formula->bytecode, error)) {
    ok = false;
    if (client)
      client->Output(id, error.c_str(), run_type == kRunTypeLua ? MessageLine(error.c_str()) : -1, -1);
    QOR_SCRIPT_LOG(kError, "公式引擎：脚本编译失败：%s", error.c_str());
  }
  qor_calculate::IRCode* entry = nullptr;
  // Only a success is cached; a text that fails is compiled, and its errors reported, on each
  // call.
  if (ok) {
    entry = new qor_calculate::IRCode(qor_calculate::kCodeFormula, formula.release(), nullptr);
    // Taken before the entry becomes visible to other threads, one of which may replace it in the
    // cache before this call returns.
    entry->AddRef();  // the caller's
    cache->Add(key, entry);
  }
  if (client) client->CompileEnd(id, ok);
  return entry;
}

}  // namespace qor_formula_v2
