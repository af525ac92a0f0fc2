// Formulas nested deeper than LuaJIT loads are refused with a report; the
// deepest accepted nesting still gives a script that loads.
#include <gtest/gtest.h>

#include "exprfront/scanner/token_internal.h"
#include "translate_support.h"

namespace exprfront_test {
namespace {

// Builds formulas from recipes that take a depth and translates each at exactly kMaxNesting and
// again one level deeper. At the limit LuaJIT must load the resulting script; one level further
// the translation must fail with an empty script and 0x0003 as its first report. Both tests walk
// the same kNestings table, so a recipe added there gets both checks.
std::string Repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

struct Nesting {
  const char* name;
  std::string (*formula)(int depth);
};

const Nesting kNestings[] = {
    {"parentheses", [](int n) { return "A:" + Repeated("(", n) + "C" + Repeated(")", n) + ";"; }},
    {"calls", [](int n) { return "A:" + Repeated("MA(", n) + "C" + Repeated(",5)", n) + ";"; }},
    {"if blocks",
     [](int n) {
       // Depth 2 gives two IF lines, one assignment and two END lines, so every opened block is
       // closed.
       return "X:=0;\n" + Repeated("IF C>O THEN BEGIN\n", n) + "X:=1;\n" + Repeated("END;\n", n) + "A:X;";
     }},
    {"if statements",
     [](int n) { return "X:=0;\n" + Repeated("IF C>O THEN ", n) + "X:=1;\nA:X;"; }},
    {"while loops",
     [](int n) {
       return "X:=0;\n" + Repeated("WHILE X<1 DO BEGIN\n", n) + "X:=X+1;\n" + Repeated("END;\n", n) +
              "A:X;";
     }},
    {"for loops",
     [](int n) {
       return "VARIABLE: I=0;\nX:=0;\n" + Repeated("FOR I=1 TO 2 DO ", n) + "X:=X+1;\nA:X;";
     }},
    {"conditions in blocks",
     [](int n) {
       // Blocks and brackets each reach depth n here, so the accepted case shows that the two are
       // not added together against the limit.
       return "X:=0;\n" + Repeated("IF C>O THEN BEGIN\n", n) + "X:=" + Repeated("(", n) + "1" +
              Repeated(")", n) + ";\n" + Repeated("END;\n", n) + "A:X;";
     }},
    {"conditions in loops",
     [](int n) {
       return "VARIABLE: I=0;\nX:=0;\n" + Repeated("FOR I=1 TO 2 DO BEGIN\n", n) + "X:=X+" +
              Repeated("(", n) + "1" + Repeated(")", n) + ";\n" + Repeated("END;\n", n) + "A:X;";
     }},
};

TEST(NestingLimit, DeepestAcceptedNestingLoadsInLuaJit) {
  for (const Nesting& nesting : kNestings) {
    Translation t = Translate(nesting.formula(exprfront::kMaxNesting));
    ASSERT_TRUE(t.ok) << nesting.name << "\n" << t.Reports();
    lua_State* state = luaL_newstate();
    // Loading compiles the chunk without running it, so neither bars nor the runtime are needed.
    int status = luaL_loadbuffer(state, t.script.data(), t.script.size(), nesting.name);
    // The message is evaluated only on failure, when the error text is on top of the stack.
    EXPECT_EQ(status, 0) << nesting.name << ": " << lua_tostring(state, -1);
    lua_close(state);
  }
}

TEST(NestingLimit, DeeperNestingFailsWithAReport) {
  for (const Nesting& nesting : kNestings) {
    Translation t = Translate(nesting.formula(exprfront::kMaxNesting + 1));
    EXPECT_FALSE(t.ok) << nesting.name;
    EXPECT_TRUE(t.script.empty()) << nesting.name;
    // Guards the front() call below, which is undefined on an empty list.
    ASSERT_FALSE(t.errors.reports.empty()) << nesting.name;
    EXPECT_EQ(t.errors.reports.front().code, 0x0003) << nesting.name << "\n" << t.Reports();
  }
}

}  // namespace
}  // namespace exprfront_test
