// The script frame: header, library loads, declarations, locals, prologue,
// body and line map.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bar_series.h"
#include "exprfront/codegen/text_builder_internal.h"
#include "translate_support.h"

namespace exprfront_test {
namespace {

// The declarations follow the set of called records, which orders them by
// address: the lines of the named records in that order, and the load line
// of each library in the order the set meets it.
using Lines = std::vector<std::pair<std::string, std::string>>;

// The list is taken by value, so sorting leaves the caller's expectations as written. Cases may
// list their records in any order, because the order is computed from this run's catalogue; fixed
// text could not predict it, as addresses can differ between runs.
Lines InSetOrder(Lines lines) {
  std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
    // std::less gives a total order over pointers to unrelated objects, which a plain < does not
    // promise, so the sort has a valid comparison.
    return std::less<const exprfront::APIInfo*>()(Catalogue()->FindAPI(a.first),
                                                  Catalogue()->FindAPI(b.first));
  });
  return lines;
}

// Lines are joined without a separator, so each expected declaration must carry its own newline.
// An empty list gives an empty string.
std::string Joined(const Lines& lines) {
  std::string text;
  for (const auto& line : InSetOrder(lines)) text += line.second;
  return text;
}

// Only the record name of each pair matters here; the declaration text is ignored. The name must
// exist in the catalogue, since the looked-up record is dereferenced for its library.
std::string Loads(const Lines& lines) {
  std::string text;
  for (const auto& line : InSetOrder(lines)) {
    const std::string& library = Catalogue()->FindAPI(line.first)->library;
    const std::string load = library + " = ffi.load('" + library + "') \n";
    // The whole load line is searched for, so a library is written once, at its first record in
    // set order. Four records of one library, for example, yield a single line.
    if (text.find(load) == std::string::npos) text += load;
  }
  return text;
}

// Records shared by several cases: first the name looked up in the catalogue, then the exact line
// expected in the cdef block.
const std::pair<std::string, std::string> kAllocMem{"AllocMem", "MemBlock* AllocMem(int count);\n"};
const std::pair<std::string, std::string> kAllocMemWithInit{
    "AllocMemWithInit", "MemBlock* AllocMemWithInit(int count, double value);\n"};
const std::pair<std::string, std::string> kFreeMem{"FreeMem", "void FreeMem(MemBlock *ptr);\n"};
const std::pair<std::string, std::string> kPlus{"PLUS",
                                                "MemBlock* PLUS(void *env, int current, MemBlock *input, "
                                                "const MemBlock *left, const MemBlock *right);\n"};

// The text is compared in full, so a stray blank line fails too. MemBlock and Output stand ahead
// of the sorted declarations and are not part of them. AllocMem is absent because X takes a clone
// of V_tmp_C and needs no result block of its own.
TEST(ScriptFrame, WholeScriptOfOneOutput) {
  Translation t = Translate("X: C;");
  ASSERT_TRUE(t.ok) << t.Reports();
  EXPECT_EQ(t.script,
            "--[[This is created by exprfront for lua script!]]\n"
            "\n"
            "ffi = require('ffi')\n"
            "qor_formula = ffi.load('qor_formula') \n"
            "ffi.cdef[[ \n"
            "typedef struct { \n    int type; \n    int count; \n    double data[1]; \n} MemBlock;\n"
            "void Output(void *env, const MemBlock *data, const char *name); \n" +
                Joined({{"CloneMem", "MemBlock* CloneMem(const MemBlock *count);\n"},
                        kFreeMem,
                        {"C", "MemBlock* C(void *env);\n"}}) +
                "]]\n"
                "\n"
                "local V_X\n"
                "local V_tmp_C\n"
                "\n"
                "\n"
                "V_tmp_C = ffi.gc(qor_formula.C(__QOR_FENV), qor_formula.FreeMem)\n"
                "\n"
                "V_X=ffi.gc(qor_formula.CloneMem(V_tmp_C), qor_formula.FreeMem)\n"
                "\nqor_formula.Output(__QOR_FENV, V_X, 'X')\n"
                "\n"    // the statement's line end
                "\n"    // the section's
                "\n");  // the script's
}

TEST(ScriptFrame, LibraryLoadsAndDeclarations) {
  struct Case {
    const char* formula;
    Lines declarations;
  } cases[] = {
      // FreeMem is declared although no call of the formula needs it; a
      // procedure has no result.
      {"DRAWFLAG(1);",
       {kAllocMemWithInit,
        kFreeMem,
        {"DRAWFLAG", "void DRAWFLAG(void *env, int current, const MemBlock *cond, int drawkey);\n"}}},
      // Two libraries: one load line each, in the order the set meets them.
      {"X: EXTFUNC + EXTFUNC;",
       {kAllocMem, kFreeMem, kPlus, {"EXTFUNC", "MemBlock* EXTFUNC(void *env);\n"}}},
      // Drawing key and argument count keep their leading comma; a number
      // and a text function have their result types.
      {"X: DRAWTEXT(1, 2, 'T') + REQDATA('600000'); S := STKNAME;",
       {kAllocMem,
        kAllocMemWithInit,
        kFreeMem,
        kPlus,
        {"REQDATA", "double REQDATA(void *env, const char *type);\n"},
        {"STKNAME", "const char *STKNAME(void *env);\n"},
        {"DRAWTEXT",
         "MemBlock* DRAWTEXT(void *env, int current, const MemBlock *condition, const MemBlock *price, "
         "const char *text, const MemBlock *offset, int drawkey, int pnum);\n"}}},
  };
  // The head is one contiguous piece from the require line to the cdef opening, so a missing,
  // repeated or misplaced load line breaks the match. The declarations are compared whole, so an
  // extra one fails as well.
  for (const Case& c : cases) {
    Translation t = Translate(c.formula);
    ASSERT_TRUE(t.ok) << c.formula << "\n" << t.Reports();
    std::string head = "ffi = require('ffi')\n" + Loads(c.declarations) + "ffi.cdef[[ \n";
    EXPECT_NE(t.script.find(head), std::string::npos) << c.formula << "\n" << t.script;
    EXPECT_EQ(t.Declarations(), Joined(c.declarations)) << c.formula;
  }
}

