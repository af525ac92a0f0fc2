// The column format functions on small tables, with base tables from a
// format context: the texts and colour tags of each.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/table/table.h"
#include "base/time/fixed_point.h"
#include "core/format/column_format_internal.h"
#include "core/format/format_context.h"
#include "core/format/func_param_internal.h"
#include "core/format/table_format_internal.h"

namespace {

using namespace qor_core;

// These tests call the column format functions directly, with no rule files, and compare the text
// and colour tag each writes for one cell. The fixture loads a format context with object, market,
// quote and finance tables. Each test builds a small table, and Format runs one function on one
// cell through a CTableFormat whose condition text names the base tables to use. One Format
// overload hands back the function's result for the failing cases, and the other expects 0. Column
// numbers are looked up by name, so a schema can be reordered where Col is used but not where
// cells are filled by index.
struct TableDeleter {
  void operator()(table_t* t) const { table_destory(t); }
};
using TablePtr = std::unique_ptr<table_t, TableDeleter>;

// The returned pointer owns the table. fill gets a borrowed pointer and writes cells by column
// index, in schema order. A null fill leaves the cells as table_create made them, which the tests
// rely on to read as zero or empty.
TablePtr Make(const char* schema, int rows, const std::function<void(table_t*)>& fill) {
  TablePtr t(table_create(schema, rows, "src"));
  if (fill) fill(t.get());
  return t;
}

int Col(table_t* t, const char* name) { return table_col_index(t, name); }

class ColumnFormatTest : public ::testing::Test {
 protected:
  // Only SH600000 gets object, quote and finance tables, so a condition naming SZ000001 exercises
  // the path without base data. The local tables are destroyed when the constructor ends, so the
  // context has to hold copies of its own.
  ColumnFormatTest() {
    TablePtr info = Make("pricedigit:i;attrib:i;volunit:i", 1, [](table_t* t) {
      table_set_int(t, 0, 0, 2);
      // Bit 15 of attrib; cfmt_minvolume takes its colour from it.
      table_set_int(t, 0, 1, 0x8000);
      // The divisor of cfmt_tickvolume: a rise of 150 in the total becomes 1.5 units.
      table_set_int(t, 0, 2, 100);
    });
    context_.SetTable(kObjectInfo, "SH600000", info.get());
    TablePtr hk = Make("marketlable:i;market:8c", 1, [](table_t* t) { table_set_int(t, 0, 0, 19272); });
    context_.SetTable(kMarketInfo, "HK", hk.get());
    TablePtr sz = Make("marketlable:i;market:8c", 1, [](table_t* t) { table_set_int(t, 0, 0, 23123); });
    context_.SetTable(kMarketInfo, "SZ", sz.get());
    TablePtr quote = Make("lastclose:f;new:f;attrib:i", 1, [](table_t* t) {
      table_set_float(t, 0, 0, 10.0f);
      table_set_float(t, 0, 1, 10.1f);
      table_set_int(t, 0, 2, 1);
    });
    context_.SetTable(kQuote, "SH600000", quote.get());
    TablePtr finance = Make("repdate:i", 1, [](table_t* t) { table_set_int(t, 0, 0, 20240630); });
    context_.SetTable(kFinance, "SH600000", finance.get());
  }

  // The text of one cell; *result is the function's result.
  std::string Format(FormatFunc f, table_t* t, int row, const char* col, int* result,
                     const char* condition = "obj=SH600000;market=SZ;data=SH600000", int element = 0) {
    // A fresh run and buffer for each call, so nothing carries over from one cell to the next
    // except what context_ holds.
    CTableFormat run(&context_, nullptr, "t", condition, t);
    FormatBuffer out;
    *result = f(out, run, t, row, Col(t, col), element);
    // The text is copied into the returned string here, before the buffer goes out of scope.
    return out.c_str();
  }
  // For cells that must succeed. A case that expects failure has to use the overload with the
  // result pointer, since this one reports any result other than 0 as a test failure.
  std::string Format(FormatFunc f, table_t* t, int row, const char* col,
                     const char* condition = "obj=SH600000;market=SZ;data=SH600000") {
    int result = 0;
    std::string text = Format(f, t, row, col, &result, condition);
    EXPECT_EQ(result, 0) << text;
    return text;
  }

