// Formulas whose scripts would exceed LuaJIT's limits for one chunk (syntax
// levels, register slots, constants, variable names, jump distances) are
// refused with the nesting report; whatever translates loads; the one-pass
// measures are at least what LuaJIT counts.
#include <gtest/gtest.h>

#include <functional>

#include "exprfront/codegen/lua_limits_internal.h"
#include "translate_support.h"

namespace exprfront_test {
namespace {

std::string Repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

std::string Joined(const std::string& item, const std::string& separator, int count) {
  std::string out = item;
  for (int i = 1; i < count; ++i) out += separator + item;
  return out;
}

// Loads the script of an accepted translation; "" when it loads.
std::string LoadError(const Translation& t) {
  lua_State* state = luaL_newstate();
  std::string error;
  if (luaL_loadbuffer(state, t.script.data(), t.script.size(), "formula") != 0)
    error = lua_tostring(state, -1);
  lua_close(state);
  return error;
}

struct LimitCase {
  const char* name;
  std::function<std::string()> formula;
};

// Each of these used to translate into a script that LuaJIT refused.
const LimitCase kBeyondLimits[] = {
    {"198 nested brackets", [] { return "A:" + Repeated("C[", 198) + "1" + Repeated("]", 198) + ";"; }},
    {"a chain of 65,520 operands", [] { return "A:" + Joined("C", "+", 65520) + ";"; }},
    {"32,817 statements", [] { return Repeated("A:=C*2+C;", 32817) + "B:A;"; }},
    {"300 comparisons in a row per bar",
     [] { return "X:=0;\nIF C>O THEN X:=" + Joined("C", ">", 300) + ";\nA:X;"; }},
    {"300 unary minus signs per bar",
     [] { return "X:=0;\nIF C>O THEN X:=" + Repeated("-", 300) + "C;\nA:X;"; }},
    {"250 logical operators in a row per bar",
     [] { return "X:=0;\nIF C>O THEN X:=" + Joined("(C>O)", " AND ", 250) + ";\nA:X;"; }},
};

TEST(LuaJitLimits, FormulasBeyondTheLimitsAreRefusedWithTheNestingReport) {
  for (const LimitCase& limit : kBeyondLimits) {
    Translation t = Translate(limit.formula());
    if (t.ok) {
      EXPECT_EQ(LoadError(t), "") << limit.name;
      continue;
    }
    EXPECT_TRUE(t.script.empty()) << limit.name;
    ASSERT_FALSE(t.errors.reports.empty()) << limit.name;
    EXPECT_EQ(t.errors.reports.front().code, 0x0003) << limit.name << "\n" << t.Reports();
  }
}

// Random nestings of every construct that nests in the script: whatever
// translates must load.
class FormulaMaker {
 public:
  explicit FormulaMaker(unsigned seed) : seed(seed) {}

  std::string Formula() {
    std::string text = "VARIABLE: I=0;\n";
    int variables = Pick(130);
    for (int v = 0; v < variables; ++v) text += "V" + std::to_string(v) + ":=C;";
    int blocks = Pick(45);
    std::string open, close;
    for (int b = 0; b < blocks; ++b) {
      switch (Pick(4)) {
        case 0: open += "IF C>O THEN BEGIN\n"; break;
        case 1: open += "FOR I=1 TO 2 DO BEGIN\n"; break;
        case 2: open += "WHILE I<0 DO BEGIN\n"; break;
        default: open += "BEGIN\n"; break;
      }
      close += "END;\n";
    }
    return text + open + "X:=" + Expression(Pick(45)) + ";\n" + close + "A:X;";
  }

