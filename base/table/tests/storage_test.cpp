// Rows, the null map, deep copies, row copies by name and the allocator hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "base/table/table_spare_blocks.h"
#include "base/table/tests/table_fixture.h"

namespace {

using namespace qor_base_test;

// The table starts without rows, so each appended row gets storage of its own and the table counts
// as untidy. The first table_tidy returns false because it had cells to move; the second finds
// nothing to do and returns true.
TEST(Rows, ZeroRowTableGrowsByOwnRowsUntilTidied) {
  Table t = Make("a:i;s:s", 0);
  EXPECT_EQ(table_rows(t.get()), 0);
  EXPECT_TRUE(table_is_tidy(t.get()));
  EXPECT_EQ(table_append(t.get()), 0);
  EXPECT_EQ(table_append(t.get()), 1);
  EXPECT_FALSE(table_is_tidy(t.get()));
  table_set_int(t.get(), 1, 0, 42);
  table_set_str(t.get(), 1, 1, "kept", 1);
  // The address is kept, not just the text, so that the check after tidying can tell a moved cell
  // from a copied string.
  const char* before = table_get_str(t.get(), 1, 1);
  EXPECT_FALSE(table_tidy(t.get()));
  EXPECT_TRUE(table_is_tidy(t.get()));
  EXPECT_TRUE(table_tidy(t.get()));
  // The cells moved; what they own did not.
  EXPECT_EQ(table_get_int(t.get(), 1, 0), 42);
  EXPECT_EQ(table_get_str(t.get(), 1, 1), before);
  // Tidy rows lie in one block, so the same column of two neighbouring rows is exactly one row
  // width apart.
  EXPECT_EQ(static_cast<char*>(table_get_buff(t.get(), 1, 0)) - static_cast<char*>(table_get_buff(t.get(), 0, 0)),
            table_width(t.get()));
}

TEST(Rows, InsertAndDeleteMoveRowsAndCutRanges) {
  Table t = Make("v:i", 3);
  for (int r = 0; r < 3; ++r) table_set_int(t.get(), r, 0, r + 1);
  // Two zeroed rows go in before row 1, and 1, 2, 3 becomes 1, 0, 0, 2, 3.
  table_insert(t.get(), 1, 2);
  EXPECT_EQ(table_rows(t.get()), 5);
  std::vector<int> got;
  for (int r = 0; r < 5; ++r) got.push_back(table_get_int(t.get(), r, 0));
  EXPECT_EQ(got, (std::vector<int>{1, 0, 0, 2, 3}));
  table_insert(t.get(), 100, 1);  // beyond the end: appended
  EXPECT_EQ(table_rows(t.get()), 6);
  // Only rows 4 and 5 exist from here on, so a count of 100 takes those two and leaves 1, 0, 0, 2.
  // Deleting the first two rows next leaves 0, 2.
  table_delete(t.get(), 4, 100);  // cut at the last row
  EXPECT_EQ(table_rows(t.get()), 4);
  table_delete(t.get(), 0, 2);
  got.clear();
  for (int r = 0; r < table_rows(t.get()); ++r) got.push_back(table_get_int(t.get(), r, 0));
  EXPECT_EQ(got, (std::vector<int>{0, 2}));
  // A start beyond the last row deletes nothing, unlike a count that is too large.
  table_delete(t.get(), 5, 1);
  EXPECT_EQ(table_rows(t.get()), 2);
  // Two rows of one 4-byte integer make 8 bytes.
  EXPECT_EQ(table_pod_size(t.get()), 8);
}

TEST(Rows, DeleteFreesOwnedCells) {
  Table t = Make("s:s;t:t;b:b", 2);
  for (int r = 0; r < 2; ++r) {
    table_set_str(t.get(), r, 0, "text", 1);
    // The cell takes over the nested table. The test never destroys it itself, so deleting the
    // row, or destroying the outer table, has to.
    table_set_table_raw(t.get(), r, 1, table_create("x:i", 1, ""));
    table_set_binary(t.get(), r, 2, 3, "abc", 1);
  }
  table_delete(t.get(), 0, 1);  // the leak checker sees what is not freed
  EXPECT_EQ(table_rows(t.get()), 1);
  // Row 1 has moved to row 0 and still has its string, so the delete freed the cells of the
  // removed row alone.
  EXPECT_STREQ(table_get_str(t.get(), 0, 0), "text");
}

TEST(NullMap, StaysRowsTimesColsThroughRowChanges) {
  Table t = Make("a:i;b:i;c:i", 2);
  // Nothing has been marked yet, and an unmarked table answers false for its cells.
  EXPECT_FALSE(table_col_isnull(t.get(), 0, 1));
  table_col_writenull(t.get(), 1, 2);
  EXPECT_TRUE(table_col_isnull(t.get(), 1, 2));
  table_insert(t.get(), 0, 1);  // row 1 moves to 2
  EXPECT_TRUE(table_col_isnull(t.get(), 2, 2));
  EXPECT_FALSE(table_col_isnull(t.get(), 0, 2));
  table_append(t.get());
  // An appended row starts unmarked, even though the map is already in use.
  EXPECT_FALSE(table_col_isnull(t.get(), 3, 2));
  table_col_writenull(t.get(), 3, 0);
  table_delete(t.get(), 0, 2);  // rows 2 and 3 move to 0 and 1
  EXPECT_TRUE(table_col_isnull(t.get(), 0, 2));
  EXPECT_TRUE(table_col_isnull(t.get(), 1, 0));
  EXPECT_FALSE(table_col_isnull(t.get(), 1, 1));
  EXPECT_FALSE(table_col_isnull(t.get(), 2, 0));  // out of range
  // The buffer writes rows x cols bits.
  Bytes b = ToBuff(t.get());
  // Two rows are left, so the map needs 2 x 3 = 6 bits, which fit in the single byte at the end of
  // the sum. The 11 is the length of the schema text.
  EXPECT_EQ(GetU32(b, 8), 24u + 11 + 0 + 0 + 4 * 8 + 1);
}

TEST(Refs, AssignSharesAndLastDestoryFrees) {
  table_t* t = table_create("a:i", 1, "n");
  // This adds a second reference, so the first table_destory below only drops one and the second
  // frees the table.
  table_assign(t);
  table_destory(t);
  table_set_int(t, 0, 0, 5);  // still alive
  EXPECT_EQ(table_get_int(t, 0, 0), 5);
  table_destory(t);
  // Destroying a null table must do nothing; Destroy and other owners may rely on it.
  table_destory(nullptr);
}

TEST(Clone, CopiesEverythingDeeply) {
  Table t = Make("<k:i;s:s;t:t;b:b;f:16c", 1, "orig");
  table_append(t.get());  // untidy: rows are copied one by one
  table_set_int(t.get(), 0, 0, 7);
  table_set_str(t.get(), 0, 1, "abc", 1);
  // The inner table belongs to the cell from here on, so the clone needs one of its own or both
  // outer tables would free the same one.
  table_set_table_raw(t.get(), 0, 2, table_create("x:i", 2, "inner"));
  table_set_binary(t.get(), 0, 3, 2, "xy", 1);
  // The text fills the 16-byte cell to the last byte and leaves no terminator, which is why the
  // copy is checked with memcmp further down.
  table_set_buff(t.get(), 1, 4, "0123456789abcdef", -1, 0);
  table_col_writenull(t.get(), 1, 1);
  table_setkv_string(t.get(), "k", "v");
  table_col_setkv_value(t.get(), 3, 9, 10);

  Table c(table_clone(t.get()));
  EXPECT_STREQ(table_name(c.get()), "orig");
  EXPECT_EQ(table_schema(c.get()), table_schema(t.get()));  // the pooled text
  EXPECT_EQ(table_get_int(c.get(), 0, 0), 7);
  EXPECT_STREQ(table_get_str(c.get(), 0, 1), "abc");
  // Equal text at a different address shows that the string was duplicated, not shared.
  EXPECT_NE(table_get_str(c.get(), 0, 1), table_get_str(t.get(), 0, 1));
  // This cell was never set in the source, and null stays null in the copy. Binary cells differ,
  // as shown below.
  EXPECT_EQ(table_get_str(c.get(), 1, 1), nullptr);
  ASSERT_NE(table_get_table(c.get(), 0, 2), nullptr);
  EXPECT_NE(table_get_table(c.get(), 0, 2), table_get_table(t.get(), 0, 2));
  EXPECT_STREQ(table_name(table_get_table(c.get(), 0, 2)), "inner");
  EXPECT_EQ(table_get_table(c.get(), 1, 2), nullptr);
  EXPECT_EQ(table_get_binary_len(c.get(), 0, 3), 2);
  // An absent binary cell comes back as a block of length 0.
  EXPECT_EQ(table_get_binary_len(t.get(), 1, 3), 0);
  EXPECT_EQ(table_get_binary(t.get(), 1, 3), nullptr);
  EXPECT_NE(table_get_binary(c.get(), 1, 3), nullptr);
  EXPECT_EQ(table_get_binary_len(c.get(), 1, 3), 0);
  EXPECT_EQ(std::memcmp(table_get_buff(c.get(), 1, 4), "0123456789abcdef", 16), 0);
  EXPECT_TRUE(table_col_isnull(c.get(), 1, 1));
  char v[4];
  EXPECT_TRUE(table_getkv_string(c.get(), "k", v, sizeof v));
  EXPECT_STREQ(v, "v");
  int iv = 0;
  EXPECT_TRUE(table_col_getkv_value(c.get(), 3, 9, &iv));
  EXPECT_EQ(iv, 10);
  t.reset();  // the copy shares nothing
  EXPECT_STREQ(table_get_str(c.get(), 0, 1), "abc");
}

TEST(Fill, CopiesByNameAndKeepsTooShortCells) {
  // The two schemas list their columns in different orders, so copying by position would mix up
  // types. The column "only" has no partner in the target, and the 16-byte name does not fit the
  // target's 8-byte cell, which therefore keeps its old content.
  Table src = Make("name:16c;v:i;s:s;only:d", 1);
  table_set_buff(src.get(), 0, 0, "ABCDEFGHIJKLMNOP", -1, 0);
  table_set_int(src.get(), 0, 1, 99);
  table_set_str(src.get(), 0, 2, "copied", 1);
  table_col_writenull(src.get(), 0, 1);
  Table dst = Make("s:s;v:i;name:8c", 1);
  table_set_buff(dst.get(), 0, 2, "keepkeep", -1, 0);
  table_set_str(dst.get(), 0, 0, "old", 1);
  // The call with a missing target row further down returns 4 as well, so the result does not tell
  // whether a row was filled.
  EXPECT_EQ(table_fill(dst.get(), 0, src.get(), 0), 4);
  EXPECT_EQ(table_get_int(dst.get(), 0, 1), 99);
  EXPECT_STREQ(table_get_str(dst.get(), 0, 0), "copied");
  EXPECT_EQ(std::memcmp(table_get_buff(dst.get(), 0, 2), "keepkeep", 8), 0);
  // The source's marks come along; the target's map came into use for them.
  EXPECT_TRUE(table_col_isnull(dst.get(), 0, 1));
  EXPECT_FALSE(table_col_isnull(dst.get(), 0, 0));
  // Out of range: nothing changes.
  EXPECT_EQ(table_fill(dst.get(), 1, src.get(), 0), 4);
  Table src2 = Make("v:i", 1);
  table_set_int(src2.get(), 0, 0, 5);
  table_fill(dst.get(), 0, src2.get(), 0);
  // A source without a map clears the target's marks of the copied columns.
  EXPECT_FALSE(table_col_isnull(dst.get(), 0, 1));
  EXPECT_EQ(table_get_int(dst.get(), 0, 1), 5);
}

// A hook that records what it handed out.
std::set<void*>* g_live = nullptr;
// Counts the calls and never goes down, so it shows that the hook was used, while g_live shows
// what is still out.
int g_allocs = 0;
void* CountingAlloc(size_t n) {
  ++g_allocs;
  // A request for 0 bytes still takes one, because malloc(0) may return null and the set could not
  // tell such blocks apart.
  void* p = std::malloc(n ? n : 1);
  g_live->insert(p);
  return p;
}
void CountingFree(void* p) {
  // The erase count is 1 only for a block this hook handed out and has not yet taken back. On a
  // mismatch the assertion leaves the function, so a foreign or already freed pointer never
  // reaches std::free.
  ASSERT_EQ(g_live->erase(p), 1u);
  std::free(p);
}

TEST(AllocatorHook, OwnsCellBlocksStringsAndBinaries) {
  std::set<void*> live;
  g_live = &live;
  g_allocs = 0;
  table_set_alloctor(CountingAlloc, CountingFree);
  {
    // The inner scope ends before the hook is taken out, so blocks from CountingAlloc go back
    // through CountingFree and not to another allocator.
    Table t = Make("s:s;b:b;v:i", 2);
    table_append(t.get());
    table_set_str(t.get(), 0, 0, "x", 1);
    table_set_binary(t.get(), 1, 1, 1, "y", 1);
    // The raw setter takes over the pointer without copying, so the string has to come from the
    // table's own allocator, which will free it with the cell.
    char* raw = table_strdup("raw");
    table_set_str_raw(t.get(), 2, 0, raw);
    Table sel(table_select(t.get(), "s,v", 0, 3));
    Table c(table_clone(t.get()));
    table_tidy(c.get());
    void* block = table_strnew(10);
    table_strdel(block);
    EXPECT_GT(g_allocs, 8);
  }
  table_set_alloctor(nullptr, nullptr);
  EXPECT_TRUE(live.empty());
  g_live = nullptr;
}

// The plain heap moving onto the spare blocks leaves a caller's hook first,
// and a table made from malloc before the move is destroyed after it.
TEST(AllocatorHook, TheSpareBlocksLeaveACallersHookFirst) {
  // Made before the hook is installed and destroyed after it is gone, so its blocks must never
  // reach CountingFree, which would not find them in the set.
  Table before = Make("s:s;v:i", 2);
  table_set_str(before.get(), 0, 0, "made from malloc", 16);
  std::set<void*> live;
  g_live = &live;
  g_allocs = 0;
  table_set_alloctor(CountingAlloc, CountingFree);
  // The hook is in place at this point. The allocation count below shows that it still serves new
  // tables after the call.
  qor_base::TableUseSpareBlocks();
  {
    Table t = Make("s:s;v:i", 2);
    table_set_str(t.get(), 0, 0, "x", 1);
    EXPECT_GT(g_allocs, 1);
  }
  EXPECT_TRUE(live.empty());
  table_set_alloctor(nullptr, nullptr);
  g_live = nullptr;
  before.reset();
  // Each table is destroyed at the end of its round, so later rounds can get blocks that earlier
  // ones gave back.
  for (int i = 0; i < 100; ++i) {
    Table t = Make("s:s;v:i", 64);
    table_set_str(t.get(), 0, 0, "from the spare blocks", 21);
    EXPECT_STREQ(table_get_str(t.get(), 0, 0), "from the spare blocks");
  }
}

}  // namespace