  // gtest builds a new fixture object for each test, so a base table changed in one test can't
  // affect another.
  CFormatContext context_;
};

// The same object as the default condition but under the other market, so a difference in the text
// comes from the market table.
constexpr char kHk[] = "obj=SH600000;market=HK";

// With HK, large numbers are shortened with K and M: 54321 gives 54.3K and 234567 gives 235K. With
// SZ, the volume 54321 stays whole and amounts are counted in units of 10^4: 234567 gives 23.46,
// 2345678 gives 235, so decimals go as the number grows. A zero becomes a dash but keeps its
// colour tag.
TEST_F(ColumnFormatTest, VolumesAndAmountsFollowTheMarket) {
  TablePtr t = Make("volume:f;buyvolume:f;inner:f;amount:f", 1, nullptr);
  struct Case {
    FormatFunc f;
    const char* col;
    double value;
    const char* condition;
    const char* expected;
  };
  const char* sz = "obj=SH600000;market=SZ";
  // clang-format off
  const Case cases[] = {
      {cfmt_volume, "volume",    23456789, kHk, "<*sc=LST_STKNAME*>23.46M<*sc*>"},
      {cfmt_volume, "volume",    234567,   kHk, "<*sc=LST_STKNAME*>235K<*sc*>"},
      {cfmt_volume, "volume",    54321,    kHk, "<*sc=LST_STKNAME*>54.3K<*sc*>"},
      {cfmt_volume, "volume",    54321,    sz,  "<*sc=LST_STKNAME*>54321<*sc*>"},
      {cfmt_volume, "volume",    0,        sz,  "<*sc=LST_STKNAME*>—<*sc*>"},
      {cfmt_volume, "buyvolume", 9000,     sz,  "<*sc=MMPBUYVOL*>9000<*sc*>"},
      {cfmt_inner,  "inner",     9000,     sz,  "<*sc=DOWNTEXT*>9000<*sc*>"},
      {cfmt_amount, "amount",    234567,   sz,  "<*sc=LST_COLNAME*>23.46<*sc*>"},
      {cfmt_amount, "amount",    2345678,  sz,  "<*sc=LST_COLNAME*>235<*sc*>"},
      {cfmt_amount, "amount",    23456789, sz,  "<*sc=LST_COLNAME*>2346<*sc*>"},
      {cfmt_amount, "amount",    2345678,  kHk, "<*sc=LST_COLNAME*>2.35M<*sc*>"},
      {cfmt_amount, "amount",    23456,    kHk, "<*sc=LST_COLNAME*>23.5K<*sc*>"},
      {cfmt_allvalue, "amount",  0,        sz,  "<*sc=LST_STKNAME*>—<*sc*>"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The cells are single floats: 23456789 is stored as 23456788, which changes none of the
    // expected digits. Each case overwrites just its own column of the one row.
    table_set_float(t.get(), 0, Col(t.get(), c.col), static_cast<float>(c.value));
    EXPECT_EQ(Format(c.f, t.get(), 0, c.col, c.condition), c.expected) << c.value;
  }
}

// The colour comes from comparing the price with lastclose, which is 10 in both the table and the
// quote. The decimals go into an underline tag of their own, and their number comes from
// pricedigit.
TEST_F(ColumnFormatTest, PricesAreSplitAtTheirPointAndColouredByTheChange) {
  TablePtr t = Make("price:f;lastclose:f;updn:f;ratio:f;new:f", 1, nullptr);
  auto set = [&](const char* col, double v) {
    table_set_float(t.get(), 0, Col(t.get(), col), static_cast<float>(v));
  };
  set("lastclose", 10);
  set("price", 10.5);
  EXPECT_EQ(Format(cfmt_price, t.get(), 0, "price"), "<*sc=UPTEXT*>10<*u=1*>50<*u*><*sc*>");
  set("price", 234567.8);
  // At this size the decimals are dropped and the price rounded, so there is no underlined part.
  EXPECT_EQ(Format(cfmt_price, t.get(), 0, "price"), "<*sc=UPTEXT*>234568<*sc*>");
  set("price", 0);
  // A zero price is written as a dash, yet the colour is still worked out: 0 is below 10, hence
  // DOWNTEXT.
  EXPECT_EQ(Format(cfmt_price, t.get(), 0, "price"), "<*sc=DOWNTEXT*>—<*sc*>");
  set("price", 9.25);
  // Without the object's price digits: two decimals.
  EXPECT_EQ(Format(cfmt_price, t.get(), 0, "price", "obj=SZ000001"),
            "<*sc=DOWNTEXT*>9<*u=1*>25<*u*><*sc*>");

  set("new", 10.1);
  set("ratio", 0.0123);
  // The cell holds a fraction, so 0.0123 is multiplied by 100. The next function scales it the
  // same way but leaves out the percent sign.
  EXPECT_EQ(Format(cfmt_updnrat, t.get(), 0, "ratio"), "<*sc=UPTEXT*>1.23%<*sc*>");
  EXPECT_EQ(Format(cfmt_updnratio, t.get(), 0, "ratio"), "<*sc=UPTEXT*>1.23<*sc*>");
  set("updn", -0.25);
  // new is 10.1, above lastclose, and the text is still DOWNTEXT, so the colour follows the change
  // in the cell. The sign stays on the whole part, giving -0 before the underlined 25.
  EXPECT_EQ(Format(cfmt_updn, t.get(), 0, "updn"), "<*sc=DOWNTEXT*>-0<*u=1*>25<*u*><*sc*>");
  set("new", 0);
  // updn still holds -0.25 here. A zero in new is what turns the text into a dash, while the
  // colour stays that of the change.
  EXPECT_EQ(Format(cfmt_updn, t.get(), 0, "updn"), "<*sc=DOWNTEXT*>—<*sc*>");

  // "lastclose" from the quote when the table has none.
  TablePtr bare = Make("price:f", 1, [](table_t* x) { table_set_float(x, 0, 0, 10.0f); });
  // 10 equals the quote's lastclose of 10, hence EQUTEXT. The quote is found through obj=SH600000
  // in the default condition.
  EXPECT_EQ(Format(cfmt_price, bare.get(), 0, "price"), "<*sc=EQUTEXT*>10<*u=1*>00<*u*><*sc*>");
  int result = 0;
  // The context has no quote for SZ000001, so the price can't be compared and the function fails
  // instead of choosing a neutral colour.
  Format(cfmt_price, bare.get(), 0, "price", &result, "obj=SZ000001");
  EXPECT_LT(result, 0) << "no lastclose anywhere";
}

// Row 1 is left unset apart from its code, which gives the zero and short-code cases.
TEST_F(ColumnFormatTest, RawCellsCodesAndTexts) {
  TablePtr t = Make("n:i;s:s;big:I;code:12c;short:H;p:p", 2, [](table_t* x) {
    table_set_int(x, 0, 0, 12);
    // Above 2147483647, so reading the cell as a signed 32-bit number would give a negative text.
    table_set_uint(x, 0, 2, 4000000000u);
    table_set_buff(x, 0, 3, "SH600000.SH", 11, 0);
    table_set_buff(x, 1, 3, "SH", 2, 0);
    table_set_uint(x, 0, 4, 65535);
    // A p cell takes the encoded 64-bit form of a PFloat, not the number 12.5 itself.
    table_set_pfloat(x, 0, 5, static_cast<int64_t>(PFloat("12.5").ToInt64()));
  });
  EXPECT_EQ(Format(cfmt_raw, t.get(), 0, "n"), "12");
  EXPECT_EQ(Format(cfmt_raw, t.get(), 1, "n"), "—");
  EXPECT_EQ(Format(cfmt_raw, t.get(), 0, "s"), "");
  EXPECT_EQ(Format(cfmt_raw, t.get(), 0, "big"), "4000000000");
  EXPECT_EQ(Format(cfmt_raw, t.get(), 0, "p"), "12.500000");
  TablePtr when = Make("t:T", 1, [](table_t* x) { table_set_time(x, 0, 0, 1710469800, 250); });
  EXPECT_EQ(Format(cfmt_raw, when.get(), 0, "t"), "1710469800") << "the table type's seconds";
  // A row past the end still returns 0, so the caller gets an empty text and no error.
  EXPECT_EQ(Format(cfmt_raw, t.get(), 5, "n"), "") << "outside the table: nothing";
  // Both the two-letter prefix and the .SH suffix are cut from SH600000.SH.
  EXPECT_EQ(Format(cfmt_obj, t.get(), 0, "code"), "<*sc=LST_COLNAME*>600000<*sc*>");
  int result = 0;
  Format(cfmt_obj, t.get(), 1, "code", &result);
  EXPECT_LT(result, 0) << "a two-character code";
  // Unsigned cells as text at their own width.
  EXPECT_EQ(Format(cfmt_industry, t.get(), 0, "big"), "<*sc=TEXT*>4000000000<*sc*>");
  // 65535 would come out as -1 if the 16-bit cell were read as signed.
  EXPECT_EQ(Format(cfmt_industry, t.get(), 0, "short"), "<*sc=TEXT*>65535<*sc*>");
  Format(cfmt_industry, t.get(), 0, "s", &result);
  EXPECT_LT(result, 0) << "an empty text";
}

TEST_F(ColumnFormatTest, MarksLinksAndCounts) {
  TablePtr t = Make("marks:i;url:s;ticks:i;speed:f;nowvol:f", 1, [](table_t* x) {
    // The value is read as eight two-bit pairs. Only two marks come out of them, and the five 00
    // pairs write nothing.
    table_set_int(x, 0, 0, 0x6300);  // 01 10 00 11 00 00 00 00
    table_set_str(x, 0, 1, "http://q", 1);
    table_set_int(x, 0, 2, 7);
    table_set_float(x, 0, 3, -0.5f);
    table_set_float(x, 0, 4, -300.0f);
  });
  EXPECT_EQ(Format(cfmt_histbuysell, t.get(), 0, "marks"), "<*sc=DOWNTEXT*>-<*sc*><*sc=UPTEXT*>+<*sc*>");
  // The spaces in the colour are padding: each colour byte takes two places, so a zero byte is
  // written as a space and a 0.
  EXPECT_EQ(Format(cfmt_url, t.get(), 0, "url"), "<*a=<*c= 0 0FF*><*u=1*>http://q<*u*><*c*>*><*a*>");
  EXPECT_EQ(Format(cfmt_tickcount, t.get(), 0, "ticks"), "<*sc=TEXT*>7<*sc*>");
  EXPECT_EQ(Format(cfmt_updnspeedrat, t.get(), 0, "speed"), "<*sc=DOWNTEXT*>-50.00%<*sc*>");
  // The quote's attrib bit 0 is set.
  EXPECT_EQ(Format(cfmt_nowvol, t.get(), 0, "nowvol"), "<*sc=DOWNTEXT*>300<*sc*>");
  // Without a quote this function falls back to LST_COLNAME and still succeeds, unlike cfmt_price,
  // which fails without lastclose.
  EXPECT_EQ(Format(cfmt_nowvol, t.get(), 0, "nowvol", "obj=SZ000001"), "<*sc=LST_COLNAME*>300<*sc*>");
  // Row 1 stays zero, and the functions below differ on it: cfmt_exratio writes a dash,
  // cfmt_hilowratio writes 0.00 and cfmt_wantratio fails.
  TablePtr r = Make("rate:f", 2, [](table_t* x) { table_set_float(x, 0, 0, -0.125f); });
  EXPECT_EQ(Format(cfmt_exchange, r.get(), 0, "rate"), "<*sc=LST_STKNAME*>-12.50<*sc*>");
  EXPECT_EQ(Format(cfmt_exratio, r.get(), 1, "rate"), "<*sc=LST_STKNAME*>—<*sc*>");
  EXPECT_EQ(Format(cfmt_wantrat, r.get(), 0, "rate"), "<*sc=DOWNTEXT*>-12.50%<*sc*>");
  // This ratio isn't multiplied by 100. -0.125 is exact in binary, so it is a true tie and rounds
  // to the even digit, -0.12.
  EXPECT_EQ(Format(cfmt_volratio, r.get(), 0, "rate"), "<*sc=TEXT*>-0.12<*sc*>") << "%.02f of -0.125";
  EXPECT_EQ(Format(cfmt_hilowratio, r.get(), 1, "rate"), "<*sc=TEXT*>0.00<*sc*>");
  int failed = 0;
  Format(cfmt_wantratio, r.get(), 1, "rate", &failed);
  EXPECT_LT(failed, 0) << "a zero fails";
  TablePtr f = Make("profit:f", 1, [](table_t* x) { table_set_float(x, 0, 0, 1.5f); });
  // The suffix comes from the finance table, found through data=SH600000, whose repdate is
  // 20240630.
  EXPECT_EQ(Format(cfmt_propri, f.get(), 0, "profit"), "<*sc=LST_STKNAME*>1.50中报<*sc*>");
}

TEST_F(ColumnFormatTest, RowsComparedWithThePreviousRow) {
  // 09:30:00, 09:30:20, 09:30:40, 09:31:00 UTC.
  TablePtr t = Make("time:i;vol:f;ticks:i;total:i", 4, [](table_t* x) {
    const int times[] = {34200, 34220, 34240, 34260};
    const float vols[] = {1000, 1500, 1400, 2600};
    const int ticks[] = {3, 5, 4, 1500};
    const int totals[] = {100, 250, 240, 240};
    for (int r = 0; r < 4; ++r) {
      table_set_int(x, r, 0, times[r]);
      table_set_float(x, r, 1, vols[r]);
      table_set_int(x, r, 2, ticks[r]);
      table_set_int(x, r, 3, totals[r]);
    }
  });
  // The two functions differ only at row 1, 09:30:20: cfmt_mintime writes the full 9:30 and
  // cfmt_sectime just the seconds. In row 3 the new minute brings back hour and minute in both.
  const std::string minute[] = {"9:30", "9:30", "<*f=SMALLFONT*>:40<*f*>", "9:31"};
  const std::string second[] = {"9:30", "<*f=SMALLFONT*>:20<*f*>", "<*f=SMALLFONT*>:40<*f*>", "9:31"};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(Format(cfmt_mintime, t.get(), r, "time"), "<*sc=TEXT*>" + minute[r] + "<*sc*>") << r;
    EXPECT_EQ(Format(cfmt_sectime, t.get(), r, "time"), "<*sc=TEXT*>" + second[r] + "<*sc*>") << r;
  }
  // The object's attrib has bit 15: DOWNTEXT.
  EXPECT_EQ(Format(cfmt_minvolume, t.get(), 0, "vol"), "<*sc=DOWNTEXT*>1000<*sc*>");
  // Volumes are running totals and the text is the rise over the row before: 1500 - 1000 = 500.
  // Row 0 has no row before it and shows its whole 1000.
  EXPECT_EQ(Format(cfmt_minvolume, t.get(), 1, "vol"), "<*sc=DOWNTEXT*>500<*sc*>");
  EXPECT_EQ(Format(cfmt_minvolume, t.get(), 2, "vol"), "<*sc=DOWNTEXT*><*sc*>")
      << "a fall writes nothing";
  EXPECT_EQ(Format(cfmt_mintick, t.get(), 1, "ticks"), "<*sc=TEXT*>2<*sc*>");
  int result = 0;
  Format(cfmt_mintick, t.get(), 2, "ticks", &result);
  EXPECT_LT(result, 0) << "a count that fell";
  // 1500 - 4 = 1496, shortened to 1K.
  EXPECT_EQ(Format(cfmt_mintick, t.get(), 3, "ticks"), "<*sc=TEXT*>1K<*sc*>");
  // The first row has nothing to compare with and gives a plain 0 without a colour tag.
  EXPECT_EQ(Format(cfmt_tickvolume, t.get(), 0, "total"), "0");
  EXPECT_EQ(Format(cfmt_tickvolume, t.get(), 1, "total"), "<*sc=UPTEXT*>2<*sc*>") << "150 / 100, half up";
  EXPECT_EQ(Format(cfmt_tickvolume, t.get(), 2, "total"), "<*sc=DOWNTEXT*>—<*sc*>")
      << "10 / 100 rounds to 0";
  // The total stays at 240, so the dash has no colour; in row 2, where it fell by 10, the dash is
  // coloured.
  EXPECT_EQ(Format(cfmt_tickvolume, t.get(), 3, "total"), "—");
}

TEST(FuncParam, ADictionaryTakesOnlyAJsonObject) {
  CFuncParam_Directory d;
  // Values that aren't strings are kept as their JSON text, so Find returns strings for the number
  // and the boolean too.
  EXPECT_TRUE(d.Parse(R"({"a":"x","n":5,"f":true})"));
  ASSERT_TRUE(d.Has("a"));
  EXPECT_EQ(*d.Find("a"), "x");
  EXPECT_EQ(*d.Find("n"), "5");
  EXPECT_EQ(*d.Find("f"), "true");
  // The first bad text shows that a failed parse drops the old entries, as d still holds "a" then.
  // The last one is cut off after its key and must not leave a partial entry.
  for (const char* bad : {"not json", "[1,2]", "", "{\"a\":"}) {
    EXPECT_FALSE(d.Parse(bad)) << bad;
    EXPECT_FALSE(d.Has("a")) << "emptied";
  }
  EXPECT_FALSE(d.Parse(nullptr));
  CFuncParam_String s;
  // A string parameter is taken as it stands, with no JSON around it.
  EXPECT_TRUE(s.Parse("%H"));
  EXPECT_EQ(s.Text(), "%H");
}

}  // namespace