 private:
  int Pick(int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
  }
  // Series expressions, or with `scalar` numbers only (an index of C[...]).
  std::string Expression(int depth, bool scalar = false) {
    if (depth <= 0) return !scalar && Pick(2) ? "C" : std::to_string(Pick(1000));
    int kind = Pick(scalar ? 4 : 9);
    if (kind == 1) return "C[" + Expression(depth - 1, true) + "]";
    std::string inner = Expression(depth - 1, scalar);
    switch (kind) {
      case 0: return "(" + inner + ")";
      case 2: return "-" + inner;
      case 3: return inner + "+" + Expression(depth / 4, scalar);
      case 4: return "MA(" + inner + ",5)";
      case 5: return inner + ">O";
      case 6: return "(" + inner + ") AND (C>O)";
      case 7: return "MAX(C,C,C,C,C,C,C,C,C,C,C,C,C,C,C," + inner + ")";
      default: return "IF(" + inner + ",C,O)";
    }
  }
  unsigned seed;
};

std::string Numbered(const std::string& before, const std::string& after, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += before + std::to_string(i) + after;
  return out;
}

// Formulas that grow one limit with their count, each with a count it stays
// within and one beyond it.
struct Edge {
  const char* name;
  std::string (*formula)(int count);
  int within, beyond;
};
const Edge kEdges[] = {
    // Each statement's block declares three locals and a loop's four.
    {"variable names of statements",
     [](int n) { return "X:=0;\n" + Numbered("IF C>O+", " THEN X:=X+1;\n", n) + "A:X;"; }, 9300, 9400},
    // A loop's "break" takes two more.
    {"variable names of loops",
     [](int n) { return "X:=0;\n" + Repeated("WHILE X<0 DO X:=X+1;\n", n) + "A:X;"; }, 13000, 13200},
    {"jump across a conditional block",
     [](int n) { return "X:=0;\nIF C>O THEN BEGIN\n" + Repeated("X:=X+1;\n", n) + "END;\nA:X;"; }, 2000,
     2100},
    {"jump across a loop",
     [](int n) { return "X:=0;\nWHILE X<0 DO BEGIN\n" + Repeated("X:=X+1;\n", n) + "END;\nA:X;"; }, 2000,
     2100},
};

void PrintTo(const Edge& edge, std::ostream* out) { *out << edge.name; }

class LuaJitEdge : public ::testing::TestWithParam<Edge> {};

// The largest count that translates lies at LuaJIT's own edge: its script
// loads, and one more is refused with the report.
TEST_P(LuaJitEdge, TheLargestAcceptedCountLoadsAndOneMoreIsRefused) {
  const Edge& edge = GetParam();
  int within = edge.within, beyond = edge.beyond;
  ASSERT_TRUE(Translate(edge.formula(within)).ok) << edge.name;
  ASSERT_FALSE(Translate(edge.formula(beyond)).ok) << edge.name;
  while (beyond - within > 1) {
    const int middle = within + (beyond - within) / 2;
    (Translate(edge.formula(middle)).ok ? within : beyond) = middle;
  }
  Translation last = Translate(edge.formula(within));
  ASSERT_TRUE(last.ok);
  EXPECT_EQ(LoadError(last), "") << edge.name << " at " << within;
  Translation refused = Translate(edge.formula(beyond));
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.script.empty());
  ASSERT_FALSE(refused.errors.reports.empty()) << edge.name;
  EXPECT_EQ(refused.errors.reports.front().code, 0x0003) << edge.name << "\n" << refused.Reports();
}

INSTANTIATE_TEST_SUITE_P(Edges, LuaJitEdge, ::testing::ValuesIn(kEdges),
                         [](const ::testing::TestParamInfo<Edge>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

// What LuaJIT counts in a loaded main function: its instructions and the
// longest jump (jit.util reads them; a jump's operand is biased by 0x8000).
struct Counted {
  double instructions = 0;
  double longestJump = 0;
};
Counted CountInLuaJit(const std::string& script) {
  lua_State* state = luaL_newstate();
  luaL_openlibs(state);
  Counted counted;
  const char* counter =
      "local f = assert(loadstring(...))\n"
      "local util, bit = require('jit.util'), require('bit')\n"
      "local n, longest = util.funcinfo(f).bytecodes, 0\n"
      "for pc = 1, n - 1 do\n"
      "  local ins, mode = util.funcbc(f, pc)\n"
      "  if bit.band(mode, 15 * 128) == 13 * 128 then\n"
      "    longest = math.max(longest, math.abs(bit.rshift(ins, 16) - 0x7fff))\n"
      "  end\n"
      "end\n"
      "return n, longest\n";
  if (luaL_loadstring(state, counter) == 0) {
    lua_pushlstring(state, script.data(), script.size());
    if (lua_pcall(state, 1, 2, 0) == 0) {
      counted.instructions = lua_tonumber(state, -2);
      counted.longestJump = lua_tonumber(state, -1);
    } else {
      ADD_FAILURE() << lua_tostring(state, -1);
    }
  }
  lua_close(state);
  return counted;
}

// Only a script that a measure puts near a limit goes to LuaJIT's parser:
// the measures must never fall below what LuaJIT counts.
TEST(LuaJitLimits, TheMeasuresAreAtLeastWhatLuaJitCounts) {
  std::vector<std::string> formulas = {
      "X:=0;\n" + Numbered("IF C>O+", " THEN X:=X+1;\n", 50) + "A:X;",
      "X:=0;\nIF C>O THEN BEGIN\n" + Repeated("X:=X+1;\n", 200) + "END;\nA:X;",
      "X:=0;\nWHILE X<0 DO BEGIN\n" + Repeated("X:=X+1;\n", 200) + "END;\nA:X;",
      "X:=0;\nIF C>O THEN X:=" + Joined("(C>O)", " AND ", 60) + ";\nA:X;",
      "A:" + Joined("IF(C>O,C,O)", "+", 80) + ";",
      "VARIABLE: I=0;\nX:=0;\nFOR I=1 TO 5 DO X:=X+REF(C,I)*(C>O OR C<O);\nA:X;",
  };
  for (unsigned seed = 1; seed <= 60; ++seed) formulas.push_back(FormulaMaker(seed).Formula());
  int measured = 0;
  for (const std::string& formula : formulas) {
    Translation t = Translate(formula);
    if (!t.ok) continue;
    ++measured;
    const exprfront::ScriptMeasures m = exprfront::MeasureScript(t.script);
    const Counted counted = CountInLuaJit(t.script);
    EXPECT_GE(static_cast<double>(m.instructions), counted.instructions) << formula;
    EXPECT_GE(static_cast<double>(m.span), counted.longestJump) << formula;
  }
  EXPECT_GT(measured, 40);
}

TEST(LuaJitLimits, WhateverTranslatesLoads) {
  int accepted = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::string formula = FormulaMaker(seed).Formula();
    Translation t = Translate(formula);
    if (!t.ok) {
      ASSERT_FALSE(t.errors.reports.empty()) << formula;
      continue;
    }
    ++accepted;
    EXPECT_EQ(LoadError(t), "") << formula;
  }
  EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace exprfront_test
