// Character sources: a copy of a text and an open file, both ending in -1.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "exprfront/source_code.h"

namespace {

// The limit ends the loop even if a source never returns -1, so a broken one fails the comparison
// instead of hanging the test.
std::string Drain(exprfront::SourceCode& source, int limit = 100) {
  std::string out;
  for (int i = 0; i < limit; ++i) {
    char c = source.NextChar();
    if (c == -1) break;
    out += c;
  }
  return out;
}

TEST(SourceCodeTest, BufferScriptHandsOutACopy) {
  std::string text = "A:=1;";
  exprfront::BufferScript source(text.data(), text.size());
  text[0] = 'B';
  EXPECT_EQ(Drain(source), "A:=1;");
  // Reading past the end repeats -1 and does not move on.
  EXPECT_EQ(source.NextChar(), -1);
  EXPECT_EQ(source.NextChar(), -1);
}

TEST(SourceCodeTest, AByteFFReadsAsTheEnd) {
  // The literal is split because a hexadecimal escape takes in every hex digit that follows, and B
  // is one.
  std::string text = "A\xff" "B";
  exprfront::BufferScript source(text.data(), text.size());
  EXPECT_EQ(Drain(source), "A");
}

TEST(SourceCodeTest, EmptyBuffer) {
  exprfront::BufferScript source(nullptr, 0);
  EXPECT_EQ(source.NextChar(), -1);
}

TEST(SourceCodeTest, FileScriptReadsAndClosesTheFile) {
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  fputs("X:=2;\n", file);
  // The write left the position at the end; without the rewind the source would have nothing to
  // read.
  rewind(file);
  exprfront::FileScript source(file);
  EXPECT_EQ(Drain(source), "X:=2;\n");
  EXPECT_EQ(source.NextChar(), -1);
}

TEST(SourceCodeTest, FileScriptWithoutFileIsEmpty) {
  exprfront::FileScript source(nullptr);
  EXPECT_EQ(source.NextChar(), -1);
}

}  // namespace
