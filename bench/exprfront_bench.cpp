// Translation of realistic formulas of 1 to 20 KB, against LuaJIT loading
// the generated text: both in formulas per second. Ours also gives formula
// bytes per second and the bytes of generated text per byte of formula.
#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "exprfront/exprfront.h"
#include "formula/runtime/formula_manager.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// Indicator pieces as users write them, each with the variable it ends in;
// "#" becomes a number of its own.
struct Piece {
  const char* text;
  const char* result;
};
// Each result must name a variable its own text assigns, with the same "#", or the output line
// built from it would refer to nothing. The FOR piece uses I, which Formula declares once at the
// top.
const Piece kPieces[] = {
    {"MA# := MA(CLOSE, 5) + MA(CLOSE, 10) * 0.5;\n", "MA#"},
    {"DIF# := EMA(CLOSE, 12) - EMA(CLOSE, 26);\nDEA# := EMA(DIF#, 9);\nMACD# := (DIF# - DEA#) * 2;\n",
     "MACD#"},
    {"RSV# := (CLOSE - LLV(LOW, 9)) / (HHV(HIGH, 9) - LLV(LOW, 9)) * 100;\nK# := EMA(RSV#, 5);\n"
     "D# := EMA(K#, 5);\nJ# := 3 * K# - 2 * D#;\n",
     "J#"},
    {"UP# := 0;\nIF C > O AND V > REF(V, 1) THEN UP# := C - O; ELSE UP# := O - C;\n", "UP#"},
    {"S# := 0;\nFOR I = 1 TO 5 DO S# := S# + REF(C, I);\nAV# := S# / 5;\n", "AV#"},
    {"X# := C;\nN# := 0;\nWHILE X# > 1 DO BEGIN X# := X# / 2; N# := N# + 1; END;\n", "N#"},
    {"CR# := CROSS(MA(C, 5), MA(C, 20)) * H + IF(C > REF(C, 1), 1, -1);\n", "CR#"},
};

std::string Numbered(std::string text, const std::string& number) {
  // The search resumes where the number was put in, and it ends because a number holds no "#".
  // With "12", "DIF# - DEA#" becomes "DIF12 - DEA12".
  for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at))
    text.replace(at, 1, number);
  return text;
}

// Every third piece shows its result, with the modifiers outputs carry.
std::string Formula(size_t bytes) {
  std::string text = "VARIABLE: I=0;\n";
  // Whole pieces are added until the size is reached, so the text is at least the requested bytes
  // and may run over by the last piece and its output line.
  for (int n = 0; text.size() < bytes; ++n) {
    const Piece& piece = kPieces[n % (sizeof kPieces / sizeof *kPieces)];
    std::string number = std::to_string(n);
    text += Numbered(piece.text, number);
    // For n = 2 the piece is the RSV one, giving "O2: J2, COLORRED, LINETHICK2;". As 3 and 7 share
    // no factor, every piece gets shown once in 21 steps.
    if (n % 3 == 2) text += Numbered("O#: ", number) + Numbered(piece.result, number) + ", COLORRED, LINETHICK2;\n";
  }
  return text;
}

// The catalogue, driver and collecting containers are built anew on each call, so their set-up
// counts in the translation time. The script is assigned even when parsing fails; the return value
// decides whether to use it.
bool Translate(const std::string& formula, std::string& script) {
  std::set<const exprfront::APIInfo*> used;
  std::vector<OutputInfo> outputs;
  std::map<int, _DrawInfo> draws;
  qor_formula::FormulaAPIQuery catalogue;
  exprfront::Driver driver(&catalogue, used, outputs, draws, nullptr, false, false);
  exprfront::Code code;
  std::vector<std::string> params;
  bool ok = driver.ParseText(formula.c_str(), code, params);
  script = code.GetDestCode();
  return ok;
}

void TranslateFormula(benchmark::State& state) {
  std::string formula = Formula(static_cast<size_t>(state.range(0)));
  std::string script;
  // An untimed trial run: the timed loop repeats the same input and does not look at the result.
  if (!Translate(formula, script)) {
    state.SkipWithError("the corpus formula does not translate");
    return;
  }
  for (auto _ : state) {
    Translate(formula, script);
    benchmark::DoNotOptimize(script.data());
  }
  state.SetItemsProcessed(state.iterations());
  // Uses the real length of the formula, which can exceed the requested size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(formula.size()));
  state.counters["formula_bytes"] = static_cast<double>(formula.size());
  state.counters["script_bytes_per_formula_byte"] =
      static_cast<double>(script.size()) / static_cast<double>(formula.size());
}

void LoadGeneratedScript(benchmark::State& state) {
  std::string script;
  // Translated once before the loop, so only Lua's loading is timed.
  if (!Translate(Formula(static_cast<size_t>(state.range(0))), script)) {
    state.SkipWithError("the corpus formula does not translate");
    return;
  }
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  for (auto _ : state) {
    // Compiles the text and pushes it as a function without running it; on failure an error
    // message is on the stack instead.
    if (luaL_loadbuffer(lua, script.data(), script.size(), "formula") != 0) {
      state.SkipWithError(lua_tostring(lua, -1));
      break;
    }
    // Drops the compiled function, or the Lua stack would grow with each iteration.
    lua_pop(lua, 1);
  }
  lua_close(lua);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("check: LuaJIT compiling the output, no competitor");
}

}  // namespace

// The arguments are minimum formula sizes in bytes, the same three for both benchmarks, so the
// rates can be compared size by size.
BENCHMARK(TranslateFormula)->Name("translate/qor")->Arg(1024)->Arg(5 * 1024)->Arg(20 * 1024);
BENCHMARK(LoadGeneratedScript)->Name("translate/luajit_loadstring")->Arg(1024)->Arg(5 * 1024)->Arg(20 * 1024);
