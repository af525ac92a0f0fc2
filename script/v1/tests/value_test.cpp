// Values of the first script language: the text and number rules of their
// conversions and arithmetic, the one-by-one rule, matrices sharing lines,
// sub-matrices, and the text converters.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "script/v1/value/text_convert.h"
#include "value_text.h"

namespace qor_script_v1_test {
namespace {

// The matrix a Value holds (the non-const Matrix() makes a new one).
const qor_script_v1::MatrixRO& M(const Value& v) { return v.Matrix(); }

using qor_script_v1::Operator;

// Calculate takes its operator as a template argument, so the table's character has to be mapped
// here. A character other than +, - or * divides.
void Apply(Value& left, char op, const Value& right) {
  switch (op) {
    case '+': return left.Calculate<Operator::Add>(right);
    case '-': return left.Calculate<Operator::Sub>(right);
    case '*': return left.Calculate<Operator::Mul>(right);
    default: return left.Calculate<Operator::Div>(right);
  }
}

// The operands are written in Make's notation, so an expected result also pins the kind: i:3 and
// f:3 are different outcomes.
struct Arith {
  const char* left;
  char op;
  const char* right;
  const char* expected;  // Describe of the left Value after, or "!<message>"
};

TEST(Value, ArithmeticFollowsTheTextAndNumberRules) {
  // A null shows how the operator picks the rule: n + 3 joins an empty text and "3" to s:3, while
  // n - 3 counts the null as 0.0 and gives f:-3. An empty text is different again: it reads as the
  // int 0, so adding 1 gives i:1.
  const Arith kCases[] = {
      {"s:12", '+', "i:3", "i:15"},
      {"s:2.5", '+', "i:1", "f:3.5"},
      {"s:ab", '+', "i:1", "s:ab1"},
      {"i:1", '+', "s:ab", "s:1ab"},
      {"n", '+', "i:3", "s:3"},
      {"n", '-', "i:3", "f:-3"},
      {"s:", '+', "i:1", "i:1"},
      {"s:12", '+', "s:ab", "s:12ab"},  // the text 12, converted to 12, reads 12 again
      {"s:1.50", '+', "s:x", "s:1.50x"},
      {"f:1.5", '+', "s:x", "s:1.5x"},
      {"f:2.5", '*', "i:2", "f:5"},
      {"i:7", '/', "i:2", "i:3"},
      {"i:-7", '/', "i:2", "i:-3"},
      {"i:7", '/', "s:2", "i:3"},
      {"s:6", '/', "s:4", "i:1"},
      {"s:6", '/', "s:4.0", "f:1.5"},
      {"s:ab", '-', "i:1", "s:ab"},  // a text that is no number stays
      {"s:ab", '-', "s:x", "!无法转换为float类型"},
      {"ind", '+', "i:1", "!无法转换为string类型"},
      {"ind", '-', "i:1", "f:-1"},  // becomes 0.0 first
      {"m1:i:5", '+', "i:1", "i:6"},
      {"i:5", '+', "m1:s:2", "i:7"},
      {"m1:m1:s:x", '+', "s:y", "s:xy"},
      {"m2", '+', "i:1", "!无法转换为string类型"},
      {"m2", '*', "i:2", "f:0"},
      {"f:1", '/', "i:0", "f:inf"},
  };
  for (const Arith& c : kCases) {
    // Apply writes its result into left, so each row needs Values of its own.
    Value left = Make(c.left);
    const Value right = Make(c.right);
    // Outcome returns the message without describing left, so a row that expects an error says
    // nothing of what left holds afterwards.
    EXPECT_EQ(Outcome(left, [&] { Apply(left, c.op, right); }), c.expected)
        << c.left << " " << c.op << " " << c.right;
  }
}

// Ints wrap as 32-bit two's complement (clean under UBSan); the divisions
// that have no int result end the run with an orderly error.
TEST(Value, IntArithmeticWrapsAndRefusesDivisionsWithoutResult) {
  struct Case {
    int left;
    char op;
    int right;
    const char* expected;
  };
  // 65536 * 65536 is 2 to the 32nd, whose low 32 bits are 0. INT_MIN / -1 would be 2147483648, one
  // more than INT_MAX, so it is an error, whereas the product INT_MIN * -1 wraps back to INT_MIN.
  const Case kCases[] = {
      {INT_MAX, '+', 1, "i:-2147483648"},  {INT_MIN, '-', 1, "i:2147483647"},
      {65536, '*', 65536, "i:0"},          {INT_MIN, '*', -1, "i:-2147483648"},
      {INT_MIN, '/', 1, "i:-2147483648"},  {5, '/', 0, "!除数为零"},
      {INT_MIN, '/', -1, "!整数除法溢出"}, {-5, '/', -1, "i:5"},
  };
  for (const Case& c : kCases) {
    Value left(c.left);
    EXPECT_EQ(Outcome(left, [&] { Apply(left, c.op, Value(c.right)); }), c.expected)
        << c.left << " " << c.op << " " << c.right;
  }
  // Both texts read as ints, so the int rule applies and the zero divisor is an error. With a
  // float on the left, as in f:1 / i:0 above, the result is an infinity.
  Value text(u"5");
  EXPECT_EQ(Outcome(text, [&] { Apply(text, '/', Value(u"0")); }), "!除数为零") << "texts that convert";
}

// The right operand is the object being written, so its payload must be read before the result
// replaces it: 21 + 21 has to give 42.
TEST(Value, AValueBesideAnAliasOfItself) {
  Value text(u"ab");
  text.Calculate<Operator::Add>(text);
  EXPECT_EQ(Describe(text), "s:abab");
  Value number(21);
  number.Calculate<Operator::Add>(number);
  EXPECT_EQ(Describe(number), "i:42");
  // Here the text being read is also the one that has to grow, from 100 units to 200.
  Value long_text(std::u16string(100, u'x'));
  long_text.Calculate<Operator::Add>(long_text);
  EXPECT_EQ(Narrow(long_text.Str()), std::string(200, 'x'));
}

TEST(Value, TextsConvertInPlaceAndKeepTheirText) {
  // A text built with a number type converts only if the whole text is a number of that type. 12x
  // is not, so it remains a String and raises no error.
  EXPECT_EQ(Describe(Value(u"12", ValueType::Int)), "i:12");
  EXPECT_EQ(Describe(Value(u"12x", ValueType::Int)), "s:12x");
  EXPECT_EQ(Describe(Value(u"2.5", ValueType::Float)), "f:2.5");
  EXPECT_EQ(Describe(Value(u" 7", ValueType::Int)), "i: 7") << "the text as written stays";

  Value v(u"007");
  // Int() is more than a read: it turns the Value itself into an Int. The text 007 is kept beside
  // the number, so Str() does not yet answer 7.
  EXPECT_EQ(v.Int(), 7);
  EXPECT_EQ(v.Type(), ValueType::Int);
  EXPECT_EQ(Narrow(v.Str()), "007");
  v.Calculate<Operator::Add>(Value(0));
  EXPECT_EQ(Narrow(v.Str()), "7") << "arithmetic replaces the payload and its text";

  Value f(u"1e3");
  // A failed IsInt has to leave the text as it was, or IsFloat could no longer read 1e3 from it.
  EXPECT_FALSE(f.IsInt());
  EXPECT_TRUE(f.IsFloat());
  EXPECT_EQ(Describe(f), "f:1e3");
}

// accessor: I Int, F Float, B Bool, H Hex, S Str.
struct Access {
  const char* value;
  char accessor;
  const char* expected;
};

// Gives each accessor's result as text so that one table can cover them all. An EnvRuntimeError
// becomes "!" and its message, as in Outcome; an exception of another type goes through and fails
// the test.
std::string Read(const Value& v, char accessor) {
  char buffer[64];
  try {
    switch (accessor) {
      case 'I': return std::to_string(v.Int());
      case 'F': std::snprintf(buffer, sizeof buffer, "%g", v.Float()); return buffer;
      case 'B': return v.Bool() ? "1" : "0";
      case 'H': return std::to_string(v.Hex());
      default: return Narrow(v.Str());
    }
  } catch (const qor_script_v1::EnvRuntimeError& e) {
    return "!" + Narrow(e.Message());
  }
}

TEST(Value, AccessorsOfEveryKind) {
  // Out-of-range numbers end differently by kind: the text 99999999999 is clamped to 2147483647,
  // while the float 3e9 gives -2147483648, as a NaN does. For Bool, a float close to zero counts
  // as false: 0.0000005 does, 0.00001 does not.
  const Access kCases[] = {
      {"s:0", 'B', "1"},  // only the text 0 is true
      {"s:", 'B', "0"},
      {"s:1", 'B', "0"},
      {"s:abc", 'B', "0"},
      {"f:0.0000005", 'B', "0"},
      {"f:0.00001", 'B', "1"},
      {"i:-3", 'B', "1"},
      {"n", 'B', "0"},
      {"ind", 'B', "!无法转换为bool类型"},
      {"m1:s:0", 'B', "1"},
      {"s:0x1F", 'H', "31"},
      {"s:x1F", 'H', "31"},
      {"s:1F", 'H', "31"},
      {"s:0X1F", 'H', "!无法转换为Hex类型"},
      {"s:1G", 'H', "!无法转换为Hex类型"},
      {"s:fffffffff", 'H', "4294967295"},  // clamped to 32 bits
      {"i:-1", 'H', "4294967295"},
      {"f:1.5", 'H', "!无法转换为Hex类型"},
      {"f:-2.7", 'I', "-2"},
      {"s:2.5", 'I', "!无法转换为int类型"},
      {"s:+12", 'I', "12"},
      {"s:12 ", 'I', "!无法转换为int类型"},
      {"s:99999999999", 'I', "2147483647"},
      {"s:-99999999999", 'I', "-2147483648"},
      {"f:nan", 'I', "-2147483648"},
      {"f:3e9", 'I', "-2147483648"},
      {"f:-2147483648", 'I', "-2147483648"},
      {"n", 'I', "!无法转换为int类型"},
      {"m1:i:5", 'I', "5"},
      {"m1:m1:i:4", 'I', "4"},
      {"m2", 'I', "!无法转换为int类型"},
      {"i:3", 'F', "3"},
      {"s:1e3", 'F', "1000"},
      {"s:.5", 'F', "0.5"},
      {"s:1e", 'F', "!无法转换为float类型"},
      {"s:nan", 'F', "!无法转换为float类型"},
      {"s:abc", 'F', "!无法转换为float类型"},
      {"n", 'F', "!无法转换为float类型"},
      {"i:-12", 'S', "-12"},
      {"f:0.1", 'S', "0.1"},
      {"f:1e20", 'S', "1e+20"},
      {"f:1234567", 'S', "1.23457e+06"},
      {"n", 'S', ""},
      {"ind", 'S', "!无法转换为string类型"},
      {"m2", 'S', "!无法转换为string类型"},
  };
  for (const Access& c : kCases) {
    // Being const does not keep v unchanged, since Int() and its like may convert a text in place.
    // A fresh Value per row keeps one accessor from affecting the next.
    const Value v = Make(c.value);
    EXPECT_EQ(Read(v, c.accessor), c.expected) << c.value << " " << c.accessor;
  }
}

// The text 10 is 16 in base 16 but 10 in base 10. Were Hex to store its result as Int does, a
// later Int() would answer the wrong number, so the type must still be String.
TEST(Value, HexLeavesTheValueAsItWas) {
  const Value v(u"10");
  EXPECT_EQ(v.Hex(), 16u);
  EXPECT_EQ(v.Type(), ValueType::String);
}

TEST(Matrix, OneCellStandsForItsCellOnlyWithItsColumnDeclared) {
  Value declared = MatrixOf({{Value(u"5")}}, 1);
  EXPECT_TRUE(declared.IsInt());
  EXPECT_EQ(declared.Int(), 5);
  // Reading the cell as an int does not replace the matrix by the cell.
  EXPECT_TRUE(declared.IsMatrix());

  Value undeclared = MatrixOf({{Value(u"5")}}, 0);
  // The line does hold one cell, but the rule goes by the declared count, which is 0 here.
  EXPECT_EQ(M(undeclared).ColumnNum(), 0u);
  EXPECT_FALSE(undeclared.IsInt());
  EXPECT_EQ(Read(undeclared, 'I'), "!无法转换为int类型");
}

TEST(Matrix, CopiesShareTheirLines) {
  auto v = std::make_unique<Value>();
  qor_script_v1::MatrixRW* m = v->Matrix();
  // Both copies are made while the matrix is still empty, so the line added later can reach them
  // only through the shared Data.
  Value w(*v);
  Value assigned;
  assigned = *v;
  m->ReserveColumns(1);
  m->AddLine();
  m->AddData(Value(u"cell"));
  EXPECT_EQ(M(w).LineNum(), 1u);
  EXPECT_EQ(Narrow(M(w).Get(0, 0).Str()), "cell");
  EXPECT_EQ(Narrow(assigned.Str()), "cell") << "one cell: the one-by-one rule";
  // Destroys the Value that owns m, so m must not be used from here on. The Data lives on because
  // w and assigned still hold it.
  v.reset();
  EXPECT_EQ(Narrow(M(w).Get(0, 0).Str()), "cell");
  EXPECT_EQ(Narrow(M(assigned).Get(0, 0).Str()), "cell");
  EXPECT_EQ(Describe(M(w).Get(5, 5)), "n") << "a cell no line holds";
}

TEST(Matrix, AValueTakesACellOfItsOwnMatrix) {
  Value v = MatrixOf({{Value(3)}, {Value(4)}}, 1);
  // The cell lies in lines that only v keeps alive, and the assignment gives them up. The cell
  // must therefore be taken over before the old matrix is released.
  v = M(v).Get(1, 0);
  EXPECT_EQ(Describe(v), "i:4");
}

TEST(Matrix, SubMatrixViewsOneColumn) {
  const Value m = MatrixOf({{Value(1), Value(2), Value(3)}, {Value(4), Value(5), Value(6)}}, 3);
  Value sub;
  // Columns count from 0, so 2 picks the cells 3 and 6.
  sub.CreateSubMatrix(m, 2);
  ASSERT_TRUE(sub.IsMatrix());
  EXPECT_EQ(M(sub).ColumnNum(), 1u);
  EXPECT_EQ(M(sub).LineNum(), 2u);
  EXPECT_EQ(M(sub).Get(0, 0).Int(), 3);
  EXPECT_EQ(M(sub).Get(1, 0).Int(), 6);

  // A view of the view keeps its column.
  Value subsub;
  // The 0 counts from the column that sub shows, so subsub still reads column 2 of the Data.
  subsub.CreateSubMatrix(sub, 0);
  EXPECT_EQ(M(subsub).Get(1, 0).Int(), 6);
  // The copy must still be a SubMatrix: a plain MatrixRW over the same Data would answer 1 for
  // this cell, not 3.
  Value copy(subsub);
  EXPECT_EQ(M(copy).Get(0, 0).Int(), 3);

  Value self = m;
  // Source and target are one object, so the view has to be made before the target drops its old
  // matrix.
  self.CreateSubMatrix(self, 1);
  EXPECT_EQ(M(self).Get(1, 0).Int(), 5) << "a Value made a view of itself";

  Value wide(7);
  // Three columns allow 0 to 2. The target has lost its 7 by the time the error is thrown, so
  // callers can't count on the old value after a failure.
  EXPECT_EQ(Outcome(wide, [&] { wide.CreateSubMatrix(m, 3); }), "!截取列数范围超出矩阵原有大小");
  EXPECT_EQ(Describe(wide), "n");
  Value not_matrix(7);
  EXPECT_EQ(Outcome(not_matrix, [&] { not_matrix.CreateSubMatrix(Value(1), 0); }),
            "!无法转换为Matrix类型");
}

TEST(Matrix, MatrixAccessorMakesANewEmptyMatrix) {
  Value v(u"text");
  // The non-const Matrix() discards the text. The pointer belongs to v and is good only while v
  // keeps this matrix.
  qor_script_v1::MatrixRW* m = v.Matrix();
  EXPECT_EQ(m->LineNum(), 0u);
  EXPECT_EQ(m->ColumnNum(), 0u);
  EXPECT_EQ(&M(v), static_cast<const qor_script_v1::MatrixRO*>(m));
  EXPECT_EQ(Read(Value(1), 'S'), "1");
  const Value number(1);
  // Through a const Value no matrix can be made, so a number throws.
  EXPECT_THROW(number.Matrix(), qor_script_v1::EnvRuntimeError);
}

TEST(Value, FrozenValuesAreNotWrittenByConstOperations) {
  struct Case {
    const char* value;
    const char* frozen;
    int text_kind;
  };
  const Case kCases[] = {
      {"s:12", "i:12", 1}, {"s:2.5", "f:2.5", 2}, {"s:ab", "s:ab", 0},
      {"i:3", "i:3", 1},   {"f:0.5", "f:0.5", 2},
  };
  for (const Case& c : kCases) {
    Value v = Make(c.value);
    // Freeze does the conversion ahead of time: s:12 is already an Int afterwards, which leaves
    // the later const calls nothing to write.
    v.Freeze();
    EXPECT_EQ(static_cast<int>(v.GetTextKind()), c.text_kind) << c.value;
    // Taken after Freeze, since Freeze itself may change the type.
    const ValueType type = v.Type();
    v.IsInt();
    v.IsFloat();
    v.Str();
    EXPECT_EQ(v.Type(), type) << c.value;
    EXPECT_EQ(Describe(v), c.frozen);
  }
}

TEST(TextConvert, BetweenUtf16AndTheAnsiCodePage) {
  // A null pointer stays null with length 0; it does not become an empty text.
  qor_script_v1::UtfToAnsi none(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(static_cast<const char*>(none), nullptr);
  EXPECT_EQ(none.Len(), 0u);
  qor_script_v1::UtfToAnsi ab(u"ab");
  EXPECT_EQ(ab.Len(), 2u);
  EXPECT_STREQ(ab, "ab");
  // The emoji is two UTF-16 units but gives a single ?, so a surrogate pair is replaced as one
  // character.
  qor_script_v1::UtfToAnsi line(u"行\U0001F600");
  EXPECT_EQ(std::string(line), "\xD0\xD0?") << "GBK, and ? for what it cannot hold";
  ab.Reset(std::u16string(u"xyz"));
  EXPECT_EQ(ab.Len(), 3u);

  // The hex escape ends at x because x is no hex digit. A letter from a to f in its place would be
  // read as part of the escape.
  qor_script_v1::AnsiToUtf utf("\xD0\xD0x");
  EXPECT_EQ(std::u16string(utf), u"行x");
  EXPECT_EQ(utf.Len(), 2u);

  // The source vector is gone after this statement, so list must hold texts of its own. The empty
  // string keeps its place, which leaves the positions matching.
  const qor_script_v1::AnsiArrayToUtf list(std::vector<std::string>{"a", "\xD0\xD0", ""});
  const std::vector<std::u16string>& texts = list;
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"a", u"行", u""}));
}

}  // namespace
}  // namespace qor_script_v1_test
