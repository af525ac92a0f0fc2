// The line map of a translation's code object.
#include <gtest/gtest.h>

#include "exprfront/code.h"

namespace {

TEST(CodeTest, AddLineFillsGapsAndKeepsTheFirstEntry) {
  exprfront::Code code;
  EXPECT_TRUE(code.AddLine(5, 40));
  EXPECT_EQ(code.GetSourceLines(), 5);
  EXPECT_EQ(code.GetDestLines(), 40);
  EXPECT_FALSE(code.AddLine(5, 41));
  EXPECT_EQ(code.GetDestLines(), 40);
  int first = 0;
  EXPECT_EQ(code.GetDestLine(2, first), -1);  // no entry before it
  EXPECT_FALSE(code.AddLine(-1, 3));
}

class CodeMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(code.AddLine(0, 10));
    ASSERT_TRUE(code.AddLine(2, 14));
    ASSERT_TRUE(code.AddLine(3, 20));
  }
  exprfront::Code code;  // entries 10, -1, 14, 20
};

TEST_F(CodeMapTest, SourceLineOfAGeneratedLine) {
  EXPECT_EQ(code.GetSourceLine(10), -1);
  EXPECT_EQ(code.GetSourceLine(21), -1);
  EXPECT_EQ(code.GetSourceLine(11), 2);
  EXPECT_EQ(code.GetSourceLine(12), 2);
  EXPECT_EQ(code.GetSourceLine(20), 3);
}

TEST_F(CodeMapTest, GeneratedLinesOfASourceLine) {
  int first = 0;
  EXPECT_EQ(code.GetDestLine(1, first), 3);
  EXPECT_EQ(first, 11);
  EXPECT_EQ(code.GetDestLine(3, first), 5);
  EXPECT_EQ(first, 15);
  first = 99;
  // A line past the map fails and must leave `first` as it was.
  EXPECT_EQ(code.GetDestLine(4, first), -1);
  EXPECT_EQ(first, 99);
  EXPECT_EQ(code.GetSourceLines(), 3);
  EXPECT_EQ(code.GetDestLines(), 20);
}

TEST(CodeTest, EmptyMap) {
  exprfront::Code code;
  EXPECT_EQ(code.GetSourceLines(), 0);
  EXPECT_EQ(code.GetDestLines(), 0);
  for (int line : {-1, 0, 1, 100}) EXPECT_EQ(code.GetSourceLine(line), -1);
  int first = 7;
  EXPECT_EQ(code.GetDestLine(0, first), -1);
  EXPECT_EQ(first, 7);
}

TEST(CodeTest, DestCodeIsReplacedAsAWhole) {
  exprfront::Code code;
  EXPECT_EQ(code.GetDestCode(), "");
  code.SetDestCode("local a = 1\n");
  code.SetDestCode("local b = 2\n");
  EXPECT_EQ(code.GetDestCode(), "local b = 2\n");
}

}  // namespace
