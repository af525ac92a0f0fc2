// Cell setters, getters and casts; none of them passes the cell's own bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/table/tests/table_fixture.h"

namespace {

using namespace qor_base_test;

// A table whose only row is an appended row of its own, so that the row's
// block is exactly the cell: any byte past it is outside the allocation.
Table OneCell(const char* schema) {
  Table t = Make(schema, 0);
  table_append(t.get());
  return t;
}

// A NaN compares unequal even to itself, so the tests compare its bit pattern instead. The memcpy
// reads the bits without breaking the aliasing rules, as a pointer cast would.
uint64_t Bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// One stored integer and what the getters make of it. For a one-byte cell, 300 keeps only its low
// byte, 300 - 256 = 44. In a signed cell 255 reads back as -1 through the int getter but as 255
// through the unsigned one.
struct IntCase {
  const char* schema;
  int set;            // through table_set_int
  int get_int;        // table_get_int afterwards
  unsigned get_uint;  // table_get_uint afterwards
};

class IntCells : public ::testing::TestWithParam<IntCase> {};

// table_get_short is held to the same number as table_get_int. That includes 65535 for an H cell,
// so its result has to be wider than a signed 16-bit value.
TEST_P(IntCells, StoreLowBytesAndExtendByType) {
  const IntCase& c = GetParam();
  Table t = OneCell(c.schema);
  table_set_int(t.get(), 0, 0, c.set);
  EXPECT_EQ(table_get_int(t.get(), 0, 0), c.get_int);
  EXPECT_EQ(table_get_short(t.get(), 0, 0), c.get_int);
  EXPECT_EQ(table_get_uint(t.get(), 0, 0), c.get_uint);
}

// The last rows cover cells that are not plain integers: 0x4142 put into fixed text reads back as
// its low byte 0x42, and a cell of zero width or without a type reads 0 whatever was stored.
INSTANTIATE_TEST_SUITE_P(
    Types, IntCells,
    ::testing::Values(IntCase{"a:c", 300, 44, 44}, IntCase{"a:c", 255, -1, 255},
                      IntCase{"a:C", 255, 255, 255}, IntCase{"a:C", -1, 255, 255},
                      IntCase{"a:h", 0xFFFF, -1, 65535}, IntCase{"a:H", 0xFFFF, 65535, 65535},
                      IntCase{"a:i", -2, -2, 0xFFFFFFFEu}, IntCase{"a:I", -2, -2, 0xFFFFFFFEu},
                      IntCase{"a:q", -2, -2, 0xFFFFFFFEu}, IntCase{"a:16c", 0x4142, 0x42, 0x42},
                      IntCase{"a:0c", 7, 0, 0}, IntCase{"a:", 7, 0, 0}));

// The value is cut to 16 bits first and then sign-extended to the cell: 70000 - 65536 = 4464, and
// 0x18000 keeps 0x8000, which is -32768 even in a four-byte cell. A one-byte cell is cut further,
// so 300 becomes 44.
TEST(Cells, ShortCellsTakeTheSpecifiedBits) {
  Table t = OneCell("i:i;h:h;c:c");
  table_set_short(t.get(), 0, 0, 70000);
  EXPECT_EQ(table_get_int(t.get(), 0, 0), 4464);
  table_set_short(t.get(), 0, 0, 0x18000);
  EXPECT_EQ(table_get_int(t.get(), 0, 0), -32768);
  table_set_short(t.get(), 0, 1, 70000);
  EXPECT_EQ(table_get_int(t.get(), 0, 1), 4464);
  table_set_short(t.get(), 0, 2, 300);
  EXPECT_EQ(table_get_int(t.get(), 0, 2), 44);
  Table h = Make("h:h", 1);
  *static_cast<uint16_t*>(table_get_buff(h.get(), 0, 0)) = 0xFFFF;
  // The bits 0xFFFF were written straight into the cell, so the sign is decided purely on reading:
  // the int getter extends it, the unsigned getter fills with zeros.
  EXPECT_EQ(table_get_int(h.get(), 0, 0), -1);
  EXPECT_EQ(table_get_uint(h.get(), 0, 0), 65535u);
}

// Each wider setter runs against a row that is exactly one narrow cell, so a write of the full
// value would leave the allocation, where a memory checker can see it. Only the bytes of the last
// store are compared; the earlier calls matter for where they write.
TEST(Cells, WideValuesIntoNarrowCellsAreCut) {
  for (const char* schema : {"a:C", "a:c", "a:h", "a:f", "a:i"}) {
    Table t = OneCell(schema);
    table_set_int64(t.get(), 0, 0, 0x1122334455667788LL);
    table_set_uint64(t.get(), 0, 0, 0x1122334455667788ULL);
    table_set_pfloat(t.get(), 0, 0, 0x1122334455667788LL);
    table_set_double(t.get(), 0, 0, 1.5);
    table_set_time(t.get(), 0, 0, 0x11223344u, 0x55667788);
    table_set_uint(t.get(), 0, 0, 0x88u);
    table_set_float(t.get(), 0, 0, 2.5f);
    // Repeated last because the stores before it left other bits in the cell. Even the f cell is
    // expected to take the integer's low bytes as they are, not a converted number.
    table_set_int64(t.get(), 0, 0, 0x1122334455667788LL);
    int size = table_col_size(t.get(), 0);
    // Keeps the low size bytes: a four-byte cell should hold 0x55667788, a one-byte cell 0x88.
    // Eight bytes need their own branch because shifting a 64-bit value by 64 is undefined.
    uint64_t want = 0x1122334455667788ULL & (size == 8 ? ~0ULL : (1ULL << (8 * size)) - 1);
    uint64_t got = 0;
    // The cell's bytes go to the front of got, which are its low-order bytes on a little-endian
    // machine; the comparison with want relies on that.
    std::memcpy(&got, table_get_buff(t.get(), 0, 0), static_cast<size_t>(size));
    EXPECT_EQ(got, want) << schema;
    // Reads stay inside too.
    table_get_int64(t.get(), 0, 0);
    table_get_double(t.get(), 0, 0);
    table_get_time(t.get(), 0, 0);
    table_get_time_t(t.get(), 0, 0);
    table_get_float(t.get(), 0, 0);
  }
  Table i = OneCell("a:i");
  table_set_int(i.get(), 0, 0, -5);
  EXPECT_EQ(table_get_int64(i.get(), 0, 0), -5);
  Table u = OneCell("a:I");
  table_set_int(u.get(), 0, 0, -5);
  EXPECT_EQ(table_get_uint64(u.get(), 0, 0), 0xFFFFFFFBull);
}

// One 64-bit word carries both parts. 1700000000 seconds and 250 milliseconds are stored as
// (1700000000 << 32) | 250, and table_get_time rebuilds 1700000000250 from them.
TEST(Cells, TimeCellHoldsMillisecondsLowAndSecondsHigh) {
  Table t = OneCell("t:T");
  table_set_time(t.get(), 0, 0, 1700000000u, 250);
  EXPECT_EQ(table_get_time(t.get(), 0, 0), 1700000000LL * 1000 + 250);
  EXPECT_EQ(table_get_time_t(t.get(), 0, 0), 1700000000LL);
  EXPECT_EQ(table_get_uint64(t.get(), 0, 0), (1700000000ULL << 32) | 250);
  // The edge values show that the two getters treat the seconds differently: table_get_time takes
  // them as unsigned, 4294967295, while table_get_time_t extends the sign. The milliseconds are
  // signed, so -1 is subtracted from the total and does not disturb the seconds word.
  table_set_time(t.get(), 0, 0, 0xFFFFFFFFu, -1);
  EXPECT_EQ(table_get_time_t(t.get(), 0, 0), -1);  // the seconds word sign-extended
  EXPECT_EQ(table_get_time(t.get(), 0, 0), 0xFFFFFFFFLL * 1000 - 1);
}

TEST(Cells, SixtyFourBitTwinsShareOneWord) {
  Table t = OneCell("q:q;Q:Q;p:p;v:v;d:d;f:f");
  table_set_int64(t.get(), 0, 0, -3);
  table_set_uint64(t.get(), 0, 1, ~0ULL);
  table_set_pfloat(t.get(), 0, 2, 123456789);
  table_set_vfloat(t.get(), 0, 3, 987654321);
  table_set_double(t.get(), 0, 4, 2.25);
  table_set_float(t.get(), 0, 5, 0.5f);
  EXPECT_EQ(table_get_int64(t.get(), 0, 0), -3);
  EXPECT_EQ(table_get_uint64(t.get(), 0, 1), ~0ULL);
  EXPECT_EQ(table_get_pfloat(t.get(), 0, 2), 123456789);
  EXPECT_EQ(table_get_vfloat(t.get(), 0, 3), 987654321);
  // The v cell read through the int64 getter gives the same integer that table_set_vfloat stored,
  // so no scaling happens on the way in or out.
  EXPECT_EQ(table_get_int64(t.get(), 0, 3), 987654321);
  EXPECT_EQ(table_get_double(t.get(), 0, 4), 2.25);
  EXPECT_EQ(table_get_float(t.get(), 0, 5), 0.5f);
}

// One cell content and the results expected from both casts. The two can disagree about missing
// values: where the double cast gives its default, the integer cast gives 0.
struct CastCase {
  const char* schema;
  const char* text;  // into the cell (fixed text or string), null for numbers
  double number;     // stored by type when text is null
  double as_double;  // NAN here means the default value
  int64_t as_int64;
};

class Casts : public ::testing::TestWithParam<CastCase> {};

// The store has to suit the column type before the casts can be judged, hence the chain of setters
// below. Strings go through table_set_str, while fixed text is copied by its strlen, so a text as
// long as the cell leaves no room for a terminator.
TEST_P(Casts, ConvertByType) {
  const CastCase& c = GetParam();
  Table t = OneCell(c.schema);
  int type = table_col_type(t.get(), 0);
  if (c.text && type == 7) {
    table_set_str(t.get(), 0, 0, c.text, 1);
  } else if (c.text) {
    table_set_buff(t.get(), 0, 0, c.text, static_cast<int>(std::strlen(c.text)), 0);
  } else if (type == 5) {
    table_set_float(t.get(), 0, 0, static_cast<float>(c.number));
  } else if (type == 6) {
    table_set_double(t.get(), 0, 0, c.number);
  } else if (type == 4 || type == 12 || type == 14 || type == 15 || type == 16) {
    table_set_int64(t.get(), 0, 0, static_cast<int64_t>(c.number));
  } else {
    table_set_int(t.get(), 0, 0, static_cast<int>(c.number));
  }
  double d = table_cast_double(t.get(), 0, 0);
  // The default value is one particular NaN, so its exact bits are checked; EXPECT_DOUBLE_EQ would
  // fail on any NaN.
  if (std::isnan(c.as_double)) {
    EXPECT_EQ(Bits(d), 0x7FFFFFFFFFFFFFFFull);
  } else {
    EXPECT_DOUBLE_EQ(d, c.as_double);
  }
  EXPECT_EQ(table_cast_int64(t.get(), 0, 0), c.as_int64);
}

// Text that reads as zero counts as no value for the double cast, so "0" gives the default,
// whereas a numeric 65535 or 77 passes through unchanged. The integer cast of text keeps 32 bits:
// 1234567890123456 is 287445 * 2^32 + 1015724736, and the remainder is what comes back. Fractions
// are cut toward zero, so -2.75 gives -2.
INSTANTIATE_TEST_SUITE_P(
    Types, Casts,
    ::testing::Values(CastCase{"n:16c", "0", 0, NAN, 0}, CastCase{"n:16c", "12.5", 0, 12.5, 12},
                      // A full cell has no NUL: only its own 16 bytes are read.
                      CastCase{"n:16c", "1234567890123456", 0, 1234567890123456.0, 1015724736},
                      CastCase{"n:4C", "-7", 0, -7, -7}, CastCase{"s:s", "3.25", 0, 3.25, 3},
                      CastCase{"s:s", "0", 0, NAN, 0}, CastCase{"h:h", nullptr, -3, -3, -3},
                      CastCase{"i:i", nullptr, -4, -4, -4}, CastCase{"H:H", nullptr, 65535, 65535, 65535},
                      CastCase{"I:I", nullptr, -1, 4294967295.0, 4294967295LL},
                      CastCase{"q:q", nullptr, -9, -9, -9}, CastCase{"T:T", nullptr, 77, 77, 77},
                      CastCase{"f:f", nullptr, -2.75, -2.75, -2}, CastCase{"d:d", nullptr, 9.99, 9.99, 9},
                      CastCase{"t:t", nullptr, 0, NAN, 0}, CastCase{"b:b", nullptr, 0, NAN, 0},
                      CastCase{"x:", nullptr, 0, NAN, 0}));

// The column type still decides the answer when the row does not exist: row 1 gives 0.0 for the
// integer column, but the default NaN for the string and fixed text columns. A string never set
// behaves like the missing one.
TEST(Casts, AbsentStringAndOutOfRange) {
  Table t = Make("s:s;i:i;c:8c", 1);
  EXPECT_EQ(Bits(table_cast_double(t.get(), 0, 0)), 0x7FFFFFFFFFFFFFFFull);
  EXPECT_EQ(table_cast_int64(t.get(), 0, 0), 0);
  EXPECT_EQ(table_cast_double(t.get(), 1, 1), 0.0);  // numeric type out of range
  EXPECT_EQ(Bits(table_cast_double(t.get(), 1, 0)), 0x7FFFFFFFFFFFFFFFull);
  EXPECT_EQ(Bits(table_cast_double(t.get(), 1, 2)), 0x7FFFFFFFFFFFFFFFull);
  EXPECT_EQ(table_cast_int64(t.get(), 1, 1), 0);
}

// A pointer cell owns its content, so replacing or clearing it must release the old value, and a
// value of the wrong kind must be refused, since its bits would later be used as an address.
TEST(Cells, PointerCellsOwnWhatTheyHold) {
  Table t = OneCell("s:s;t:t;b:b;i:i");
  table_set_str(t.get(), 0, 0, "first", 0);
  table_set_str(t.get(), 0, 0, "second", 1);
  EXPECT_STREQ(table_get_str(t.get(), 0, 0), "second");
  table_set_str(t.get(), 0, 0, nullptr, 1);
  EXPECT_EQ(table_get_str(t.get(), 0, 0), nullptr);
  // The raw setter takes the pointer itself, which is why it is given a fresh table_strdup and not
  // a literal.
  table_set_str_raw(t.get(), 0, 0, table_strdup("raw"));
  EXPECT_STREQ(table_get_str(t.get(), 0, 0), "raw");

  table_set_binary(t.get(), 0, 2, 3, "\x01\x02\x03", 1);
  EXPECT_EQ(table_get_binary_len(t.get(), 0, 2), 3);
  EXPECT_EQ(std::memcmp(table_get_binary(t.get(), 0, 2), "\x01\x02\x03", 3), 0);
  // An empty binary is still a value: the length is 0 but the pointer is not null, unlike the null
  // that a cell of another type returns.
  table_set_binary(t.get(), 0, 2, 0, nullptr, 1);
  EXPECT_EQ(table_get_binary_len(t.get(), 0, 2), 0);
  EXPECT_NE(table_get_binary(t.get(), 0, 2), nullptr);

  // Numbers and bytes never land in a pointer cell; a pointer never in a number cell.
  const char* held = table_get_str(t.get(), 0, 0);
  table_set_int(t.get(), 0, 0, 1);
  table_set_int64(t.get(), 0, 0, 1);
  table_set_double(t.get(), 0, 0, 1);
  table_set_buff(t.get(), 0, 0, "xxxxxxxx", -1, 0);
  // Compares addresses, not text: the cell must still hold the very same pointer after the four
  // refused stores.
  EXPECT_EQ(table_get_str(t.get(), 0, 0), held);
  // Column 3 is an integer, so every pointer setter has to leave it at 0 and the pointer getters
  // have to return null for it.
  table_set_str(t.get(), 0, 3, "no", 1);
  table_set_str_raw(t.get(), 0, 3, table_strdup("handed over"));
  table_set_table_raw(t.get(), 0, 3, table_create("x:i", 1, ""));
  table_set_binary(t.get(), 0, 3, 2, "no", 1);
  EXPECT_EQ(table_set_table(t.get(), 0, 3, t.get(), 1), nullptr);
  EXPECT_EQ(table_get_int(t.get(), 0, 3), 0);
  EXPECT_EQ(table_get_str(t.get(), 0, 3), nullptr);
  EXPECT_EQ(table_get_binary(t.get(), 0, 0), nullptr);
}

TEST(Cells, SetTableCopiesAndRawTakesTheReference) {
  Table outer = Make("t:t", 1);
  table_t* mine = table_create("x:i", 1, "mine");
  table_set_int(mine, 0, 0, 11);
  // The returned pointer is the cell's own copy, which can be used directly and belongs to the
  // cell.
  table_t* copy = table_set_table(outer.get(), 0, 0, mine, 1);
  EXPECT_NE(copy, mine);
  EXPECT_EQ(table_get_table(outer.get(), 0, 0), copy);
  table_destory(mine);  // the cell's copy lives on
  EXPECT_EQ(table_get_int(table_get_table(outer.get(), 0, 0), 0, 0), 11);

  table_t* handed = table_create("y:i", 1, "");
  // The test does not destroy handed itself, because the raw setter takes over its one reference.
  // The copy stored earlier is displaced by this call.
  table_set_table_raw(outer.get(), 0, 0, handed);
  EXPECT_EQ(table_get_table(outer.get(), 0, 0), handed);
  outer.reset();  // destroys the nested table with its only reference; the leak checker agrees
}

TEST(Cells, NoTableIsStoredInsideItself) {
  // outer holds middle, middle holds inner: storing outer into any of them, or
  // a table into itself, would close a ring that every walk runs round.
  Table outer = Make("a:t;b:t", 1, "outer");
  Table middle = Make("m:t", 1, "middle");
  Table inner = Make("i:t;v:i", 1, "inner");
  table_set_int(inner.get(), 0, 1, 7);
  // The raw store consumes a reference while the smart pointer keeps its own. Without this extra
  // one, both would release the same reference.
  table_assign(inner.get());
  table_set_table_raw(middle.get(), 0, 0, inner.get());
  table_assign(middle.get());
  table_set_table_raw(outer.get(), 0, 0, middle.get());
  // The serialized form reaches down through the nested tables, so comparing it later shows
  // whether a refused store changed any level.
  const Bytes before = ToBuff(outer.get());

  struct Store {
    table_t* into;
    table_t* sub;
  } refused[] = {{outer.get(), outer.get()},
                 {middle.get(), outer.get()},
                 {inner.get(), outer.get()},
                 {inner.get(), middle.get()},
                 {inner.get(), inner.get()}};
  for (const Store& s : refused) {
    // The caller's reference stays the caller's: the store changes nothing.
    table_assign(s.sub);
    // The reference added just above is still the test's after the refusal and is released below.
    // Had the store taken it, that release would be one too many.
    table_set_table_raw(s.into, 0, 0, s.sub);
    EXPECT_NE(table_get_table(s.into, 0, 0), s.sub) << table_name(s.into) << " <- " << table_name(s.sub);
    table_destory(s.sub);
  }
  EXPECT_EQ(ToBuff(outer.get()), before);
  Table copy(table_clone(outer.get()));
  EXPECT_EQ(ToBuff(copy.get()), before);

  // A table held twice, side by side, is no ring.
  table_assign(inner.get());
  // inner can now be reached by two paths, directly through column b and through middle in column
  // a. Neither leads back to outer, so the store is accepted and the table can still be
  // serialized.
  table_set_table_raw(outer.get(), 0, 1, inner.get());
  EXPECT_EQ(table_get_table(outer.get(), 0, 1), inner.get());
  Table back = FromBuff(ToBuff(outer.get()));
  ASSERT_TRUE(back);
  EXPECT_EQ(table_get_int(table_get_table(back.get(), 0, 1), 0, 1), 7);
}

TEST(Cells, SetBuffFitsOrWritesNothing) {
  Table t = OneCell("n:16c");
  // Offset 10 plus 8 bytes ends at 18, past the 16-byte cell, so nothing is written, not even the
  // six bytes that would fit.
  table_set_buff(t.get(), 0, 0, "abcdefgh", 8, 10);
  EXPECT_EQ(std::string(static_cast<char*>(table_get_buff(t.get(), 0, 0)), 16), std::string(16, '\0'));
  table_set_buff(t.get(), 0, 0, "ABCDEFGHIJKLMNOP", -1, 0);
  EXPECT_EQ(std::string(static_cast<char*>(table_get_buff(t.get(), 0, 0)), 16), "ABCDEFGHIJKLMNOP");
  // 14 + 2 = 16 ends exactly at the cell's edge and is accepted.
  table_set_buff(t.get(), 0, 0, "xy", 2, 14);
  EXPECT_EQ(std::string(static_cast<char*>(table_get_buff(t.get(), 0, 0)), 16), "ABCDEFGHIJKLMNxy");
  // A length of -1 filled the whole cell from offset 0, but from offset 1 it is refused, as is a
  // negative offset.
  table_set_buff(t.get(), 0, 0, "xy", -1, 1);
  table_set_buff(t.get(), 0, 0, "xy", 2, -1);
  EXPECT_EQ(std::string(static_cast<char*>(table_get_buff(t.get(), 0, 0)), 16), "ABCDEFGHIJKLMNxy");
}

// The row is captured as raw bytes before and after, so the string cell is compared by its
// pointer: a refused setter may not even replace it with an equal string.
TEST(Cells, OutOfRangeReadsZeroAndWritesNothing) {
  Table t = Make("c:c;h:h;i:i;q:q;f:f;d:d;s:s;t:t;C:C;b:b;T:T", 1);
  table_set_str(t.get(), 0, 6, "x", 1);
  Bytes before(static_cast<uint8_t*>(table_get_buff(t.get(), 0, 0)),
               static_cast<uint8_t*>(table_get_buff(t.get(), 0, 0)) + table_width(t.get()));
  // The columns run from 0 to 10, so the loop goes one past the end to pair a bad row with a bad
  // column as well. The other two pairs keep the valid row 0 and put only the column out of range.
  for (int col = 0; col <= 11; ++col) {
    for (auto [row, c] : {std::pair<int, int>{1, col}, {-1, col}, {0, 11}, {0, -1}}) {
      table_set_int(t.get(), row, c, 1);
      table_set_short(t.get(), row, c, 1);
      table_set_uint(t.get(), row, c, 1);
      table_set_float(t.get(), row, c, 1);
      table_set_double(t.get(), row, c, 1);
      table_set_int64(t.get(), row, c, 1);
      table_set_time(t.get(), row, c, 1, 1);
      table_set_str(t.get(), row, c, "x", 1);
      table_set_binary(t.get(), row, c, 1, "x", 1);
      table_set_buff(t.get(), row, c, "x", 1, 0);
      table_col_writenull(t.get(), row, c);
      EXPECT_EQ(table_set_table(t.get(), row, c, t.get(), 1), nullptr);
      EXPECT_EQ(table_get_int(t.get(), row, c), 0);
      EXPECT_EQ(table_get_uint(t.get(), row, c), 0u);
      EXPECT_EQ(table_get_int64(t.get(), row, c), 0);
      EXPECT_EQ(table_get_float(t.get(), row, c), 0.0f);
      EXPECT_EQ(table_get_double(t.get(), row, c), 0.0);
      EXPECT_EQ(table_get_str(t.get(), row, c), nullptr);
      EXPECT_EQ(table_get_table(t.get(), row, c), nullptr);
      EXPECT_EQ(table_get_binary(t.get(), row, c), nullptr);
      EXPECT_EQ(table_get_binary_len(t.get(), row, c), 0);
      EXPECT_EQ(table_get_buff(t.get(), row, c), nullptr);
      EXPECT_EQ(table_get_time(t.get(), row, c), 0);
      EXPECT_FALSE(table_col_isnull(t.get(), row, c));
    }
  }
  Bytes after(static_cast<uint8_t*>(table_get_buff(t.get(), 0, 0)),
              static_cast<uint8_t*>(table_get_buff(t.get(), 0, 0)) + table_width(t.get()));
  EXPECT_EQ(before, after);
  // The out-of-range null writes must not have marked a real cell either.
  EXPECT_FALSE(table_col_isnull(t.get(), 0, 0));
}

}  // namespace
