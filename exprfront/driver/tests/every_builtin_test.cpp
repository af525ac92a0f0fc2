// Every built-in of the catalogue that formulas call, inside IF, WHILE and
// FOR, with arguments of each kind its parameters take: what translates runs
// without a Lua error (and, in the sanitizer builds, without a fault).
#include <gtest/gtest.h>

#include "bar_series.h"
#include "formula/runtime/formula_manager.h"
#include "formula/tests/builtin_arguments.h"
#include "translate_support.h"

namespace exprfront_test {
namespace {

// Arguments of one kind for every parameter, over the bar readers.
std::string Arguments(const exprfront::APIInfo& record, int kind) {
  static const char* const kBlocks[4] = {"C", "2", "C>O", "Y"};
  return qor_formula_test::BuiltinArguments(record, kind, kBlocks);
}

TEST(EveryBuiltin, RunsInsideIfWhileAndFor) {
  int ran = 0;
  for (const exprfront::APIInfo* each : qor_formula::FormulaManager::GetInstance()->Records()) {
    const exprfront::APIInfo& record = *each;
    // The memory helpers and operators are the code writer's own; a library
    // other than the runtime is not there to run.
    if ((record.flags & exprfront::kCallRuntime && record.name != "MAX") ||
        record.library != "qor_formula")
      continue;
    for (int kind = 0; kind < 4; ++kind) {
      std::string call = record.name + Arguments(record, kind);
      std::string statement = record.result_type == exprfront::kResultNone   ? call + ";"
                              : record.result_type == exprfront::kResultText ? "S := " + call + ";"
                                                                             : "X := " + call + ";";
      const std::string blocks[] = {
          "IF C > O THEN BEGIN Y := C - O; " + statement + " END;",
          "Y := C; WHILE Y > C - 1 DO BEGIN Y := Y - 1; " + statement + " END;",
          "FOR I = 1 TO 2 DO BEGIN Y := C * I; " + statement + " END;",
      };
      for (const std::string& block : blocks) {
        std::string formula = "VARIABLE: I=0, S='';\nX := 0; Y := 0;\n" + block + "\nA: X;";
        Translation t = Translate(formula);
        if (!t.ok) {
          EXPECT_FALSE(t.errors.reports.empty()) << formula;
          continue;
        }
        BarRun env = MakeBars(60);
        EXPECT_EQ(RunScript(t, env), "") << formula << "\n" << t.script;
        ++ran;
      }
    }
  }
  EXPECT_GT(ran, 100);
}

}  // namespace
}  // namespace exprfront_test