// Parameters are passed as N, M, UNUSED but come out sorted among the other names. V_N precedes
// V_N2 as its prefix, and V_tmp_C comes last because lowercase letters follow uppercase in byte
// order. UNUSED gets its local although the formula never reads it.
TEST(ScriptFrame, LocalsInByteOrderAndParametersFromTheRunnersGlobals) {
  Translation t = Translate("ZB := 1; AA := C; N2: ZB + AA + N + M;", {"N", "M", "UNUSED"});
  ASSERT_TRUE(t.ok) << t.Reports();
  std::string body = t.Body();
  // The locals end at the first blank line; the cut also drops the newline of the last local.
  EXPECT_EQ(body.substr(0, body.find("\n\n")),
            "local V_AA\nlocal V_M = _G['M']\nlocal V_N = _G['N']\nlocal V_N2\n"
            "local V_UNUSED = _G['UNUSED']\nlocal V_ZB\nlocal V_tmp_C");
}

// A plain number needs no once-per-run value, so a single blank line separates the locals from the
// body.
TEST(ScriptFrame, PrologueBetweenBlankLinesOnlyWhenThereIsOne) {
  Translation empty = Translate("VARIABLE: A=1; X: A;");
  ASSERT_TRUE(empty.ok) << empty.Reports();
  EXPECT_EQ(empty.Body(),
            "local V_A\nlocal V_X\n\n"
            "V_A = 1\n\n"
            "V_X = ffi.gc(qor_formula.AllocMem(MAX_CYCLE), qor_formula.FreeMem)\n"
            "qor_formula.FillMem(V_X, V_A)\n\nqor_formula.Output(__QOR_FENV, V_X, 'X')\n\n\n\n");
  // H is computed once per run, so its line forms a prologue: two blank lines stand before it and
  // one after.
  Translation once = Translate("X: H;");
  ASSERT_TRUE(once.ok);
  EXPECT_NE(once.Body().find("local V_tmp_H\n\n\nV_tmp_H = ffi.gc(qor_formula.H(__QOR_FENV), qor_formula.FreeMem)\n\nV_X="),
            std::string::npos)
      << once.Body();
}

// The driver is called directly because the line map is read from the Code object, not from the
// script text.
TEST(ScriptFrame, LineMapOffsetsEveryRecordByTheScriptsLines) {
  exprfront::Code code;
  std::set<const exprfront::APIInfo*> used;
  std::vector<OutputInfo> outputs;
  std::map<int, _DrawInfo> draws;
  exprfront::Driver driver(Catalogue(), used, outputs, draws, nullptr, false, false);
  std::vector<std::string> params;
  ASSERT_TRUE(driver.ParseText("X: C;\n\nY: X + 1;", code, params));
  int lines = 0;
  for (char c : code.GetDestCode()) lines += c == '\n';
  // The blank middle line counts: two newlines make three source lines.
  EXPECT_EQ(code.GetSourceLines(), 3);
  int first = 0;
  // The call fills first with a destination line. With a script of 20 newlines it must be 21, just
  // past the script's own lines.
  code.GetDestLine(1, first);
  EXPECT_EQ(first, lines + 1);
  // Every stored line lies beyond the script, so no script line maps back.
  EXPECT_EQ(code.GetSourceLine(lines), -1);
  EXPECT_GT(code.GetDestLines(), lines);
}

// The formula needs 150 variables, 120 outputs, two parameters and V_tmp_C, 273 names in all,
// while Lua allows 200 locals in one function. Declarations must therefore stop at
// kMaxScriptLocals, and the script must still run with the remaining names.
TEST(ScriptFrame, ManyVariablesAndOutputsStillLoad) {
  std::string formula;
  for (int i = 0; i < 150; ++i) formula += "V" + std::to_string(i) + " := C + " + std::to_string(i) + ";\n";
  for (int i = 0; i < 120; ++i) formula += "OUT" + std::to_string(i) + ": V" + std::to_string(i) + ";\n";
  Translation t = Translate(formula, {"P1", "P2"});
  ASSERT_TRUE(t.ok) << t.Reports();
  size_t locals = 0;
  // The leading newline restricts the count to lines that begin with local. The formula has no
  // loops or conditions, whose own locals would otherwise be counted too.
  for (size_t at = t.script.find("\nlocal "); at != std::string::npos; at = t.script.find("\nlocal ", at + 1))
    ++locals;
  EXPECT_EQ(locals, exprfront::kMaxScriptLocals);
  BarRun env = MakeBars(20);
  // Running the script is the real check, since Lua reports too many locals only when it loads the
  // text.
  ASSERT_EQ(RunScript(t, env, {{"P1", 1}, {"P2", 2}}), "");
  ASSERT_EQ(env.outputs.size(), 120u);
  // OUT119 copies V119, which is C + 119, so bar 3 must hold its close plus 119. This shows that
  // the last output still receives its own variable's value.
  EXPECT_DOUBLE_EQ(env.outputs["OUT119"][3], env.close[3] + 119);
}

}  // namespace
}  // namespace exprfront_test
