/*
 * Drives response tables through their life: a first table goes in by Init and Insert, later ones
 * are merged by Update, and Query answers request texts with tables of their own. The helpers
 * build small keyed tables, wrap them as responses and read columns back as vectors, so kept rows
 * and answers compare as plain lists. Init has to come before Insert, and a table is refused until
 * it is ready. Ownership moves along the way: Insert takes the table out of its response, and a
 * test destroys what Ask hands it.
 */
#include "feedhub/resptable/response_table_internal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "feedhub/module/tests/log_capture.h"
#include "feedhub/resptable/nested_resp_table_internal.h"

namespace {

using feedhub::CNestedRespTable;
using feedhub::CResponseTable;
using feedhub::ParsedRequst;
using feedhub::Request;
using feedhub::ResponsePtr;
using feedhub::SelectWindow;

using Keys = std::vector<int>;

// "k:i;v:i" keyed on k, with v = base + k.
table_t* NumberTable(const Keys& keys, int base, const char* name = "kline") {
  table_t* t = table_create("k:i;v:i", static_cast<int>(keys.size()), name);
  // A property of column 0 makes k the key. It is set apart from the rows, so an empty key list
  // still gives a keyed table.
  table_col_setkv_value(t, 0, 1, 1);
  for (size_t i = 0; i < keys.size(); ++i) {
    table_set_int(t, static_cast<int>(i), 0, keys[i]);
    table_set_int(t, static_cast<int>(i), 1, base + keys[i]);
  }
  return t;
}

// Both ends are included; from above to gives an empty list.
Keys Range(int from, int to) {
  Keys k;
  for (int i = from; i <= to; ++i) k.push_back(i);
  return k;
}

ResponsePtr Response(table_t* t) {
  auto r = std::make_shared<DSResponse>();
  r->data = t;
  return r;
}

// A null table reads as an empty list, so an answer without rows compares equal to {}. Where null
// itself matters, a test checks the pointer as well.
Keys Column(table_t* t, int col) {
  Keys out;
  for (int r = 0; t && r < table_rows(t); ++r) out.push_back(table_get_int(t, r, col));
  return out;
}

// A null text is turned into "", since a std::string must not be built from a null pointer.
std::vector<std::string> Texts(table_t* t, int col) {
  std::vector<std::string> out;
  for (int r = 0; t && r < table_rows(t); ++r) {
    const char* s = table_get_str(t, r, col);
    out.push_back(s ? s : "");
  }
  return out;
}

// The request is attached before Build works on it. Callers pass the address of the view's
// conditions to Query, so they have to hold the returned pointer until the query is done.
std::shared_ptr<ParsedRequst> View(const std::string& text) {
  auto view = std::make_shared<ParsedRequst>();
  view->Attach(std::make_shared<Request>(text));
  view->Build();
  return view;
}

// A table made ready and filled with its first response.
std::unique_ptr<CResponseTable> Kept(table_t* first, feedhub::ExpansionRegistry* registry = nullptr) {
  // One response serves both steps, and the order matters: Insert on a table that has not been
  // through Init returns false.
  std::unique_ptr<CResponseTable> t = CNestedRespTable::ForTable(first);
  ResponsePtr r = Response(first);
  EXPECT_TRUE(t->Init(r));
  EXPECT_TRUE(t->Insert(registry, r));
  EXPECT_EQ(r->data, nullptr);  // taken over
  return t;
}

// The answer's table, which the caller then owns; null when none.
table_t* Ask(CResponseTable& t, const std::string& request, SelectWindow window = SelectWindow()) {
  // Success is expected even when no row matches: Query then returns true and leaves the answer's
  // data null, so null here means no rows and not a failure. The pointer is taken out of the local
  // answer before that goes out of scope, which leaves the caller to destroy the table.
  auto view = View(request);
  DSResponse answer;
  EXPECT_TRUE(t.Query(&answer, &view->conditions(), &window)) << request;
  table_t* out = answer.data;
  answer.data = nullptr;
  return out;
}

// The merge rule for number keys, over kept keys 1..10 (v = 100 + k) and new
// rows with v = 200 + k: the kept rows stay in key order.
struct NumberMerge {
  // The keys of the later response, in its row order, which need not be ascending.
  Keys fresh;
  Keys keys;    // the kept keys afterwards, in row order
  Keys values;  // their v
};

// The new rows replace the whole kept span from their lowest to their highest key, not just equal
// keys. For {9, 2, 5} the span is 2..9: the kept 2 to 9 go, 1 and 10 stay, and the sorted new rows
// go between them, giving 1, 2, 5, 9, 10.
std::vector<NumberMerge> NumberMerges() {
  // Derives the expected v from where a key came from: with 8..12 new, key 7 keeps 107 and key 8
  // takes 208.
  auto old_or_new = [](const Keys& keys, const Keys& fresh) {
    Keys v;
    for (int k : keys)
      v.push_back((std::find(fresh.begin(), fresh.end(), k) != fresh.end() ? 200 : 100) + k);
    return v;
  };
  std::vector<NumberMerge> cases;
  auto add = [&](Keys fresh, Keys keys) { cases.push_back({fresh, keys, old_or_new(keys, fresh)}); };
  add(Range(8, 12), Range(1, 12));  // the overlap runs past the end
  add({8, 9, 10, 20}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20});
  add({8, 9}, Range(1, 10));  // the overlap lies inside
  add({4, 5, 6}, Range(1, 10));
  add(Range(1, 10), Range(1, 10));                                 // the whole kept range
  add({15, 11, 13}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15});  // unsorted, after
  add({0, -5}, {-5, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});            // before
  add({9, 2, 5}, {1, 2, 5, 9, 10});                                // the kept 3..8 give way
  add({}, Range(1, 10));                                           // nothing changes
  // Repeated keys within one response are not folded together: the one kept row of key 5 gives way
  // to both new ones, so 10 rows become 11.
  cases.push_back({{5, 5},
                   {1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 10},
                   {101, 102, 103, 104, 205, 205, 106, 107, 108, 109, 110}});
  return cases;
}

