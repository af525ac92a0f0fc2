// Running out of memory part way through an operation: the allocator hook
// fails its Nth allocation, for every N until the operation needs no more.
// An operation that makes a table gives none (table_frombuff a null, the others
// the allocation failure, std::bad_alloc) or the very table made without a
// failure; a change in place fails with the table as it was, or is made whole.
// Every block the hook handed out comes back, counted here and seen by the
// leak checker of the sanitizer build.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>

#include "base/table/tests/table_fixture.h"

namespace {

using namespace qor_base_test;

// The hook: the plain array heap, as without one, so a block freed after the
// hook is gone goes back where it came from.
int64_t g_calls = 0;    // allocations asked for since the count was reset
int64_t g_fail_at = 0;  // the allocation that fails (1 for the first); 0 for none
int64_t g_live = 0;     // blocks handed out and not yet freed

void* FailingAlloc(size_t bytes) {
  if (++g_calls == g_fail_at) return nullptr;
  ++g_live;
  return new unsigned char[bytes ? bytes : 1];
}

void CountingFree(void* block) {
  --g_live;
  delete[] static_cast<unsigned char*>(block);
}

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
};

class AllocFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_set_alloctor(FailingAlloc, CountingFree);
    g_calls = g_fail_at = g_live = 0;
  }
  // The hook is process-wide: the plain heap again, whatever the test did.
  void TearDown() override { table_set_alloctor(nullptr, nullptr); }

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
      g_calls = 0;
      g_fail_at = n;
      table_t* made = nullptr;
      try {
        made = op.run();
      } catch (const std::bad_alloc&) {
        made = nullptr;
      }
      const bool failed = g_calls >= n;
      g_fail_at = 0;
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
  // it was (the allocation failure propagates), else it is the table changed.
  void FailEachAllocationOf(const Change& change) {
    SCOPED_TRACE(change.name);
    Table whole = EveryKind();
    change.run(whole.get());
    const Bytes expected = ToBuff(whole.get());
    whole.reset();
    ASSERT_EQ(g_live, 0);

    for (int64_t n = 1;; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
      ASSERT_LT(n, 100000) << "the change never ran through";
      Table t = EveryKind();
      const Bytes before = ToBuff(t.get());
      const int64_t live = g_live;
      g_calls = 0;
      g_fail_at = n;
      bool threw = false;
      try {
        change.run(t.get());
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      const bool failed = g_calls >= n;
      g_fail_at = 0;
      if (threw) {
        EXPECT_EQ(ToBuff(t.get()), before);
        EXPECT_EQ(g_live, live) << "blocks of the hook not freed";
      } else {
        EXPECT_EQ(ToBuff(t.get()), expected);
      }
      t.reset();
      EXPECT_EQ(g_live, 0) << "blocks of the hook not freed";
      if (!failed) {
        EXPECT_FALSE(threw) << "no allocation failed, yet the change failed";
        break;
      }
    }
  }
};

TEST_F(AllocFailureTest, ReadCloneAndSelectGiveTheWholeTableOrNone) {
  Table source = EveryKind();
  const Bytes buffer = ToBuff(source.get());
  const Operation ops[] = {
      {"table_frombuff",
       [&] {
         // Bytes from a peer never end the process: without the memory, a null.
         try {
           return table_frombuff(buffer.data(), static_cast<int>(buffer.size()));
         } catch (const std::bad_alloc&) {
           ADD_FAILURE() << "table_frombuff let the allocation failure out";
           return static_cast<table_t*>(nullptr);
         }
       }},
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
  const Operation ops[] = {
      {"table_join", [&] { return table_join(source.get(), right.get(), "in"); }},
      {"table_group", [&] { return table_group(source.get(), "name"); }},
      {"table_sort", [&] { return table_sort(source.get(), 1, 2); }},
      {"table_filter", [&] { return table_filter(source.get(), 0, &cond); }},
  };
  for (const Operation& op : ops) FailEachAllocation(op);
  right.reset();
  source.reset();
  EXPECT_EQ(g_live, 0);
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

}  // namespace
