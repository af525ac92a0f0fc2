// FormatTable over the rules of a small rule folder: which columns are kept
// and how they are named and written, lists and nested tables, base tables
// from the format context, and the refusals; the format context itself.
#include "core/format/format_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/table/table.h"
#include "core/format/format_context.h"
#include "core/format/table_format_internal.h"
#include "core/format/tests/rule_fixture.h"
#include "core/tests/log_capture.h"

namespace {

using namespace qor_core;

// These tests run whole tables through FormatTable with the rules of fmt_test and check the
// resulting schema, texts and return codes, then test the format context on its own. FormatTable
// picks a function for each column from a rule or from the column's meaning, writes the cells as
// text into a new table and hands that table to the caller to destroy. Base tables such as the
// object's price digits come from a context passed in. Registering the rule environment in a
// static initialiser puts its SetUp ahead of the first test, and gtest then owns it.
const auto* g_rules = ::testing::AddGlobalTestEnvironment(new qor_format_test::RuleEnvironment);

// Source tables and the raw pointers FormatTable hands out are both put under this deleter, so a
// failed ASSERT, which leaves the test at once, doesn't leak them.
struct TableDeleter {
  void operator()(table_t* t) const { table_destory(t); }
};
using TablePtr = std::unique_ptr<table_t, TableDeleter>;

// A null result becomes "<null>" so that a cell without text can be told from one whose text is
// empty. n picks the item in a list cell.
std::string Text(table_t* t, int row, const char* col, int n = 0) {
  const char* s = GetFormattedStr(t, row, table_col_index(t, col), n);
  return s ? s : "<null>";
}

// Columns hidden and unknown are missing from the result: the first has need_format 0 and the
// second names a function that doesn't exist. The other columns keep their source order, and
// columns without a rule keep their name.
TEST(FormatTable, RulesKeepRenameDropAndParameteriseColumns) {
  TablePtr source(table_create(
      "hidden:i;renamed:i;unknown:i;vol:i;lots:i;when:T;dict:i;buyvol:4i;plain:f;sub:t;code:8c", 2,
      "quotes"));
  table_t* s = source.get();
  table_set_int(s, 0, 0, 1);
  table_set_int(s, 0, 1, 42);
  // Rule c4 has two func_param actions. The last one replaces the first, so digit 3 is gone and
  // 1500 becomes 150000 followed by % and the suffix x.
  table_set_int(s, 0, 3, 1500);
  table_set_int(s, 0, 4, 1500);
  table_set_time(s, 0, 5, 1710469800, 250);  // 2024-03-15 10:30 in UTC+8
  table_set_int(s, 0, 6, 2);
  const int vols[] = {100, 200, 0, 400};
  unsigned char cell[16];
  for (int i = 0; i < 4; ++i) {
    // Each number is laid out lowest byte first: 400 is 0x190 and becomes 90 01 00 00.
    for (int b = 0; b < 4; ++b) cell[i * 4 + b] = static_cast<unsigned char>((vols[i] >> (8 * b)) & 0xFF);
  }
  // The four numbers of buyvol are one 16-byte cell, so they are set together. Row 1 is left
  // unset.
  table_set_buff(s, 0, 7, cell, 16, 0);
  // No rule matches this column, so its function is chosen by the meaning set here.
  table_col_setkv_value(s, 8, 2, 4);  // c_volume
  table_set_float(s, 0, 8, 54321.0f);
  for (int row = 0; row < 2; ++row) {
    TablePtr sub(table_create("x:i", 2, "inner"));
    table_set_int(sub.get(), 1, 0, 7 + row);
    // sub is destroyed at the end of each pass, so the parent table must not depend on it
    // afterwards.
    table_set_table(s, row, 9, sub.get(), 1);
  }
  table_set_buff(s, 1, 10, "SZ", 2, 0);

  table_t* out = nullptr;
  ASSERT_EQ(FormatTable(s, "fmt_test", nullptr, &out, nullptr), 0);
  TablePtr hold(out);
  // The result's column numbers differ from the source's because two columns are gone: buyvol is
  // now 5 and sub is 7, the numbers used below. The list column becomes binary, the nested one
  // stays a table, and the rest are strings.
  EXPECT_STREQ(table_schema(out),
               "renamed_to:s;vol:s;lots:s;when:s;dict:s;buyvol:b;plain:s;sub:t;code:s;");
  EXPECT_STREQ(table_name(out), "quotes");
  ASSERT_EQ(table_rows(out), 2);
  EXPECT_EQ(Text(out, 0, "renamed_to"), "42");
  EXPECT_EQ(Text(out, 0, "vol"), "150000%x") << "the last parameter is kept";
  // A zero gives just the dash; neither the percent sign nor the suffix is added.
  EXPECT_EQ(Text(out, 1, "vol"), "—");
  EXPECT_EQ(Text(out, 0, "lots"), "0") << "1500 in units of 10^4";
  EXPECT_EQ(Text(out, 0, "when"), "<*sc=TEXT*>2024-03-15 10:30<*sc*>");
  EXPECT_EQ(Text(out, 0, "dict"), "two");
  EXPECT_EQ(Text(out, 1, "dict"), "") << "a key the dictionary lacks";
  EXPECT_EQ(Text(out, 0, "plain"), "<*sc=LST_STKNAME*>54321<*sc*>") << "the meaning's function";
  EXPECT_EQ(Text(out, 1, "code"), "SZ");
  // The list column: four texts.
  EXPECT_EQ(Text(out, 0, "buyvol", 0), "100");
  // A negative item number is taken as the first item, while one past the last gives null.
  EXPECT_EQ(Text(out, 0, "buyvol", -5), "100");
  EXPECT_EQ(Text(out, 0, "buyvol", 2), "—");
  EXPECT_EQ(Text(out, 0, "buyvol", 3), "400");
  EXPECT_EQ(Text(out, 0, "buyvol", 4), "<null>");
  EXPECT_EQ(table_get_binary_len(out, 0, 5), 15) << "three texts of three bytes, the dash of two";
  EXPECT_EQ(Text(out, 0, "plain", 1), "<*sc=LST_STKNAME*>54321<*sc*>") << "a text cell ignores n";
  EXPECT_EQ(GetFormattedStr(out, 0, 7, 0), nullptr) << "a nested cell has no text";
  EXPECT_EQ(GetFormattedStr(out, 9, 0, 0), nullptr);
  // The nested table was formatted in the same call, and its column x is kept although no rule
  // names it. It is reached through out and isn't destroyed separately. Row 1 of the source put 7
  // + 1 = 8 into its second cell.
  table_t* inner = table_get_table(out, 1, 7);
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(table_schema(inner), "x:s;");
  EXPECT_EQ(Text(inner, 0, "x"), "—");
  EXPECT_EQ(Text(inner, 1, "x"), "8");
}

// The codes group the causes: -1 for a missing argument, -3 when no column or row is left to
// write, and -2 when formatting is refused or fails part way.
TEST(FormatTable, TheRefusalsAndNothingToFormat) {
  TablePtr source(table_create("hidden:i", 1, "quotes"));
  // A marker value, never dereferenced. Each call given this pointer must fail and leave it alone,
  // which the last line of the test checks.
  table_t* out = reinterpret_cast<table_t*>(0x1);
  EXPECT_EQ(FormatTable(source.get(), "fmt_test", nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(FormatTable(nullptr, "fmt_test", nullptr, &out, nullptr), -1);
  EXPECT_EQ(FormatTable(source.get(), nullptr, nullptr, &out, nullptr), -1);
  EXPECT_EQ(FormatTable(source.get(), "fmt_test", nullptr, &out, nullptr), -3) << "every column dropped";
  TablePtr empty(table_create("renamed:i", 0, "quotes"));
  EXPECT_EQ(FormatTable(empty.get(), "fmt_test", nullptr, &out, nullptr), -3);
  TablePtr blank(table_create("blank:i", 1, "quotes"));
  EXPECT_EQ(FormatTable(blank.get(), "fmt_test", nullptr, &out, nullptr), -3) << "an empty new name";
  TablePtr refused(table_create("renamed:i", 1, "refused"));
  EXPECT_EQ(FormatTable(refused.get(), "fmt_test", nullptr, &out, nullptr), -2) << "a table rule";
  // A nested column whose cell holds no table, and a nested column with a rule.
  TablePtr hollow(table_create("sub:t;renamed:i", 1, "quotes"));
  // An empty nested cell fails the whole table, even though the renamed column could have been
  // written.
  EXPECT_EQ(FormatTable(hollow.get(), "fmt_test", nullptr, &out, nullptr), -2);
  TablePtr ruled(table_create("nested_rule:t;renamed:i", 1, "quotes"));
  table_t* ok = nullptr;
  // Here the nested column matches rule c10. It is dropped and the call succeeds, in contrast to
  // the hollow table above.
  ASSERT_EQ(FormatTable(ruled.get(), "fmt_test", nullptr, &ok, nullptr), 0);
  EXPECT_STREQ(table_schema(ok), "renamed_to:s;") << "no table function exists";
  table_destory(ok);
  EXPECT_EQ(out, reinterpret_cast<table_t*>(0x1)) << "untouched on failure";
}

TEST(FormatTable, AnUnknownKindIsTheNullKind) {
  for (int kind : {7, 1}) {
    TablePtr source(table_create("k:i", 1, "kind7"));
    // Key 1 of the table's own values holds its kind. Rule c8 asks for tabletype=t_null, so the
    // new name appears only if kind 7 was treated as the null kind; with kind 1 the column keeps
    // its name.
    table_setkv_value(source.get(), 1, kind);
    table_t* out = nullptr;
    const int result = FormatTable(source.get(), "fmt_test", nullptr, &out, nullptr);
    // Taken over before the result is checked, so a failed ASSERT still frees the table. A null
    // pointer is fine here, since unique_ptr doesn't call its deleter for null.
    TablePtr hold(out);
    ASSERT_EQ(result, 0);
    EXPECT_STREQ(table_schema(out), kind == 7 ? "null_kind:s;" : "k:s;") << kind;
  }
}

TEST(FormatTable, BaseTablesComeFromTheContextByRowOrByCondition) {
  CFormatContext context;
  // The two objects get 3 and 1 price digits, both different from the default of two, so each
  // row's text shows which table was used. SH688888 is left out on purpose.
  for (const auto& object : {std::make_pair("SH600000", 3), std::make_pair("SZ000001", 1)}) {
    TablePtr info(table_create("pricedigit:i", 1, "objinfo"));
    table_set_int(info.get(), 0, 0, object.second);
    context.SetTable(0, object.first, info.get());
  }
  TablePtr source(table_create("obj:12c;price:f;lastclose:f", 3, "quotes"));
  table_t* s = source.get();
  // This mark makes FormatTable take the object key from each row's own cell.
  table_col_setkv_value(s, 0, 1, 1);  // the object column
  table_col_setkv_value(s, 1, 2, 3);  // c_price
  const char* codes[] = {"SH600000", "SZ000001", "SH688888"};
  for (int row = 0; row < 3; ++row) {
    table_set_buff(s, row, 0, codes[row], 8, 0);
    table_set_float(s, row, 1, 12.5f);
    // The price equals lastclose in each row, so the colour stays EQUTEXT and only the number of
    // decimals varies.
    table_set_float(s, row, 2, 12.5f);
  }
  table_t* out = nullptr;
  ASSERT_EQ(FormatTable(s, "fmt_test", nullptr, &out, &context), 0);
  TablePtr hold(out);
  EXPECT_EQ(Text(out, 0, "price"), "<*sc=EQUTEXT*>12<*u=1*>500<*u*><*sc*>");
  EXPECT_EQ(Text(out, 1, "price"), "<*sc=EQUTEXT*>12<*u=1*>5<*u*><*sc*>");
  EXPECT_EQ(Text(out, 2, "price"), "<*sc=EQUTEXT*>12<*u=1*>50<*u*><*sc*>") << "no object information";
  // A key in the condition text holds for every row.
  table_t* fixed = nullptr;
  ASSERT_EQ(FormatTable(s, "fmt_test", "obj=SZ000001", &fixed, &context), 0);
  TablePtr hold_fixed(fixed);
  // Row 0 names SH600000, which has 3 digits, but the condition wins and gives 1. Row 2, which had
  // no object information before, now gets 1 as well.
  EXPECT_EQ(Text(fixed, 0, "price"), "<*sc=EQUTEXT*>12<*u=1*>5<*u*><*sc*>");
  EXPECT_EQ(Text(fixed, 2, "price"), "<*sc=EQUTEXT*>12<*u=1*>5<*u*><*sc*>");
}

TEST(FormatTable, ARequestedBaseTableRefusesAValueTheRequestCannotCarry) {
  qor_core_test::LogCapture log;
  TablePtr source(table_create("x:i", 1, "quotes"));
  // The object's value contains an ampersand, which would add a second type field to the request
  // string if it were pasted in.
  CTableFormat run(nullptr, nullptr, "fmt_test", "obj=SH60&type=x", source.get());
  EXPECT_EQ(run.GetBaseTable(0, "service=objinfo&type=base", "obj"), nullptr);
  EXPECT_TRUE(log.Has("格式化的基础数据请求含有保留字符，已拒绝：SH60&type=x"));
  // Without feedhub the request fails, and stays failed.
  CTableFormat clean(nullptr, nullptr, "fmt_test", "obj=SH600000", source.get());
  EXPECT_EQ(clean.GetBaseTable(0, "service=objinfo&type=base", "obj"), nullptr);
}

// Kinds 0 to 3 each have their own request form. The market form uses only the first two
// characters of the code, so SZ000001 gives SZ, and a single S is used as it is.
TEST(FormatContext, RequestStrings) {
  struct Case {
    int kind;
    const char* code;
    const char* expected;  // null: refused
  };
  // clang-format off
  const Case cases[] = {
      {0, "SH600000", "service=objinfo&type=base&where=obj=SH600000"},
      {1, "SZ000001", "service=marketinfo&type=base&where=market=SZ"},
      {1, "S",        "service=marketinfo&type=base&where=market=S"},
      {2, "SH600000", "service=quote&type=dyna&where=obj=SH600000"},
      {3, "SH600000", "service=finance&type=basic_finance&where=data=SH600000"},
      {4, "SH600000", nullptr},
      {-1, "SH600000", nullptr},
      {0, "SH6&count=9", nullptr},
      {2, "SH6;x", nullptr},
      {1, "obj=SZ000001", nullptr},
      {3, "a<b", nullptr},
      {3, "a>b", nullptr},
      {0, nullptr, nullptr},
  };
  // clang-format on
  qor_core_test::LogCapture log;
  for (const Case& c : cases) {
    std::string out = "untouched";
    EXPECT_EQ(CFormatContext::GetReqString(out, c.kind, c.code), c.expected != nullptr) << c.kind;
    // A refusal must leave the output as it was, so a caller has to check the result before using
    // the string.
    EXPECT_EQ(out, c.expected ? c.expected : "untouched");
  }
  // The five codes with reserved characters are logged. The two unknown kinds and the null code
  // are refused without this message. obj=SZ000001 counts among the five although its first two
  // characters are harmless, so the whole code is checked before it is cut.
  EXPECT_EQ(log.Count("基础数据请求的代码含有保留字符，已拒绝"), 5);
}

TEST(FormatContext, TablesAreCopiesAndCachesAreClearedByDayOrSize) {
  CFormatContext context;
  TablePtr t(table_create("a:i", 1, "t"));
  table_set_int(t.get(), 0, 0, 5);
  context.SetTable(2, "SH600000", t.get());
  // Changed after it was stored; the context must still return 5.
  table_set_int(t.get(), 0, 0, 6);
  table_t* kept = nullptr;
  ASSERT_TRUE(context.GetTable(&kept, 2, "SH600000"));
  EXPECT_EQ(table_get_int(kept, 0, 0), 5) << "a copy";
  context.SetTable(2, "SH600000", t.get());
  // Fetched again after the replacement instead of reusing the earlier pointer. The table belongs
  // to the context, so the test doesn't destroy it.
  ASSERT_TRUE(context.GetTable(&kept, 2, "SH600000"));
  EXPECT_EQ(table_get_int(kept, 0, 0), 6) << "replaced";
  EXPECT_FALSE(context.GetTable(&kept, 1, "SH600000"));
  EXPECT_FALSE(context.GetTable(&kept, 4, "SH600000"));
  // Kind 9 is outside the four maps; the test only requires that the call returns.
  context.SetTable(9, "x", t.get());

  // An exact multiple of 86400, so adding 3600 or 7200 seconds stays within the same day and
  // adding 86400 reaches the next.
  const int64_t day = 19797LL * 86400;
  for (int kind = 0; kind < 4; ++kind) context.SetTable(kind, "k", t.get());
  EXPECT_TRUE(context.TryClearCacheTables(day)) << "the first day";
  for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(context.TableCount(kind), 0u) << kind;
  for (int kind = 0; kind < 4; ++kind) context.SetTable(kind, "k", t.get());
  EXPECT_FALSE(context.TryClearCacheTables(day + 3600)) << "same day, small maps";
  // The loop stores 1025 tables, and with "k" from before the map holds 1026.
  for (int i = 0; i <= 1024; ++i) context.SetTable(3, std::to_string(i).c_str(), t.get());
  for (int i = 0; i <= 1024; ++i) context.SetTable(1, std::to_string(i).c_str(), t.get());
  // Maps 1 and 3 are both over the limit, but a clearing by size empties just one of them per
  // call, here map 1. Map 3 keeps its 1026 tables until the next clearing.
  EXPECT_TRUE(context.TryClearCacheTables(day + 7200));
  EXPECT_EQ(context.TableCount(1), 0u) << "the first map above 1024";
  EXPECT_EQ(context.TableCount(3), 1026u);
  EXPECT_EQ(context.TableCount(0), 1u);
  EXPECT_TRUE(context.TryClearCacheTables(day + 86400)) << "a new day";
  for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(context.TableCount(kind), 0u) << "every map";
  context.SetTable(0, "k", t.get());
  context._ClearTables(0);
  EXPECT_EQ(context.TableCount(0), 0u);
  EXPECT_EQ(CFormatContext::GetInstance(), CFormatContext::GetInstance());
}

}  // namespace