std::string Describe(const Keys& k) {
  std::string s;
  for (int v : k) s += std::to_string(v) + " ";
  return s;
}

TEST(ResponseTable, NumberKeyedMerges) {
  for (const NumberMerge& c : NumberMerges()) {
    // An update changes the kept rows, so each case starts again from its own table of 1..10.
    auto t = Kept(NumberTable(Range(1, 10), 100));
    ResponsePtr later = Response(NumberTable(c.fresh, 200));
    EXPECT_TRUE(t->Update(later)) << Describe(c.fresh);
    EXPECT_EQ(Column(t->kept(), 0), c.keys) << Describe(c.fresh);
    EXPECT_EQ(Column(t->kept(), 1), c.values) << Describe(c.fresh);
    // The index runs with the rows: a key-range query gives them in order.
    table_t* all = Ask(*t, "/q?where=k>=-100;k<=100");
    EXPECT_EQ(Column(all, 0), c.keys) << Describe(c.fresh);
    table_destory(all);
    // A range that starts inside the rows shows stale positions. Once -5 and 0 are merged in
    // front, key 1 stands in row 2 instead of row 0, and the answer is right only if the index
    // moved with the rows.
    table_t* ten = Ask(*t, "/q?where=k>=1;k<=10");
    Keys in_range;
    for (int k : c.keys)
      if (k >= 1 && k <= 10) in_range.push_back(k);
    EXPECT_EQ(Column(ten, 0), in_range) << Describe(c.fresh);
    table_destory(ten);
  }
}

