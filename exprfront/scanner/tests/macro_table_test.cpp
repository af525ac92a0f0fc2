// The macro store and the stack of expansion texts.
#include <gtest/gtest.h>

#include "exprfront/scanner/macro_table_internal.h"

namespace {

// FindMacro compares whole names, so neither the shorter "RG" nor the longer "RGBX" finds RGB.
// IsNewMacro is the opposite question: it is false for "Kvsar" in mixed case, because the store
// already holds that name.
TEST(MacroTableTest, BuiltInsAreFoundWithoutRegardToCase) {
  exprfront::MacroTable table;
  const exprfront::MacroRecord* rgb = table.FindMacro("rgb");
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->paramCount, 3);
  // References count parameters from 0, and this body names them in reverse order: RGB(1,2,3)
  // expands to 3, 2, 1 with tabs between.
  EXPECT_EQ(rgb->body, "##2\t##1\t##0");
  EXPECT_TRUE(table.IsBuiltInRgb(rgb));
  EXPECT_EQ(table.FindMacro("HOLDERNUM")->body, "ExtraData('散户线')");
  EXPECT_EQ(table.FindMacro("RG"), nullptr);
  EXPECT_EQ(table.FindMacro("RGBX"), nullptr);
  EXPECT_FALSE(table.IsNewMacro("Kvsar"));
  EXPECT_TRUE(table.IsNewMacro("SAR"));
}

// Reading the last character of a text does not remove it from the stack; the next read does.
// After 'c' the depth is still 2, and the read that returns 'a' drops the empty text first.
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

// The result tells whether the character went back into the expansion. It is false with no
// expansion active, and also for a space given back inside a text, which leaves the rest
// unchanged.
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
  // The text "a b" is used up here but still on the stack, so its last character can be put back.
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

namespace {

// A formula may define thousands of macros: records found stay valid as more
// are added, and a letter that is the trail byte of a double-byte character
// keeps its case.
TEST(MacroTableTest, ManyDefinitionsKeepTheirRecordsAndTrailBytes) {
  // The key is one double-byte character whose trail byte has the value of 'a'. Changing that byte
  // to 'A' would make a different character, so the lookup with "A" has to fail although plain
  // names ignore case.
  exprfront::MacroTable table;
  exprfront::MacroRecord record;
  // The literal is in two pieces because 'a' is a hex digit and would otherwise be read as part of
  // the escape.
  record.name =
      "\xB0"
      "a";  // one double-byte character
  record.body = "1";
  table.Add(record);
  const exprfront::MacroRecord* first = table.FindMacro(
      "\xB0"
      "a");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(table.FindMacro("\xB0"
                            "A"),
            nullptr);
  for (int i = 0; i < 5000; ++i) {
    record.name = "m" + std::to_string(i);
    record.body = std::to_string(i);
    table.Add(record);
  }
  // Comparing the pointer, not just the body, shows that 5000 later additions did not move the
  // first record.
  EXPECT_EQ(table.FindMacro("\xB0"
                            "a"),
            first);
  EXPECT_EQ(first->body, "1");
  EXPECT_EQ(table.FindMacro("M4999")->body, "4999");
  EXPECT_TRUE(table.IsBuiltInRgb(table.FindMacro("RGB")));
}

}  // namespace
