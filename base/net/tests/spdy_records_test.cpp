// The header lists and stream records of the SPDY C interface.
#include <gtest/gtest.h>

#include <string>

#include "base/net/easyspdy.h"

namespace {

TEST(SpdyRecordsTest, HeaderListsKeepOrderAndFindTheLaterOfTwoValues) {
  easyspdy_headers* h = easyspdy_headers_new();
  ASSERT_EQ(easyspdy_headers_add_header(h, "cookie", "a=1"), 0);
  ASSERT_EQ(easyspdy_headers_add_header(h, "Host", "x"), 0);
  // Adding a name that is already there appends a second entry, so the list holds cookie, Host,
  // cookie and the size below is 3. The add with a null name is refused and not counted.
  ASSERT_EQ(easyspdy_headers_add_header(h, "cookie", "b=2"), 0);
  EXPECT_EQ(easyspdy_headers_add_header(h, nullptr, "v"), -1);
  EXPECT_EQ(easyspdy_headers_get_size(h), 3);
  // The marker shows that a failed lookup leaves the output pointer alone; callers such as Answer
  // in spdy_test_support.h preset a default and rely on that.
  const char* value = "untouched";
  EXPECT_EQ(easyspdy_headers_find_header(h, "cookie", &value), 0);
  EXPECT_STREQ(value, "b=2");
  value = "untouched";
  EXPECT_EQ(easyspdy_headers_find_header(h, "host", &value), -1);  // names are matched exactly
  EXPECT_STREQ(value, "untouched");
  const char* name = nullptr;
  EXPECT_EQ(easyspdy_headers_get_header(h, 1, &name, &value), 0);
  EXPECT_STREQ(name, "Host");
  EXPECT_STREQ(value, "x");
  // With three entries the valid indexes are 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(easyspdy_headers_get_header(h, 3, &name, &value), -1);
  EXPECT_EQ(easyspdy_headers_get_header(h, -1, &name, &value), -1);
  easyspdy_headers_del(h);
}

TEST(SpdyRecordsTest, StreamRecordsOwnTheirHeadersAndBody) {
  easyspdy_stream* a = easyspdy_stream_new();
  EXPECT_EQ(easyspdy_stream_get_id(a), 0);
  EXPECT_EQ(easyspdy_stream_get_data_size(a), 0);
  EXPECT_EQ(easyspdy_stream_set_id(a, 5), 5);
  EXPECT_EQ(easyspdy_stream_set_assoc_id(a, 3), 3);
  EXPECT_EQ(easyspdy_stream_set_flags(a, 1), 1);
  EXPECT_EQ(easyspdy_stream_set_pri(a, 2), 2);
  ASSERT_EQ(easyspdy_stream_add_data(a, "abc", 3), 0);
  // The length is explicit, so the NUL inside counts: 3 + 4 = 7 bytes. The negative length after
  // it adds nothing.
  ASSERT_EQ(easyspdy_stream_add_data(a, "de\0f", 4), 0);
  EXPECT_EQ(easyspdy_stream_add_data(a, "x", -1), -1);
  EXPECT_EQ(easyspdy_stream_get_data_size(a), 7);
  EXPECT_EQ(std::string(easyspdy_stream_get_data(a), 7), std::string("abcde\0f", 7));
  easyspdy_headers* h = easyspdy_headers_new();
  easyspdy_headers_add_header(h, "k", "v");
  easyspdy_stream_set_headers(a, h);
  easyspdy_headers_del(h);  // the record keeps its own copy
  EXPECT_EQ(easyspdy_headers_get_size(easyspdy_stream_get_headers(a)), 1);

  // Cloned before a grows: shared storage would show up in b as 8 bytes and two headers.
  easyspdy_stream* b = easyspdy_stream_clone(a);
  easyspdy_stream_add_data(a, "g", 1);
  easyspdy_headers_add_header(easyspdy_stream_get_headers(a), "k2", "v2");
  EXPECT_EQ(easyspdy_stream_get_data_size(b), 7);
  EXPECT_EQ(easyspdy_headers_get_size(easyspdy_stream_get_headers(b)), 1);
  EXPECT_EQ(easyspdy_stream_get_assoc_id(b), 3);

  easyspdy_stream* c = easyspdy_stream_new();
  // Swapping with a fresh record leaves b with the defaults and c with id 5 and the 7 bytes.
  // Contents move, not handles, so both still need deleting.
  easyspdy_stream_swap(b, c);
  EXPECT_EQ(easyspdy_stream_get_id(b), 0);
  EXPECT_EQ(easyspdy_stream_get_id(c), 5);
  EXPECT_EQ(easyspdy_stream_get_data_size(c), 7);
  easyspdy_stream_del(a);
  easyspdy_stream_del(b);
  easyspdy_stream_del(c);
  easyspdy_stream_del(nullptr);
}

}  // namespace
