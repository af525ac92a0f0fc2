// Symbols: declaration, redeclaration, exact lookup and string symbols.
#include <gtest/gtest.h>

#include "exprfront/symbol_table_internal.h"

namespace {

TEST(SymbolTableTest, DeclareFindAndRedeclare) {
  exprfront::SymbolTable table;
  EXPECT_EQ(table.tmpCount, 0);
  EXPECT_EQ(table.drawKeyCount, 0);
  EXPECT_TRUE(table.DeclareSymbol("N", 0x2010));
  // The second declaration finds the first record and reuses it, so the pool still holds one
  // symbol.
  EXPECT_TRUE(table.DeclareSymbol("N", 0x2010));
  EXPECT_EQ(table.symbolPool.Used(), 1u);
  ASSERT_NE(table.FindSymbol("N"), nullptr);
  EXPECT_EQ(table.FindSymbol("N")->flags, 0x2010);
  EXPECT_EQ(table.FindSymbol("n"), nullptr);  // case counts
  // Redeclaring replaces the flags and does not merge them: the parameter and numeric bits of
  // 0x2010 are gone, leaving 0x4002.
  table.DeclareSymbol("N", 0x4002);
  EXPECT_EQ(table.FindSymbol("N")->flags, 0x4002);
}

// The string bit decides even when the numeric bit is set too, and an undeclared name is simply
// not a string.
TEST(SymbolTableTest, StringSymbols) {
  exprfront::SymbolTable table;
  table.DeclareSymbol("S", exprfront::kFlagString | exprfront::kFlagNumeric);
  table.DeclareSymbol("X", exprfront::kFlagNumeric);
  EXPECT_TRUE(table.IsStringSymbol("S"));
  EXPECT_FALSE(table.IsStringSymbol("X"));
  EXPECT_FALSE(table.IsStringSymbol("Y"));
}

}  // namespace
