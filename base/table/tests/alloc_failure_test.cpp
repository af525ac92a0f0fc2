// Running out of memory part way through an export: the allocator hook and
// the plain heap (operator new, for the strings, vectors and maps the exports
// build) fail the Nth allocation between them, for every N until the export
// needs no more. No export lets the failure out: one that makes a table gives
// null or the very table made without a failure; a change in place leaves the
// table as it was or makes it whole (a row copy may stop part way). Every
// block the hook handed out comes back, counted here; what the heap handed
// out is seen by the leak checker of the sanitizer build. The bytes asked of
// the heap show how the row list grows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "base/table/tests/table_fixture.h"

namespace {

using namespace qor_base_test;

int64_t g_calls = 0;    // allocations asked for since the count was reset
int64_t g_fail_at = 0;  // the allocation that fails (1 for the first); 0 for none
int64_t g_live = 0;     // blocks the hook handed out and not yet freed
int64_t g_heap = 0;     // bytes asked of operator new, failing or not

bool FailsHere() { return g_fail_at != 0 && ++g_calls == g_fail_at; }

// The hook takes its blocks where the heap below does, so a block freed after
// the hook is gone goes back where it came from.
void* FailingAlloc(size_t bytes) {
  if (FailsHere()) return nullptr;
  ++g_live;
  return std::malloc(bytes ? bytes : 1);
}

void CountingFree(void* block) {
  --g_live;
  std::free(block);
}

}  // namespace

// The heap of this test program, failing with the hook while a count runs.
// Never inlined: the compiler would see free() meet what malloc() gave
// through operator new and delete, and take them for a mismatched pair.
[[gnu::noinline]] void* operator new(size_t bytes) {
  g_heap += static_cast<int64_t>(bytes);
  void* p = FailsHere() ? nullptr : std::malloc(bytes ? bytes : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
[[gnu::noinline]] void* operator new[](size_t bytes) { return operator new(bytes); }
[[gnu::noinline]] void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
  g_heap += static_cast<int64_t>(bytes);
  return FailsHere() ? nullptr : std::malloc(bytes ? bytes : 1);
}
[[gnu::noinline]] void* operator new[](size_t bytes, const std::nothrow_t& tag) noexcept {
  return operator new(bytes, tag);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Every column type, null marks, properties of the table and of columns, an
// own row beside the cell block, and nested tables with their own schema,
// name, null marks and properties.
Table EveryKind() {
  Table inner = Make("<x:i;name:s;raw:b", 2, "inner");
  table_set_int(inner.get(), 1, 0, -9);
  table_set_str(inner.get(), 0, 1, "内层", 1);
  table_set_binary(inner.get(), 1, 2, 2, "\7\0", 1);
  table_col_writenull(inner.get(), 1, 1);
  table_setkv_string(inner.get(), "src", "feed");
  table_col_setkv_value(inner.get(), 1, 3, 4);

  Table t =
      Make("p=code:6c;sh:h;in:i;lg:q;fl:f;db:d;name:s;sub:t;uc:2C;us:H;ui:I;ul:Q;bin:b;tm:T;pr:p;vo:v", 3,
           "every");
  table_append(t.get());
  for (int r = 0; r < 4; ++r) {
    table_set_buff(t.get(), r, 0, "600000", -1, 0);
    table_set_short(t.get(), r, 1, -r);
    table_set_int(t.get(), r, 2, 100 * r);
    table_set_int64(t.get(), r, 3, INT64_C(1) << (40 + r));
    table_set_float(t.get(), r, 4, 0.5f * static_cast<float>(r));
    table_set_double(t.get(), r, 5, 1.25 * r);
    table_set_buff(t.get(), r, 8, "ab", 2, 0);
    table_set_short(t.get(), r, 9, 65535 - r);
    table_set_uint(t.get(), r, 10, 4000000000u + static_cast<unsigned>(r));
    table_set_uint64(t.get(), r, 11, UINT64_MAX - static_cast<uint64_t>(r));
    table_set_time(t.get(), r, 13, 1700000000u + static_cast<uint32_t>(r), r);
    table_set_pfloat(t.get(), r, 14, 1000 + r);
    table_set_vfloat(t.get(), r, 15, 5000 + r);
  }
  table_set_str(t.get(), 0, 6, "浦发银行", 1);
  table_set_str(t.get(), 1, 6, "", 1);
  table_set_str(t.get(), 3, 6, "浦发银行", 1);
  table_set_table(t.get(), 0, 7, inner.get(), 1);
  table_set_table(t.get(), 3, 7, inner.get(), 1);
  table_set_binary(t.get(), 1, 12, 5, "\0\1\2\3\4", 1);
  table_set_binary(t.get(), 3, 12, 1, "z", 1);
  table_col_writenull(t.get(), 2, 6);
  table_col_writenull(t.get(), 1, 3);
  table_setkv_string(t.get(), "service", "quote");
  table_setkv_value(t.get(), 1, 2);
  table_col_setkv_string(t.get(), 6, "unit", "名称");
  table_col_setkv_value(t.get(), 7, 5, 6);
  return t;
}

struct Operation {
  const char* name;
  std::function<table_t*()> run;
};

struct Change {
  const char* name;
  std::function<void(table_t*)> run;
  // A row copy that stops part way leaves the rows it reached copied.
  bool may_stop_part_way = false;
};

class AllocFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_set_alloctor(FailingAlloc, CountingFree);
    g_calls = g_fail_at = g_live = 0;
  }
  // The hook is process-wide: the plain heap again, whatever the test did.
  void TearDown() override { table_set_alloctor(nullptr, nullptr); }

  // Runs the export with the Nth allocation failing; false when the export
  // asked for fewer than N.
  template <typename F>
  static bool RunFailing(int64_t n, const char* name, const F& run) {
    g_calls = 0;
    g_fail_at = n;
    try {
      run();
    } catch (...) {
      g_fail_at = 0;
      ADD_FAILURE() << name << " let an exception out";
      return true;
    }
    const bool failed = g_calls >= n;
    g_fail_at = 0;
    return failed;
  }

  // Fails the 1st, 2nd, ... allocation of the operation until it runs
  // through without a failure.
  void FailEachAllocation(const Operation& op) {
    SCOPED_TRACE(op.name);
    const int64_t live = g_live;
    Table whole(op.run());
    ASSERT_TRUE(whole);
    const Bytes expected = ToBuff(whole.get());
    whole.reset();
    ASSERT_EQ(g_live, live);

    for (int64_t n = 1;; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
      ASSERT_LT(n, 100000) << "the operation never ran through";
      table_t* made = nullptr;
      const bool failed = RunFailing(n, op.name, [&] { made = op.run(); });
      Table result(made);
      if (result) {
        EXPECT_EQ(ToBuff(result.get()), expected);
      }
      result.reset();
      EXPECT_EQ(g_live, live) << "blocks of the hook not freed";
      if (!failed) {
        EXPECT_TRUE(made) << "no allocation failed, yet no table";
        break;
      }
    }
  }

  // The same for a change of a table in place: a failure leaves the table as
  // it was or changed whole, else it is the table changed.
  void FailEachAllocationOf(const Change& change, const std::function<Table()>& make) {
    SCOPED_TRACE(change.name);
    const int64_t live = g_live;
    Table whole = make();
    change.run(whole.get());
    const Bytes expected = ToBuff(whole.get());
    whole.reset();
    ASSERT_EQ(g_live, live);

    for (int64_t n = 1;; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
      ASSERT_LT(n, 100000) << "the change never ran through";
      Table t = make();
      const Bytes before = ToBuff(t.get());
      const bool failed = RunFailing(n, change.name, [&] { change.run(t.get()); });
      const Bytes after = ToBuff(t.get());
      if (!failed) {
        EXPECT_EQ(after, expected);
      } else if (!change.may_stop_part_way) {
        EXPECT_TRUE(after == before || after == expected) << "a change made in part";
      }
      // Whatever it holds, the table stays whole: it copies, writes and reads back.
      Table copy(table_clone(t.get()));
      ASSERT_TRUE(copy);
      EXPECT_EQ(ToBuff(copy.get()), after);
      copy.reset();
      t.reset();
      EXPECT_EQ(g_live, live) << "blocks of the hook not freed";
      if (!failed) break;
    }
  }
  void FailEachAllocationOf(const Change& change) { FailEachAllocationOf(change, EveryKind); }
};

