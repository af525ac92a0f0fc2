/*
 * Checks the ownership rules of the response record and the shape of the error table. The record
 * tests compare table pointers as well as contents, because a shared pointer and a clone would
 * read the same until one of them is changed or destroyed. Tables handed to a record are freed by
 * it; the error table has no such owner and is destroyed by its test.
 */
#include "feedhub/response/ds_response.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "feedhub/response/exception_table_internal.h"

namespace {

// Row r holds the number r + 1 and the text "row" followed by r, so two rows give (1, "row0") and
// (2, "row1"). The caller owns the result.
table_t* Table(int rows, const char* name) {
  table_t* t = table_create("a:i;s:s", rows, name);
  for (int r = 0; r < rows; ++r) {
    table_set_int(t, r, 0, r + 1);
    table_set_str(t, r, 1, ("row" + std::to_string(r)).c_str(), 1);
  }
  return t;
}

TEST(DSResponse, KeepsItsPlainLayout) {
  EXPECT_EQ(sizeof(DSResponse), 24u);
  EXPECT_EQ(offsetof(DSResponse, type), 0u);
  EXPECT_EQ(offsetof(DSResponse, id), 4u);
  EXPECT_EQ(offsetof(DSResponse, count), 8u);
  EXPECT_EQ(offsetof(DSResponse, flags), 12u);
  EXPECT_EQ(offsetof(DSResponse, data), 16u);
  DSResponse r;
  EXPECT_EQ(r.type, 0);
  EXPECT_EQ(r.id, 0);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.flags, 0u);
  EXPECT_EQ(r.data, nullptr);
}

TEST(DSResponse, CopiesCloneTheTable) {
  DSResponse source;
  source.type = DSR_TYPE_GROUP;
  source.id = 7;
  source.count = 2;
  source.flags = DSR_FLAG_SERVER | DSR_FLAG_LAST;
  source.data = Table(2, "q");
  {
    DSResponse copy(source);
    EXPECT_EQ(copy.type, DSR_TYPE_GROUP);
    EXPECT_EQ(copy.id, 7);
    EXPECT_EQ(copy.count, 2);
    // SERVER is 1 and LAST is 2, so both together read 3.
    EXPECT_EQ(copy.flags, 3u);
    ASSERT_NE(copy.data, nullptr);
    EXPECT_NE(copy.data, source.data);
    // Writing to the clone must not show in the source, which is read back once the copy is gone.
    table_set_str(copy.data, 0, 1, "changed", 1);
  }  // the copy's table goes with it
  EXPECT_STREQ(table_get_str(source.data, 0, 1), "row0");

  DSResponse target;
  target.data = Table(5, "old");
  target = source;  // the old table is destroyed (the leak check sees it)
  EXPECT_EQ(table_rows(target.data), 2);
  EXPECT_NE(target.data, source.data);
  // Assigning through a reference reaches the self-assignment check; an unchanged pointer proves
  // the table was neither cloned nor destroyed.
  table_t* held = target.data;
  DSResponse& same = target;
  target = same;
  EXPECT_EQ(target.data, held);

  DSResponse empty;
  target = empty;
  EXPECT_EQ(target.data, nullptr);
  DSResponse empty_copy(empty);
  EXPECT_EQ(empty_copy.data, nullptr);
}

TEST(DSResponse, SwapExchangesEverythingButRefusesNull) {
  DSResponse a, b;
  a.type = 0;
  a.id = 1;
  a.data = Table(1, "a");
  b.type = DSR_TYPE_EXCEPTION;
  b.id = 2;
  b.count = 3;
  b.flags = DSR_FLAG_CLEAR;
  b.data = Table(3, "b");
  table_t* ta = a.data;
  table_t* tb = b.data;
  // The refused swap must leave the record's own table in place.
  EXPECT_FALSE(a.swap(nullptr));
  EXPECT_EQ(a.data, ta);
  EXPECT_TRUE(a.swap(&b));
  EXPECT_EQ(a.type, DSR_TYPE_EXCEPTION);
  EXPECT_EQ(a.id, 2);
  EXPECT_EQ(a.count, 3);
  EXPECT_EQ(a.flags, DSR_FLAG_CLEAR);
  EXPECT_EQ(a.data, tb);
  EXPECT_EQ(b.id, 1);
  EXPECT_EQ(b.data, ta);
}

TEST(ExceptionTable, OneWarningRowPerError) {
  table_t* t = nullptr;
  feedhub::AppendException(&t, "/quote/kline", "/quote/kline?where=obj=A", "请求超时");
  // The second call finds the table already made and only adds row 1; its null info is read back
  // as null below.
  feedhub::AppendException(&t, "/quote/min", "/quote/min?x=1", nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(table_schema(t), "service:s;parameter:s;info:s;level:s");
  EXPECT_STREQ(table_name(t), "Exception Table");
  ASSERT_EQ(table_rows(t), 2);
  EXPECT_STREQ(table_get_str(t, 0, 0), "/quote/kline");
  EXPECT_STREQ(table_get_str(t, 0, 1), "/quote/kline?where=obj=A");
  EXPECT_STREQ(table_get_str(t, 0, 2), "请求超时");
  EXPECT_STREQ(table_get_str(t, 0, 3), "警告");
  EXPECT_EQ(table_get_str(t, 1, 2), nullptr);
  EXPECT_STREQ(table_get_str(t, 1, 3), "警告");
  table_destory(t);
}

}  // namespace
