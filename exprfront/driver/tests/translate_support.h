// Translations against the stand-in runtime's catalogue, and runs of the
// generated scripts in LuaJIT over the stand-in runtime.
#pragma once

#include <dlfcn.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "exprfront/api_query.h"
#include "exprfront/code.h"
#include "exprfront/driver/driver.h"
#include "exprfront/error_output.h"
#include "standin_runtime/standin_environment.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace exprfront_test {

// Loaded by its full path, so that ffi.load('qor_formula') finds it loaded.
inline exprfront::IAPIQuery* StandinCatalogue() {
  static exprfront::IAPIQuery* catalogue = [] {
    void* library = dlopen(QOR_TEST_DIR "/standin_runtime/libqor_formula.so", RTLD_NOW | RTLD_GLOBAL);
    if (!library) return static_cast<exprfront::IAPIQuery*>(nullptr);
    auto entry = reinterpret_cast<exprfront::IAPIQuery* (*)()>(dlsym(library, "StandinCatalogue"));
    return entry ? entry() : nullptr;
  }();
  return catalogue;
}

struct Report {
  std::string text;
  int code;
  int line;
  int column;
};

class ReportList : public exprfront::IErrorOutput {
 public:
  void OnError(const char* text, int code, int line, int column) override {
    reports.push_back({text, code, line, column});
  }
  std::vector<Report> reports;
};

// Result blocks are numbered by a counter of the process: renumbered from 0
// in order of appearance, a script reads the same in every run of the tests.
// A block's name is "tmp_", letters, then digits. (Scanned by hand: GCC 12
// warns falsely inside std::regex in the sanitizer builds.)
inline std::string Renumbered(const std::string& text) {
  auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::map<std::string, int> numbers;
  std::string out;
  size_t last = 0;
  size_t at = text.find("tmp_");
  while (at != std::string::npos) {
    size_t digits = at + 4;
    while (digits < text.size() && isLetter(text[digits])) ++digits;
    size_t end = digits;
    while (end < text.size() && isDigit(text[end])) ++end;
    if (digits == at + 4 || end == digits) {
      at = text.find("tmp_", at + 1);
      continue;
    }
    out += text.substr(last, at - last);
    std::string name = text.substr(at, end - at);
    auto found = numbers.emplace(name, static_cast<int>(numbers.size())).first;
    out += text.substr(at, digits - at) + std::to_string(found->second);
    last = end;
    at = text.find("tmp_", end);
  }
  return out + text.substr(last);
}

struct Translation {
  bool ok = false;
  std::string script;
  ReportList errors;
  std::set<const exprfront::APIInfo*> used;
  std::vector<OutputInfo> outputs;
  std::map<int, _DrawInfo> draws;

  // The reports, one a line.
  std::string Reports() const {
    std::string all;
    for (const Report& r : errors.reports) all += (all.empty() ? "" : "\n") + r.text;
    return all;
  }
  // The script below its FFI declarations: locals, prologue and body, with
  // the result blocks renumbered.
  std::string Body() const {
    size_t end = script.find("\n]]\n\n");
    return end == std::string::npos ? std::string() : Renumbered(script.substr(end + 5));
  }
  // The library loads and declarations.
  std::string Declarations() const {
    size_t begin = script.find("typedef struct");
    size_t fixed = script.find("const char *name); \n", begin);
    size_t end = script.find("\n]]\n\n");
    if (fixed == std::string::npos || end == std::string::npos) return std::string();
    fixed += 20;
    return script.substr(fixed, end + 1 - fixed);
  }
};

// The stand-in catalogue without some of its names.
class HidingCatalogue : public exprfront::IAPIQuery {
 public:
  explicit HidingCatalogue(std::set<std::string> hidden) : hidden(std::move(hidden)) {}
  const exprfront::APIInfo* FindAPI(const std::string& name) override {
    return hidden.count(name) ? nullptr : StandinCatalogue()->FindAPI(name);
  }

 private:
  std::set<std::string> hidden;
};

inline Translation Translate(const std::string& formula, std::vector<std::string> params = {},
                             exprfront::IAPIQuery* catalogue = nullptr) {
  Translation t;
  exprfront::Driver driver(catalogue ? catalogue : StandinCatalogue(), t.used, t.outputs, t.draws,
                           &t.errors, false, false);
  exprfront::Code code;
  t.ok = driver.ParseText(formula.c_str(), code, params);
  t.script = code.GetDestCode();
  return t;
}

// Runs a script as the calculation centre does: standard libraries,
// __QOR_FENV, MAX_CYCLE and one global per parameter. Returns the Lua error,
// empty on success.
inline std::string RunScript(const std::string& script, StandinEnvironment& env,
                             const std::map<std::string, double>& params = {}) {
  if (!StandinCatalogue()) return "stand-in runtime not loaded";
  lua_State* state = luaL_newstate();
  luaL_openlibs(state);
  lua_pushlightuserdata(state, &env);
  lua_setglobal(state, "__QOR_FENV");
  lua_pushnumber(state, static_cast<lua_Number>(env.close.size()));
  lua_setglobal(state, "MAX_CYCLE");
  for (const auto& param : params) {
    lua_pushnumber(state, param.second);
    lua_setglobal(state, param.first.c_str());
  }
  std::string error;
  if (luaL_loadbuffer(state, script.data(), script.size(), "formula") != 0 ||
      lua_pcall(state, 0, 0, 0) != 0) {
    const char* message = lua_tostring(state, -1);
    error = message ? message : "unknown Lua error";
  }
  lua_close(state);
  return error;
}

}  // namespace exprfront_test
