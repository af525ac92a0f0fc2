// Formulas whose scripts would exceed LuaJIT's limits for one chunk (syntax
// levels, register slots, constants) are refused with the nesting report;
// whatever translates loads.
#include <gtest/gtest.h>

#include <functional>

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
