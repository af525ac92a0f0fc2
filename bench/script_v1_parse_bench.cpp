// Parsing scripts of the first script language against LuaJIT's own parser.
//
// parse_clean: a 10,000-statement script (assignments over arithmetic and
// calls, a call statement, an if with else every tenth line) through the
// parser into a tree, the tree then freed; parse_errors: the same script
// with the ";" of every hundredth line left out, each error repaired and
// reported (to a client that drops the messages). The peer, lua_load, is
// LuaJIT's luaL_loadbuffer of the equivalent Lua text into a function,
// popped at once (its collector frees it as it goes). LuaJIT stops at a first
// error, so both of ours are set against its clean load. The floor is one
// pass over the UTF-16 text counting its ";". Items are statements.
// build_tables: one construction of the LR(0) table from the grammar.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/lua_load_peer.h"
#include "platform/text/code_page.h"
#include "script/calc/quiet_client.h"
#include "script/v1/syntax/parser_internal.h"

namespace {

constexpr int kStatements = 10000;

// Line i of the script, in either language.
std::string Line(int i, bool lua, bool drop_semicolon) {
  const std::string n = std::to_string(i);
  const char* end = lua || drop_semicolon ? "" : ";";
  switch (i % 10) {
    case 9:
      return lua ? "if x" + n + " > 1 then y = y + 1 else print(y, " + n + ") end\n"
                 : "if x" + n + " > 1 then y := y + 1; else print y, " + n + ";\n";
    case 5:
      return lua ? "print(x" + n + ", 'text', " + n + ")\n"
                 : "print x" + n + ", 'text', " + n + end + "\n";
    default:
      return "x" + n + (lua ? " = " : " := ") + "a + b * " + n + " - f(c, " + n + ".5) / (d - 2)" + end +
             "\n";
  }
}

std::string Script(bool lua, bool errors) {
  std::string text;
  for (int i = 0; i < kStatements; ++i) text += Line(i, lua, errors && i % 100 == 50);
  return text;
}

void Finish(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStatements);
}

void Parse(benchmark::State& state, bool errors) {
  const std::u16string text = qor_platform::Utf8ToUtf16(Script(false, errors));
  qor_script_v1::BuildParseTables();
  qor_script::QuietClient client;
  for (auto _ : state) {
    qor_script_v1::BufferScript source(text.data(), text.size());
    qor_script_v1::ParseContext context;
    context.client = &client;
    std::shared_ptr<qor_script_v1::ParseTree> tree;
    const unsigned count = qor_script_v1::Parser().Parse(source, context, tree);
    if (count != (errors ? kStatements / 100u : 0u)) state.SkipWithError("unexpected error count");
    benchmark::DoNotOptimize(tree.get());
  }
  Finish(state);
}

void ParseClean(benchmark::State& state) { Parse(state, false); }
void ParseErrors(benchmark::State& state) { Parse(state, true); }

void LuaLoad(benchmark::State& state) {
  qor_bench::LoadLuaText(state, Script(true, false));
  Finish(state);
}

void Floor(benchmark::State& state) {
  const std::u16string text = qor_platform::Utf8ToUtf16(Script(false, false));
  state.SetLabel("floor");
  for (auto _ : state) {
    size_t semicolons = 0;
    for (char16_t c : text) semicolons += c == u';';
    benchmark::DoNotOptimize(semicolons);
  }
  Finish(state);
}

void BuildTables(benchmark::State& state) {
  const qor_script_v1::Grammar& grammar = qor_script_v1::BuildGrammar();
  for (auto _ : state) {
    qor_script_v1::ParseTable table = qor_script_v1::lr0::BuildTable(grammar);
    benchmark::DoNotOptimize(table.states.data());
  }
}

}  // namespace

// Cases are "<case>/<impl>": scripts/bench sets qor against each other impl.
BENCHMARK(ParseClean)->Name("v1_parse_clean/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(LuaLoad)->Name("v1_parse_clean/luajit")->Unit(benchmark::kMillisecond);
BENCHMARK(Floor)->Name("v1_parse_clean/floor")->Unit(benchmark::kMillisecond);
BENCHMARK(ParseErrors)->Name("v1_parse_errors/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(LuaLoad)->Name("v1_parse_errors/luajit")->Unit(benchmark::kMillisecond);
BENCHMARK(BuildTables)->Name("v1_build_tables/qor")->Unit(benchmark::kMillisecond);