TEST_F(AllocFailureTest, ReadCloneAndSelectGiveTheWholeTableOrNone) {
  Table source = EveryKind();
  const Bytes buffer = ToBuff(source.get());
  const Operation ops[] = {
      {"table_frombuff", [&] { return table_frombuff(buffer.data(), static_cast<int>(buffer.size())); }},
      {"table_clone", [&] { return table_clone(source.get()); }},
      {"table_select",
       [&] { return table_select(source.get(), "name,sub,bin,in,code,tm,missing", 1, 3); }},
  };
  for (const Operation& op : ops) FailEachAllocation(op);
  source.reset();
  EXPECT_EQ(g_live, 0);
}

TEST_F(AllocFailureTest, TheOtherQueriesFreeWhatTheyMadeToo) {
  Table source = EveryKind();
  Table right = Make("in:i;extra:s;more:t", 2, "right");
  table_set_int(right.get(), 0, 0, 100);
  table_set_str(right.get(), 0, 1, "右", 1);
  table_set_table(right.get(), 0, 2, source.get(), 1);
  table_set_int(right.get(), 1, 0, 300);
  table_set_str(right.get(), 1, 1, "x", 1);
  const table_cond_t cond = {"name", "浦发银行"};
  // Names that the result's schema text must quote, or give a prefix to.
  Table hostile = Make("=in:i;'a=b;c':s;'<k':2t;it's:i", 2, "hostile");
  table_set_int(hostile.get(), 1, 0, 300);
  table_set_str(hostile.get(), 1, 1, "值", 1);
  table_set_table(hostile.get(), 1, 2, right.get(), 1);
  const Operation ops[] = {
      {"table_join", [&] { return table_join(source.get(), right.get(), "in"); }},
      {"table_join of hostile names", [&] { return table_join(source.get(), hostile.get(), "in"); }},
      {"table_join onto hostile names", [&] { return table_join(hostile.get(), right.get(), "in"); }},
      {"table_group", [&] { return table_group(source.get(), "name"); }},
      {"table_group of hostile names", [&] { return table_group(hostile.get(), "it's"); }},
      {"table_select of hostile names",
       [&] { return table_select(hostile.get(), "it's,<k,a=b;c", 0, 2); }},
      {"table_sort", [&] { return table_sort(source.get(), 1, 2); }},
      {"table_sort of texts", [&] { return table_sort(source.get(), 0, 6); }},
      {"table_filter", [&] { return table_filter(source.get(), 0, &cond); }},
  };
  for (const Operation& op : ops) FailEachAllocation(op);
  hostile.reset();
  right.reset();
  source.reset();
  EXPECT_EQ(g_live, 0);
}

