/*
 * Checks how a request's text is read into a Request and written out again. ToPathForm rewrites
 * the key form into the path form. Parse fills the service, the extras, the lists and the numbers,
 * using ParseFieldList and ParseWhere, which are also tested directly on an empty Request.
 * ToCanonical and KeyText write text from the parsed members, so they need a successful Parse
 * first. Items and Joined print lists in brackets so that a whole result can be compared as one
 * string.
 */
#include "feedhub/request/request_internal.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using feedhub::Request;
using feedhub::ToPathForm;
using feedhub::WhereItem;

// The operator is printed as its number: 0 for "<", 1 for "<=", 2 for "=", 3 for ">" and 4 for
// ">=".
std::string Items(const std::vector<WhereItem>& items) {
  std::string out;
  for (const WhereItem& w : items) out += "[" + w.name + "|" + std::to_string(w.op) + "|" + w.value + "]";
  return out;
}

// The brackets tell a list with one empty string, printed as [], from an empty list, which prints
// nothing.
std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += "[" + s + "]";
  return out;
}

TEST(ToPathForm, RewritesTheKeyForm) {
  // The values of "service" and "type" become the path and the remaining segments follow the "?",
  // which is written even when none remain. After the empty key in "&=x" the walk has ended, so
  // that row loses its where segment.
  struct Case {
    const char* text;
    const char* path;
  } cases[] = {
      {"service=objinfo&type=base&where=obj={0}", "/objinfo/base?where=obj={0}"},
      {"service=quote&type=kline&k_period={0}&k_split={1}&where=obj={2}&start=-{4}&count={4}"
       "&response_times={3}&response_mode=0",
       "/quote/kline?k_period={0}&k_split={1}&where=obj={2}&start=-{4}&count={4}&response_times={3}"
       "&response_mode=0"},
      {"service=X&where=obj=A", "/X?where=obj=A"},
      {"service=quote&type=kline", "/quote/kline?"},
      // A bare word is absent; an empty key ends the walk.
      {"service=quote&type=snapshot&field&where=obj=A", "/quote/snapshot?where=obj=A"},
      {"service=q&type=t&&where=obj=A&", "/q/t?where=obj=A"},
      {"service=q&type=t&=x&where=obj=A", "/q/t?"},
      {"", "?"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_TRUE(ToPathForm(c.text, out)) << c.text;
    EXPECT_EQ(out, c.path) << c.text;
  }
  // Text already in path form and a null pointer are both refused, and the output string is left
  // as it was.
  std::string untouched = "kept";
  EXPECT_FALSE(ToPathForm("/quote/kline?where=obj=A", untouched));
  EXPECT_FALSE(ToPathForm(nullptr, untouched));
  EXPECT_EQ(untouched, "kept");
}

TEST(RequestParse, AcceptsAndRefuses) {
  // A path may stand alone, but a "?" must be followed by a usable segment: "/quote/kline" parses
  // and "/quote/kline?" does not. A refused text leaves the service empty.
  struct Case {
    const char* text;
    bool ok;
    const char* service;
  } cases[] = {
      {"/objinfo/base?where=obj={0}", true, "/objinfo/base"},
      {"/quote/kline", true, "/quote/kline"},
      {"/quote/kline?", false, ""},
      {"", false, ""},
      {"quote", false, ""},  // a key form whose first segment has no "="
      {"field&service=q", false, ""},
      {"=x", false, ""},
      {"/q?=x", false, ""},
      {"/q?a=1&", true, "/q"},  // a trailing "&"
      {"/q?a=1&&b=2", true, "/q"},
      {"/quote/snapshot?field&where=obj=A", true, "/quote/snapshot"},
      {"/quote/kline&start=5", true, "/quote/kline"},
      {"service=objinfo&type=base&where=obj=A", true, "objinfo"},
  };
  for (const Case& c : cases) {
    Request r(c.text);
    EXPECT_EQ(r.Parse(), c.ok) << c.text;
    EXPECT_EQ(r.parsed, c.ok) << c.text;
    EXPECT_EQ(r.service, c.service) << c.text;
    EXPECT_EQ(r.text, c.text);  // the text survives a failed parse
  }
}

TEST(RequestParse, KeysAliasesAndDefaults) {
  Request d("/objinfo/base?where=obj={0}");
  ASSERT_TRUE(d.Parse());
  EXPECT_EQ(Items(d.where), "[obj|2|{0}]");
  EXPECT_TRUE(d.fields.empty());
  EXPECT_TRUE(d.extra.empty());
  EXPECT_EQ(d.start, 1);
  EXPECT_EQ(d.count, 0);
  EXPECT_EQ(d.response_times, 1);
  EXPECT_EQ(d.response_mode, 0);
  EXPECT_EQ(d.cache_timeout, -1);
  EXPECT_EQ(d.request_timeout, -1);
  EXPECT_EQ(d.dc_wait_sync, 0);
  EXPECT_EQ(d.ds_wait_sync, 2);
  EXPECT_EQ(d.utf8, 0);
  EXPECT_EQ(d.id, 0);

  // The alias keys fill the same members as the plain ones: "__repeat" sets response_times and
  // "__timeout" sets cache_timeout. "_code", "_startdate" and "_enddate" become where items, an
  // "=" on obj and a ">=" and "<=" on time.
  Request a(
      "/q/k?__repeat=-1&__timeout=30&_fids=obj,lastclose&_code=A&_startdate=20130313000000"
      "&_enddate=20130314000000&request_timeout=5&dc_wait_sync=1&ds_wait_sync=0&id=9"
      "&cache_range_expand=1&cache_field_expand=2&response_mode=3");
  ASSERT_TRUE(a.Parse());
  EXPECT_EQ(a.response_times, -1);
  EXPECT_EQ(a.cache_timeout, 30);
  EXPECT_EQ(Joined(a.fields), "[obj][lastclose]");
  EXPECT_EQ(Items(a.where), "[obj|2|A][time|4|20130313000000][time|1|20130314000000]");
  EXPECT_EQ(a.request_timeout, 5);
  EXPECT_EQ(a.dc_wait_sync, 1);
  EXPECT_EQ(a.ds_wait_sync, 0);
  EXPECT_EQ(a.id, 9);
  EXPECT_EQ(a.cache_range_expand, 1);
  EXPECT_EQ(a.cache_field_expand, 2);
  EXPECT_EQ(a.response_mode, 3);

  // A start of 0 becomes 1. Reading skips a leading space and stops at the first character that is
  // no digit, so " -5x" gives -5. A repeated key takes its last value, and numbers too large for
  // int32_t end at its limits.
  struct Number {
    const char* text;
    int32_t start;
    int32_t count;
  } numbers[] = {
      {"/q?start=0", 1, 0},
      {"/q?count=abc", 1, 0},
      {"/q?start= -5x&count=+7", -5, 7},
      {"/q?start=5&start=7", 7, 0},
      {"/q?count=99999999999", 1, 2147483647},
      {"/q?start=-99999999999", -2147483647 - 1, 0},
  };
  for (const Number& n : numbers) {
    Request r(n.text);
    ASSERT_TRUE(r.Parse()) << n.text;
    EXPECT_EQ(r.start, n.start) << n.text;
    EXPECT_EQ(r.count, n.count) << n.text;
  }

  // For unknown keys the first value stays, so b is 1 and not 3. This is the opposite of start
  // above, where the last one wins.
  Request extras("/q?b=1&a=2&b=3&type=x");
  ASSERT_TRUE(extras.Parse());
  EXPECT_EQ(extras.extra, (std::map<std::string, std::string>{{"a", "2"}, {"b", "1"}, {"type", "x"}}));

  // The value is compared with its case: only the lower-case spelling switches utf8 on.
  Request upper("/q?request_code=UTF-8");
  ASSERT_TRUE(upper.Parse());
  EXPECT_EQ(upper.utf8, 0);
  Request lower("/q?request_code=utf-8");
  ASSERT_TRUE(lower.Parse());
  EXPECT_EQ(lower.utf8, 1);

  // A bare "field" segment changes nothing around it.
  Request bare("/q?where=obj=A&field&start=5");
  ASSERT_TRUE(bare.Parse());
  EXPECT_TRUE(bare.fields.empty());
  EXPECT_EQ(Items(bare.where), "[obj|2|A]");
  EXPECT_EQ(bare.start, 5);

  // The key form keeps the bare service and stores "type" as an extra.
  Request keyed("service=objinfo&type=base&where=obj=A");
  ASSERT_TRUE(keyed.Parse());
  EXPECT_EQ(keyed.extra.at("type"), "base");
}

TEST(RequestParse, ParsesOnce) {
  Request r("/q?start=3");
  ASSERT_TRUE(r.Parse());
  // The second Parse returns true without reading the changed text, so a new text needs a new
  // Request.
  r.text = "/other?start=9";
  EXPECT_TRUE(r.Parse());
  EXPECT_EQ(r.service, "/q");
  EXPECT_EQ(r.start, 3);
}

TEST(RequestParse, FieldLists) {
  // Empty pieces are kept inside the list, but a trailing comma adds none: "a,b," gives two fields
  // and "," gives a single empty one.
  struct Case {
    const char* value;
    const char* fields;
  } cases[] = {{"a,,b", "[a][][b]"}, {"a,b,", "[a][b]"}, {"", ""}, {",", "[]"}, {"x", "[x]"}};
  for (const Case& c : cases) {
    Request r;
    r.ParseFieldList(c.value);
    EXPECT_EQ(Joined(r.fields), c.fields) << c.value;
  }
}

TEST(RequestParse, WhereValues) {
  // A bad operator such as "==" ends the walk with false; the items before it stay and those after
  // it are lost, so "y=2" is missing. In "a=b=c" the last operator splits the item, which makes
  // the name "a=b". An item without a name or an operator is skipped without an error, while "a="
  // is kept with an empty value.
  struct Case {
    const char* value;
    bool ok;
    const char* items;
  } cases[] = {
      {"obj={objname};time>={time}", true, "[obj|2|{objname}][time|4|{time}]"},
      {"name={0};type=ind", true, "[name|2|{0}][type|2|ind]"},
      {"t<5;t<=5;t>5;t>=5", true, "[t|0|5][t|1|5][t|3|5][t|4|5]"},
      {"a=b=c", true, "[a=b|2|c]"},  // a later operator run restarts the item
      {"x=1;a==b;y=2", false, "[x|2|1]"},
      {"a<>b", false, ""},
      {"a=<b", false, ""},
      {"a>>b", false, ""},
      {";;abc;", true, ""},  // no operator: no item
      {"=5", true, ""},      // no name
      {"a=", true, "[a|2|]"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    Request r;
    EXPECT_EQ(r.ParseWhere(c.value), c.ok) << c.value;
    EXPECT_EQ(Items(r.where), c.items) << c.value;
  }
  // The parse goes on after a bad where value.
  Request r("/q?where=a=1;b<>2&start=4");
  ASSERT_TRUE(r.Parse());
  EXPECT_EQ(Items(r.where), "[a|2|1]");
  EXPECT_EQ(r.start, 4);
}

TEST(RequestText, CanonicalStringAndKeyText) {
  Request r("/objinfo/base?where=obj=A&id=7");
  EXPECT_EQ(r.KeyText(), "");  // not parsed yet
  ASSERT_TRUE(r.Parse());
  std::string canonical;
  r.ToCanonical(canonical);
  // Every key is written in a fixed order, defaults included, even the empty field list.
  EXPECT_EQ(canonical,
            "/objinfo/base?field=&where=obj=A&start=1&count=0&response_times=1&response_mode=0"
            "&cache_timeout=-1&request_timeout=-1&dc_wait_sync=0&ds_wait_sync=2&id=7"
            "&cache_range_expand=0&cache_field_expand=0&request_code=ansi");
  // The key text holds the service and the extras alone, so the id and the conditions leave no
  // trace in it.
  EXPECT_EQ(r.KeyText(), "service=/objinfo/base");

  Request x("/q/k?b=2&a=1&field=x,y&where=t>=1;t<=5&request_code=utf-8&start=-3&count=3");
  ASSERT_TRUE(x.Parse());
  // The string still holds the first request's text, and ToCanonical must replace it rather than
  // append.
  x.ToCanonical(canonical);
  EXPECT_EQ(canonical,
            "/q/k?a=1&b=2&field=x,y&where=t>=1;t<=5&start=-3&count=3&response_times=1&response_mode=0"
            "&cache_timeout=-1&request_timeout=-1&dc_wait_sync=0&ds_wait_sync=2&id=0"
            "&cache_range_expand=0&cache_field_expand=0&request_code=utf-8");
  // The extras come out sorted by key, so their order in the request does not change the key text.
  EXPECT_EQ(x.KeyText(), "service=/q/k&a=1&b=2");
  // The canonical string reads back to itself.
  Request again(canonical);
  ASSERT_TRUE(again.Parse());
  std::string twice;
  again.ToCanonical(twice);
  EXPECT_EQ(twice, canonical);
}

}  // namespace