TEST(ResponseTable, UnorderedRowsTakeTheirNullMarksAndTextsIntoKeyOrder) {
  // Each row's text names its key; the cell of v in the row of key 1 is
  // marked null.
  auto make = [](const Keys& keys) {
    table_t* t = table_create("k:i;v:i;s:s", static_cast<int>(keys.size()), "kline");
    table_col_setkv_value(t, 0, 1, 1);
    for (int r = 0; r < static_cast<int>(keys.size()); ++r) {
      table_set_int(t, r, 0, keys[static_cast<size_t>(r)]);
      table_set_str(t, r, 2, std::to_string(keys[static_cast<size_t>(r)]).c_str(), 1);
      if (keys[static_cast<size_t>(r)] == 1) table_col_writenull(t, r, 1);
    }
    return t;
  };
  // Key 1 arrives in row 1 and ends in row 0. A null mark left behind by the sort would sit on key
  // 2, and a text left behind would no longer name the key of its row.
  auto check = [](table_t* kept) {
    EXPECT_EQ(Column(kept, 0), (Keys{1, 2, 3}));
    EXPECT_EQ(Texts(kept, 2), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(table_col_isnull(kept, 0, 1));
    EXPECT_FALSE(table_col_isnull(kept, 1, 1));
    EXPECT_FALSE(table_col_isnull(kept, 2, 1));
  };
  // The rows are sorted on the Insert path here, and on the Update path below.
  auto first = Kept(make({3, 1, 2}));
  check(first->kept());
  // A later table spanning everything kept takes its place, in key order too.
  auto later = Kept(make({2, 3}));
  EXPECT_TRUE(later->Update(Response(make({3, 1, 2}))));
  check(later->kept());
}

TEST(ResponseTable, NumberKeyedMergesInsideNestedTables) {
  for (const NumberMerge& c : NumberMerges()) {
    auto nest = [](table_t* sub) {
      table_t* root = table_create("code:8c;sub:t", 1, "root");
      table_col_setkv_value(root, 0, 1, 1);
      table_set_buff(root, 0, 0, "A", 1, 0);
      table_set_table(root, 0, 1, sub, 1);
      // The cell keeps the nested data after this handle is given up, so a root is all that a
      // caller has to pass on.
      table_destory(sub);
      return root;
    };
    // Both roots carry the key "A", so the update meets the existing row and its nested rows are
    // merged into that row's child by the same rule as a plain table.
    auto t = Kept(nest(NumberTable(Range(1, 10), 100)));
    EXPECT_TRUE(t->Update(Response(nest(NumberTable(c.fresh, 200)))));
    // The cast relies on ForTable having made a CNestedRespTable for a root with a table column.
    auto* nested = static_cast<CNestedRespTable*>(t.get());
    // Sub is column 1 of the root but number 0 here, since nested columns are counted on their
    // own.
    ASSERT_NE(nested->ChildOf(0, 0), nullptr);
    EXPECT_EQ(Column(nested->ChildOf(0, 0)->kept(), 0), c.keys) << Describe(c.fresh);
    EXPECT_EQ(Column(nested->ChildOf(0, 0)->kept(), 1), c.values) << Describe(c.fresh);
    EXPECT_EQ(table_get_table(t->kept(), 0, 1), nullptr);  // the child holds the nested data
    table_t* answer = Ask(*t, "/q");
    ASSERT_NE(answer, nullptr);
    // The kept root's cell is empty, so the nested rows in the answer come from the child.
    EXPECT_EQ(Column(table_get_table(answer, 0, 1), 0), c.keys);
    table_destory(answer);
  }
}

// Text keys are not sorted. Kept A=10, B=11 and new B=20, C=21 give 10, 20, 21: B is overwritten
// in row 1 and C goes to the end.
TEST(ResponseTable, TextKeyedMergesReplaceInPlaceAndAppend) {
  for (const char* schema : {"code:s;v:i", "code:8c;v:i"}) {
    auto make = [schema](std::vector<std::string> codes, int base) {
      table_t* t = table_create(schema, static_cast<int>(codes.size()), "q");
      table_col_setkv_value(t, 0, 1, 1);
      for (size_t i = 0; i < codes.size(); ++i) {
        // Character 5 is the one after "code:", an s for a text column and an 8 for a fixed-width
        // one; the two are filled by different calls.
        if (schema[5] == 's') {
          table_set_str(t, static_cast<int>(i), 0, codes[i].c_str(), 1);
        } else {
          table_set_buff(t, static_cast<int>(i), 0, codes[i].c_str(), static_cast<int>(codes[i].size()),
                         0);
        }
        table_set_int(t, static_cast<int>(i), 1, base + static_cast<int>(i));
      }
      return t;
    };
    auto t = Kept(make({"A", "B"}, 10));
    EXPECT_TRUE(t->Update(Response(make({"B", "C"}, 20))));
    EXPECT_EQ(Column(t->kept(), 1), (Keys{10, 20, 21})) << schema;
    table_t* b = Ask(*t, "/q?where=code=B");
    EXPECT_EQ(Column(b, 1), (Keys{20})) << schema;
    table_destory(b);
  }
}

TEST(ResponseTable, EmptyResponsesAndChangedSchemas) {
  // Runs once with a number key and once without a key, as both have to take over rows after an
  // empty start.
  for (bool number : {true, false}) {
    table_t* first = number ? NumberTable({}, 0) : table_create("v:i", 0, "plain");
    auto t = Kept(first);
    EXPECT_EQ(table_rows(t->kept()), 0);
    // A later response with rows replaces the empty one.
    table_t* rows = number ? NumberTable({3, 1, 2}, 0) : table_create("v:i", 2, "plain");
    ResponsePtr later = Response(rows);
    EXPECT_TRUE(t->Update(later));
    EXPECT_EQ(later->data, nullptr);
    EXPECT_EQ(table_rows(t->kept()), number ? 3 : 2);
    // Replacing an empty table sorts as well: the keys arrived as 3, 1, 2.
    if (number) {
      EXPECT_EQ(Column(t->kept(), 0), (Keys{1, 2, 3}));
    }
    // An empty later response changes nothing.
    ResponsePtr none = Response(number ? NumberTable({}, 0) : table_create("v:i", 0, "plain"));
    EXPECT_TRUE(t->Update(none));
    EXPECT_EQ(table_rows(t->kept()), number ? 3 : 2);
    // Another schema is refused and logged; the kept rows stay.
    feedhub_test::LogCapture log;
    ResponsePtr other = Response(table_create("x:q", 1, "other"));
    EXPECT_FALSE(t->Update(other));
    EXPECT_TRUE(log.Has(" 警告 - 新表的schema和原来的不一致，无法更新."));
    EXPECT_TRUE(log.Has(" 调试 - 更新数据失败."));
    EXPECT_EQ(table_rows(t->kept()), number ? 3 : 2);
  }
  // Without a table nothing starts.
  CResponseTable t;
  // The failed Init leaves the table not ready, so the calls after it fail too. The query is
  // refused although it is given neither conditions nor a window.
  EXPECT_FALSE(t.Init(Response(nullptr)));
  EXPECT_FALSE(t.Insert(nullptr, Response(NumberTable({1}, 0))));  // not ready
  DSResponse answer;
  EXPECT_FALSE(t.Query(&answer, nullptr, nullptr));
}

// Rows count from 1, and a start of 0 means the same as 1. A negative start counts from the end:
// -3 with count 3 gives 8, 9, 10. A start before the first row is moved to it with the count
// unchanged, so -20 gives 1, 2, 3, and a count running past the end is cut.
TEST(ResponseTableQuery, RowWindows) {
  struct Case {
    int start;
    int count;
    Keys keys;
  } cases[] = {
      {0, 3, {1, 2, 3}}, {1, 3, {1, 2, 3}}, {-3, 3, {8, 9, 10}},
      {9, 5, {9, 10}},   {11, 3, {}},       {-20, 3, {1, 2, 3}},
  };
  table_t* first = NumberTable(Range(1, 10), 100);
  // The value "." limits the table itself, where a column name would limit that nested table. It
  // has to be in place before the table is kept.
  table_setkv_string(first, "limited", ".");
  auto windowed = Kept(first);
  auto plain = Kept(NumberTable(Range(1, 10), 100));
  EXPECT_TRUE(windowed->windowed());
  EXPECT_FALSE(plain->windowed());
  for (const Case& c : cases) {
    SelectWindow w{c.start, c.count, 1};
    table_t* got = Ask(*windowed, "/q", w);
    EXPECT_EQ(Column(got, 0), c.keys) << c.start;
    // Column reads null and a table without rows alike, so the pointer is checked on its own.
    if (c.keys.empty()) {
      EXPECT_EQ(got, nullptr);
    }
    table_destory(got);
    // A table that is not windowed ignores the window.
    table_t* all = Ask(*plain, "/q", w);
    EXPECT_EQ(Column(all, 0), Range(1, 10));
    table_destory(all);
  }
  // Only the number of rows.
  table_t* number = Ask(*windowed, "/q", SelectWindow{-4, 3, 0});
  ASSERT_NE(number, nullptr);
  EXPECT_STREQ(table_schema(number), "_num:i");
  EXPECT_STREQ(table_name(number), "kline");
  // The number is that of the rows the window admits, not of the whole table: -4 starts at row 7,
  // and a count of 3 takes 7, 8 and 9.
  EXPECT_EQ(Column(number, 0), (Keys{3}));
  table_destory(number);
  // When only the number is asked for, no match still gives a table, with one row holding 0, where
  // a query for rows would give null.
  table_t* zero = Ask(*windowed, "/q?where=k>=50", SelectWindow{1, 3, 0});
  EXPECT_EQ(Column(zero, 0), (Keys{0}));
  table_destory(zero);
}

TEST(ResponseTableQuery, KeyRangesFieldsAndProperties) {
  table_t* first = NumberTable(Range(1, 10), 100);
  table_setkv_value(first, 1, 42);
  table_col_setkv_value(first, 1, 2, 77);
  auto t = Kept(first);
  table_t* some = Ask(*t, "/q?where=k>=3;k<=5");
  EXPECT_EQ(Column(some, 0), (Keys{3, 4, 5}));
  table_destory(some);
  EXPECT_EQ(Ask(*t, "/q?where=k>=11"), nullptr);
  EXPECT_EQ(Ask(*t, "/q?where=k<=0"), nullptr);
  // Crossed bounds are not an error: the first row at or above 6 lies behind the last at or below
  // 5, so no rows are left and the query succeeds with null.
  EXPECT_EQ(Ask(*t, "/q?where=k>=6;k<=5"), nullptr);

  // The condition is on k although only v is asked for, so the key need not be among the fields of
  // the answer.
  table_t* v = Ask(*t, "/q?field=v&where=k>8");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(table_schema(v), "v:i");
  EXPECT_EQ(Column(v, 0), (Keys{109, 110}));
  int value = 0;
  EXPECT_TRUE(table_getkv_value(v, 1, &value));
  EXPECT_EQ(value, 42);
  // The property was set on column 1 and is read from column 0, because v moves there when k is
  // left out and its properties go with it.
  EXPECT_TRUE(table_col_getkv_value(v, 0, 2, &value));
  EXPECT_EQ(value, 77);
  table_destory(v);

  // Fields that match no column fail the query.
  feedhub_test::LogCapture log;
  // Queried without Ask, which expects success. An unmatched field list returns false, unlike a
  // condition that matches no rows.
  auto view = View("/q?field=nothing,else");
  DSResponse answer;
  SelectWindow w;
  EXPECT_FALSE(t->Query(&answer, &view->conditions(), &w));
  EXPECT_EQ(answer.data, nullptr);
  EXPECT_TRUE(log.Has(" 调试 - 查询数据失败."));
  table_t* ok = Ask(*t, "/q?field=v,k");
  EXPECT_TRUE(log.Has(" 调试 - 查询成功. 行数:10 时间:"));
  EXPECT_STREQ(table_schema(ok), "k:i;v:i");  // in column order
  table_destory(ok);
}

TEST(ResponseTableQuery, TextKeysAndTheirExpansions) {
  table_t* first = table_create("code:s;v:i", 3, "q");
  table_col_setkv_value(first, 0, 1, 1);
  // Entries are parted by semicolons. The one without an equals sign is skipped without spoiling
  // the others, and Z stands for no keys at all.
  table_col_setkv_string(first, 0, "cache_expand", "X=A,B;Y=C;bad;Z=");
  const char* codes[] = {"A", "B", "C"};
  for (int r = 0; r < 3; ++r) {
    table_set_str(first, r, 0, codes[r], 1);
    table_set_int(first, r, 1, r);
  }
  feedhub::ExpansionRegistry registry;
  auto t = Kept(first, &registry);
  // The registry receives the text as it was written, unusable entry included, under the full
  // column name with its leading dot.
  EXPECT_EQ(registry.text_keyed.at(".code"), "X=A,B;Y=C;bad;Z=");
  struct Case {
    const char* where;
    std::vector<std::string> codes;
  } cases[] = {
      {"code=X", {"A", "B"}},
      {"code=Y,A", {"C", "A"}},
      {"code=B,Q,B", {"B", "B"}},  // duplicates stay, unknown keys give nothing
      {"code=Z", {}},
      // A key that stands for others gives them once, at its first place.
      {"code=X,A,X,Y,X", {"A", "B", "A", "C"}},
  };
  // Rows come in the order of the requested keys, not in table order. X,A,X,Y,X runs as A, B for
  // X, then A asked for by itself, nothing for the second X, C for Y, nothing for the last X.
  for (const Case& c : cases) {
    table_t* got = Ask(*t, std::string("/q?where=") + c.where);
    EXPECT_EQ(Texts(got, 0), c.codes) << c.where;
    table_destory(got);
  }
}

TEST(ResponseTableQuery, TimeKeysCompareAsUtcSecondsWithMilliseconds) {
  // 2013-03-13 09:30:00 at UTC+8 is 1363138200 (Python's datetime).
  const uint32_t t0 = 1363138200;
  table_t* first = table_create("time:T;v:i", 4, "min");
  table_col_setkv_value(first, 0, 1, 1);
  struct Row {
    uint32_t seconds;
    // The outer two rows lie just outside the minute, 1 ms before its start and exactly at its
    // end; the second and third lie inside.
    int millis;
  } rows[] = {{t0 - 1, 999}, {t0, 250}, {t0 + 59, 999}, {t0 + 60, 0}};
  for (int r = 0; r < 4; ++r) {
    table_set_time(first, r, 0, rows[r].seconds, rows[r].millis);
    table_set_int(first, r, 1, r);
  }
  auto t = Kept(first);
  EXPECT_TRUE(t->has_number_index());
  // The upper bound names second 59 and still takes in the row at 59.999, because it covers the
  // whole of that second.
  table_t* got = Ask(*t, "/q?where=time>=20130313093000;time<=20130313093059");
  EXPECT_EQ(Column(got, 1), (Keys{1, 2}));
  table_destory(got);
  // Seconds fill the upper 32 bits of the key. A lower bound leaves the lower half 0 and an upper
  // bound fills it with 0x7FFFFFFF, above any millisecond part. The value is widened before the
  // shift, since shifting a 32-bit number by 32 is undefined.
  EXPECT_EQ(feedhub::TimeBound(20130313093000, true), static_cast<int64_t>(uint64_t{t0} << 32));
  EXPECT_EQ(feedhub::TimeBound(20130313093000, false),
            static_cast<int64_t>((uint64_t{t0} << 32) | 0x7FFFFFFF));
}

// A root "code:8c;sub:t" keyed on code, each row's sub a number-keyed table.
table_t* NestedRoot(const std::vector<std::pair<const char*, Keys>>& rows,
                    const char* limited = nullptr) {
  table_t* root = table_create("code:8c;sub:t", static_cast<int>(rows.size()), "root");
  table_col_setkv_value(root, 0, 1, 1);
  if (limited) table_setkv_string(root, "limited", limited);
  for (size_t i = 0; i < rows.size(); ++i) {
    // One byte of the key is written, so the keys given here are single letters.
    table_set_buff(root, static_cast<int>(i), 0, rows[i].first, 1, 0);
    table_t* sub = NumberTable(rows[i].second, 100, "sub");
    table_set_table(root, static_cast<int>(i), 1, sub, 1);
    table_destory(sub);
  }
  return root;
}

TEST(ResponseTableQuery, NestedTables) {
  auto t = Kept(NestedRoot({{"A", Range(1, 10)}, {"B", Range(1, 3)}}));
  // The size takes in the children's data, which the kept root table no longer holds.
  EXPECT_GT(t->Size(), table_size(t->kept()));
  // Everything, nested cells from the children.
  table_t* all = Ask(*t, "/q");
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(Column(table_get_table(all, 0, 1), 0), Range(1, 10));
  EXPECT_EQ(Column(table_get_table(all, 1, 1), 0), Range(1, 3));
  table_destory(all);
  // The nested table's own column in its parent: all of its columns.
  table_t* own = Ask(*t, "/q?field=sub");
  // Asking for the nested column by its name gives it whole, whereas "v", which is no column of
  // the root, is looked for inside the nested tables.
  ASSERT_NE(own, nullptr);
  EXPECT_STREQ(table_schema(own), "sub:t");
  EXPECT_STREQ(table_schema(table_get_table(own, 0, 0)), "k:i;v:i");
  table_destory(own);
  // A column of the nested tables: the nested column, cut to that field.
  table_t* v = Ask(*t, "/q?field=v");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(table_schema(v), "sub:t");
  EXPECT_STREQ(table_schema(table_get_table(v, 1, 0)), "v:i");
  EXPECT_EQ(Column(table_get_table(v, 1, 0), 0), (Keys{101, 102, 103}));
  table_destory(v);
  // Conditions reach the children's keys.
  table_t* some = Ask(*t, "/q?where=k>=3;k<=4");
  // A condition on k does not drop root rows: A and B both stay, and each child is cut for itself,
  // B to key 3 because it has no key 4.
  EXPECT_EQ(Column(table_get_table(some, 0, 1), 0), (Keys{3, 4}));
  EXPECT_EQ(Column(table_get_table(some, 1, 1), 0), (Keys{3}));
  table_destory(some);
  table_t* b = Ask(*t, "/q?where=code=B");
  EXPECT_EQ(table_rows(b), 1);
  table_destory(b);
}

TEST(ResponseTableQuery, LimitedNestedTablesCountTheirRows) {
  auto t = Kept(NestedRoot({{"A", Range(1, 10)}, {"B", Range(1, 3)}}, "sub"));
  EXPECT_FALSE(t->windowed());
  // Without rows, each limited nested table gives the number the window admits.
  table_t* counts = Ask(*t, "/q", SelectWindow{-5, 5, 0});
  ASSERT_NE(counts, nullptr);
  EXPECT_STREQ(table_schema(counts), "code:8c;sub_num:i");
  // The window is applied to each child on its own: -5 with count 5 admits rows 6 to 10 of A, but
  // just the 3 rows that B has.
  EXPECT_EQ(Column(counts, 1), (Keys{5, 3}));
  table_destory(counts);
  // With rows, the window cuts each nested table, not the root.
  table_t* cut = Ask(*t, "/q", SelectWindow{-2, 2, 1});
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(table_rows(cut), 2);
  EXPECT_EQ(Column(table_get_table(cut, 0, 1), 0), (Keys{9, 10}));
  EXPECT_EQ(Column(table_get_table(cut, 1, 1), 0), (Keys{2, 3}));
  table_destory(cut);
}

TEST(ResponseTable, DebugLinesTimeEachStep) {
  feedhub_test::LogCapture log;
  auto t = Kept(NumberTable(Range(1, 5), 0));
  t->Update(Response(NumberTable({6}, 0)));
  table_destory(Ask(*t, "/q?where=k>=2"));
  // The figures follow from the steps: 5 rows inserted, 6 after key 6 is added, and 5 again for
  // k>=2. The expected texts stop before the measured times, which differ from run to run.
  for (const char* line :
       {" 调试 - 响应原始表插入数据.", " 调试 - 数据数目:5",
        " 调试 - 插入完成. 时间:", " 调试 - 响应原始表更新数据.", " 调试 - 更新前数量：5",
        " 调试 - 更新后数量：6", " 调试 - 更新完成. 时间:", " 调试 - 响应原始表查询数据.",
        " 调试 - 根据NUMBER索引获取数据位置. 时间:", " 调试 - 建立表结构(5)：时间:",
        " 调试 - 复制表数据：时间:", " 调试 - 查询成功. 行数:5 时间:"})
    EXPECT_TRUE(log.Has(line)) << line;
}

}  // namespace