TEST_F(AllocFailureTest, ACreateThatParsesItsSchemaGivesTheTableOrNone) {
  // With no table alive the pool may be emptied, so each try parses anew.
  const Operation op = {"table_create", [] {
                          table_clean_schema_pool();
                          return table_create("p=<code:6c;'a;b':s;sub:t;raw:b;n:4i", 3, "made");
                        }};
  FailEachAllocation(op);
}

TEST_F(AllocFailureTest, RowsAddedOrReadInPlaceLeaveTheTableAsItWasWhenTheyFail) {
  Bytes row;
  {
    Table source = EveryKind();
    row.resize(static_cast<size_t>(table_row_size(source.get(), 3)));
    table_row_tobuff(source.get(), 3, row.data());
  }
  const Change changes[] = {
      {"table_insert", [](table_t* t) { table_insert(t, 1, 3); }},
      {"table_append", [](table_t* t) { table_append(t); }},
      {"table_tidy", [](table_t* t) { table_tidy(t); }},
      {"table_row_frombuff", [&](table_t* t) { table_row_frombuff(t, 1, row.data(), 1); }},
  };
  for (const Change& change : changes) FailEachAllocationOf(change);
}

TEST_F(AllocFailureTest, CellsPropertiesAndRowCopiesLeaveAWholeTable) {
  Table source = EveryKind();
  Table inner = Make("v:i;w:s", 2, "inner");
  table_set_str(inner.get(), 1, 1, "内", 1);
  Table keyed = Make("in:i;name:s;extra:b", 2, "keyed");
  table_set_int(keyed.get(), 0, 0, 200);
  table_set_str(keyed.get(), 0, 1, "更新", 1);
  table_set_binary(keyed.get(), 0, 2, 3, "xyz", 1);
  const Change changes[] = {
      {"table_set_str", [](table_t* t) { table_set_str(t, 2, 6, "新的名称", 1); }},
      {"table_set_table", [&](table_t* t) { table_set_table(t, 1, 7, inner.get(), 1); }},
      {"table_set_binary", [](table_t* t) { table_set_binary(t, 0, 12, 4, "abcd", 1); }},
      {"table_setkv_string", [](table_t* t) { table_setkv_string(t, "new", "value"); }},
      {"table_col_setkv_string", [](table_t* t) { table_col_setkv_string(t, 3, "k", "v"); }},
      {"table_move_colsname", [](table_t* t) { table_move_colsname(t, "name,in", "名称,'x;y'"); }},
      {"table_fill", [&](table_t* t) { table_fill(t, 1, source.get(), 3); }, true},
      {"table_update", [&](table_t* t) { table_update(t, keyed.get(), "in"); }, true},
  };
  for (const Change& change : changes) FailEachAllocationOf(change);

  // A first null mark brings the null map into use.
  const Change mark = {"table_col_writenull", [](table_t* t) { table_col_writenull(t, 1, 1); }};
  FailEachAllocationOf(mark, [] { return Make("a:i;b:s", 3); });
  keyed.reset();
  inner.reset();
  source.reset();
  EXPECT_EQ(g_live, 0);
}

// Rows added one at a time: the row list and the null marks grow by doubling,
// so the bytes asked of the heap grow with the rows, not with their square
// (a list copied whole at every row asks 2 GiB for these 16,384 rows).
TEST(TableGrowth, SingleRowsGrowTheRowListAndNullMarksByDoubling) {
  constexpr int kRows = 1 << 14;
  const Change adds[] = {
      {"table_append", [](table_t* t) { table_append(t); }},
      {"table_insert at the end", [](table_t* t) { table_insert(t, table_rows(t), 1); }},
  };
  for (const Change& add : adds) {
    SCOPED_TRACE(add.name);
    Table t = Make("a:i;b:i", 1);
    table_col_writenull(t.get(), 0, 1);
    const int64_t before = g_heap;
    for (int i = 0; i < kRows; ++i) add.run(t.get());
    EXPECT_LT(g_heap - before, int64_t{256} * kRows);
    ASSERT_EQ(table_rows(t.get()), kRows + 1);
    EXPECT_TRUE(table_col_isnull(t.get(), 0, 1));
    EXPECT_FALSE(table_col_isnull(t.get(), kRows, 1));
  }
}

}  // namespace
