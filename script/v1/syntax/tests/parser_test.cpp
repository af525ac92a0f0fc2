// The parse driver: results, the repairs and their messages as the client
// receives them (GBK), and the parse that cannot be repaired.
#include <gtest/gtest.h>

#include <thread>

#include "syntax_support.h"

namespace qor_script_v1_test {
namespace {

TEST(Parser, AValidScriptGivesItsStatementsInOrder) {
  const ParseResult r = ParseText(u"a := 1;\n{note}\nprint a;\nif a then b; else c;");
  EXPECT_EQ(r.errors, 0u);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(Print(r.tree.get()), "{a := 1; call print(a); if a then {call b()} else {call c()}}");
}

TEST(Parser, RepairsAndTheirMessages) {
  struct Case {
    const char16_t* text;
    std::vector<std::string> messages;
  };
  const Case kCases[] = {
      // A missing ";" before the next statement: inserted.
      {u"x := 1\ny := 2;", {"行2, 错误1102: 缺少\";\"在\"y\"前"}},
      // After the last statement: the end is replaced.
      {u"x := 1;\ny := 2", {"行2, 错误1103: 错误的标识符\"\", 应为\";\""}},
      // Insertion comes before deletion.
      {u"; x := 1;", {"行1, 错误1102: 缺少\"符号\"在\";\"前"}},
      {u"", {"行1, 错误1103: 错误的标识符\"\", 应为\"字符串或标识符\""}},
      {u"{only}\n\n", {"行3, 错误1103: 错误的标识符\"\", 应为\"字符串或标识符\""}},
      // Deleting ":=" leaves a call with a named argument.
      {u"a := b = c = d;", {"行1, 错误1104: 多余的标识符\":=\""}},
      // The oldest position comes first: "(" before the call's "(".
      {u"print(a));", {"行1, 错误1102: 缺少\"(\"在\"(\"前"}},
      {u"x := 1 +;", {"行1, 错误1104: 多余的标识符\"+\""}},
      // Deleting the first "*" comes before any repair at the second.
      {u"x := 1 * * 2;", {"行1, 错误1104: 多余的标识符\"*\""}},
      {u"if a b := 1;", {"行1, 错误1102: 缺少\"then\"在\"b\"前"}},
      {u"for i = 1 to 3 s;", {"行1, 错误1102: 缺少\"do\"在\"s\"前"}},
      // Several errors, each in order with its own line.
      {u"x := 1\ny := 2;\nz := 3;\nw := 4;\nv := (5;\nu := 6;\nt := 7;\ns := 8",
       {"行2, 错误1102: 缺少\";\"在\"y\"前", "行5, 错误1103: 错误的标识符\"(\", 应为\"-\"",
        "行8, 错误1103: 错误的标识符\"\", 应为\";\""}},
      // A position where nothing helps is passed over without a message:
      // the stray ";" before the last one are dropped, one error counted.
      {u"x := 1;\n;\n;\n;\n;\n;\ny := 2;", {"行5, 错误1103: 错误的标识符\";\", 应为\"字符串或标识符\""}},
      // Lexical faults surface as the tokens they give.
      {u"x := 'abc\ny := 2;", {"行2, 错误1103: 错误的标识符\":=\", 应为\";\""}},
      {u"x := 1 \\ 2;", {"行1, 错误1103: 错误的标识符\"\\\", 应为\";\""}},
      // Raw text that reaches the end is an empty invalid token.
      {u"indi x [abc", {"行1, 错误1104: 多余的标识符\"\""}},
      {u"indi x [abc] ;", {"行1, 错误1102: 缺少\"符号\"在\";\"前"}},
  };
  for (const Case& c : kCases) {
    const ParseResult r = ParseText(c.text);
    EXPECT_EQ(r.messages, c.messages) << Narrow(c.text);
    EXPECT_EQ(r.errors, c.messages.size()) << Narrow(c.text);
  }
}

TEST(Parser, RepairsOfDeepInputAreHeldToABudget) {
  // Every "else" after a deep chain of ifs makes each repair candidate reduce
  // through the whole chain and fail; the replays run out of steps and the
  // parse ends, instead of paying the depth again for every error.
  std::u16string text;
  for (int i = 0; i < 5000; ++i) text += u"if a then ";
  text += u"x := 1;";
  for (int i = 0; i < 2000; ++i) text += u" else";
  const ParseResult r = ParseText(text);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_EQ(r.messages.back(), "行1, 错误1101: 未知语法错误");
  EXPECT_LT(r.messages.size(), 100u);
  EXPECT_EQ(r.errors, r.messages.size()) << "the unfinished repair counts too";
}

TEST(Parser, IndicatorDefinitionsKeepTheirFormula) {
  const ParseResult r = ParseText(u"indi ma5 [MA(CLOSE,5)+REF(C,1)[0]]\nindi k [\n  x := 1;\n]");
  ASSERT_EQ(r.errors, 0u);
  EXPECT_EQ(Print(r.tree.get()), "{indi ma5 [MA(CLOSE,5)+REF(C,1)[0]]; indi k [\n  x := 1;\n]}");
}

TEST(Parser, NullClientAndParsesOnSeveralThreads) {
  // The same texts on four threads at once, each with its own context.
  const std::u16string good = u"for i = 1 to 9 do begin s := s + f(i, 2.5); end\nprint s;";
  const std::u16string bad = u"x := 1\ny := 2;";
  std::vector<std::thread> threads;
  std::vector<std::string> trees(4);
  std::vector<unsigned> errors(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        ParseContext context;  // no client
        BufferScript source(t % 2 ? bad : good);
        std::shared_ptr<ParseTree> tree;
        errors[t] = Parser().Parse(source, context, tree);
        if (t % 2 == 0) trees[t] = Print(tree.get());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(errors[t], t % 2 ? 1u : 0u);
    if (t % 2 == 0) {
      EXPECT_EQ(trees[t], "{for i = 1 to 9 step 1 do {s := (+ s f(i 2.5f))}; call print(s)}");
    }
  }
}

}  // namespace
}  // namespace qor_script_v1_test
