// The macro store and the stack of expansion texts.
#include <gtest/gtest.h>

#include "exprfront/scanner/macro_table_internal.h"

namespace {

TEST(MacroTableTest, BuiltInsAreFoundWithoutRegardToCase) {
  exprfront::MacroTable table;
  const exprfront::MacroRecord* rgb = table.FindMacro("rgb");
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->paramCount, 3);
  EXPECT_EQ(rgb->body, "##2\t##1\t##0");
  EXPECT_TRUE(table.IsBuiltInRgb(rgb));
  EXPECT_EQ(table.FindMacro("HOLDERNUM")->body, "ExtraData('散户线')");
  EXPECT_EQ(table.FindMacro("RG"), nullptr);
  EXPECT_EQ(table.FindMacro("RGBX"), nullptr);
  EXPECT_FALSE(table.IsNewMacro("Kvsar"));
  EXPECT_TRUE(table.IsNewMacro("SAR"));
}

TEST(MacroTableTest, ExhaustedTextsGoWhenReadPast) {
  exprfront::MacroTable table;
  table.PushExpansion("ab");
  table.PushExpansion("c");
  EXPECT_EQ(table.ReadExpansionChar(), 'c');
  EXPECT_EQ(table.ExpansionDepth(), 2u);  // exhausted but still active
  EXPECT_EQ(table.RestOfExpansion(), "");
  EXPECT_EQ(table.ReadExpansionChar(), 'a');
  EXPECT_EQ(table.ExpansionDepth(), 1u);
  EXPECT_EQ(table.RestOfExpansion(), "b");
  EXPECT_EQ(table.ReadExpansionChar(), 'b');
  EXPECT_EQ(table.ReadExpansionChar(), -1);
  EXPECT_FALSE(table.HasExpansion());
}

TEST(MacroTableTest, GivingBack) {
  exprfront::MacroTable table;
  EXPECT_FALSE(table.UnreadExpansionChar('x'));
  table.PushExpansion("a b");
  EXPECT_TRUE(table.UnreadExpansionChar('('));  // at the start: inserted
  EXPECT_EQ(table.RestOfExpansion(), "(a b");
  EXPECT_EQ(table.ReadExpansionChar(), '(');
  EXPECT_EQ(table.ReadExpansionChar(), 'a');
  EXPECT_EQ(table.ReadExpansionChar(), ' ');
  EXPECT_FALSE(table.UnreadExpansionChar(' '));  // a space inside is dropped
  EXPECT_EQ(table.RestOfExpansion(), "b");
  EXPECT_FALSE(table.UnreadExpansionChar(' '));
  EXPECT_EQ(table.ReadExpansionChar(), 'b');
  EXPECT_TRUE(table.UnreadExpansionChar('b'));
  EXPECT_EQ(table.RestOfExpansion(), "b");
}

TEST(MacroTableTest, UserDefinitionsFollowTheBuiltIns) {
  exprfront::MacroTable table;
  exprfront::MacroRecord record;
  record.name = "Mine";
  record.body = "1 ";
  table.Add(record);
  ASSERT_NE(table.FindMacro("MINE"), nullptr);
  EXPECT_FALSE(table.IsBuiltInRgb(table.FindMacro("MINE")));
  EXPECT_FALSE(table.IsNewMacro("mine"));
}

}  // namespace
