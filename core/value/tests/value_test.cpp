/*
 * Checks how a Value changes between its kinds, how assignment treats references and matrices, and
 * how addition picks its result type. Conversions such as Int and Str can change the Value they
 * are called on, so the order of the checks inside a test matters. A conversion that cannot be
 * done throws, and Thrown turns that into a message to compare. The comparison is byte for byte,
 * so the literals here need the same encoding as the thrown texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/value/matrix.h"
#include "core/value/tests/thrown.h"
#include "core/value/value.h"

namespace {

using qor_value::Value;

using qor_value_test::Thrown;

TEST(Value, TextsReadWithATypeBecomeNumbersOnlyWhenTheyParse) {
  Value twelve("12", qor_value::kInt);
  EXPECT_TRUE(twelve.IsInt());
  EXPECT_EQ(twelve.Int(), 12);
  // The constructor does not throw when the text is no number: the Value stays a string. The error
  // comes only when Int is asked for.
  Value x("x", qor_value::kInt);
  EXPECT_TRUE(x.IsStr());
  EXPECT_EQ(Thrown([&] { x.Int(); }), "无法转换为int类型");
  EXPECT_TRUE(x.IsStr()) << "a failed parse leaves the Value";
  Value half(std::string("0.5"), qor_value::kFloat);
  EXPECT_TRUE(half.IsFloat());
  EXPECT_FLOAT_EQ(half.Float(), 0.5f);
  Value big("9000000000", qor_value::kInt);
  EXPECT_EQ(big.Int(), 9000000000LL) << "an int holds 64 bits";
}

TEST(Value, NumbersAndTheirTexts) {
  // Int changes the kind but keeps the stored text, so Str gives "007" and not "7". Code that
  // relies on the original spelling, such as codes with leading zeros, depends on this.
  Value s("007");
  EXPECT_EQ(s.Int(), 7);
  EXPECT_TRUE(s.IsInt());
  EXPECT_STREQ(s.Str(), "007") << "the text it was read from stays";
  // Reading stops at the first character that is no digit, so "12abc" gives 12, whereas "x" in the
  // test above has no leading digits and fails.
  Value t("12abc");
  EXPECT_EQ(t.Int(), 12);
  EXPECT_STREQ(t.Str(), "12abc");

  Value f(-2.7f);
  EXPECT_EQ(f.Int(), -2);
  Value three(3);
  EXPECT_FLOAT_EQ(three.Float(), 3.0f);
  EXPECT_TRUE(three.IsInt()) << "Float does not change an int";

  // Each text is made from the number itself, with no trailing zeros: 2.0f gives "2".
  struct Case {
    Value value;
    const char* text;
  };
  // clang-format off
  Case cases[] = {
      {Value(-5), "-5"},
      {Value(0.5f), "0.5"},
      {Value(2.0f), "2"},
      {Value(int64_t{-9000000000}), "-9000000000"},
      {Value(3.75f), "3.75"},
  };
  // clang-format on
  for (Case& c : cases) EXPECT_STREQ(c.value.Str(), c.text);
}

TEST(Value, PackedKindsTurnIntoTextAndBack) {
  Value p(PFloat("12.50"));
  EXPECT_TRUE(p.IsPFloat());
  // Unlike an int read from a text, a packed kind does not survive Str: the Value becomes a
  // string. Pfloat then parses that string and turns it back, with "12.50" giving the same word as
  // before.
  EXPECT_STREQ(p.Str(), "12.50");
  EXPECT_FALSE(p.IsPFloat());
  EXPECT_TRUE(p.IsStr());
  EXPECT_EQ(p.Pfloat(), PFloat("12.50").ToInt64());
  EXPECT_TRUE(p.IsPFloat());

  Value v(VFloat("300"));
  EXPECT_STREQ(v.Str(), "300");
  EXPECT_EQ(v.Vfloat(), VFloat("300").ToInt64());

  // The parts 250 and 7 are printed as three digits each, joined to "250007", so the short 7 must
  // be padded for the text to read back to the same time.
  qor_time_t when(2024, 3, 5, 9, 30, 15, 250, 7, 0);
  Value t(when);
  EXPECT_STREQ(t.Str(), "2024-03-05 09:30:15 250007");
  EXPECT_TRUE(t.IsStr());
  EXPECT_EQ(t.QorTimeT(), when.To64()) << "read back from its text";
  Value bad("not a time");
  EXPECT_EQ(Thrown([&] { bad.QorTimeT(); }), "无法转换为qor_time_t类型");
}

TEST(Value, BoolHexAndObjects) {
  // A float close to zero counts as false, here 0.00005, and a null Value is false instead of an
  // error.
  struct Case {
    Value value;
    bool expected;
  };
  // clang-format off
  Case cases[] = {
      {Value(), false}, {Value(0), false}, {Value(7), true}, {Value(0.00005f), false},
      {Value(0.5f), true}, {Value("0"), false}, {Value("1"), true}, {Value(""), true},
  };
  // clang-format on
  for (Case& c : cases) EXPECT_EQ(c.value.Bool(), c.expected) << c.value.Str();
  Value m;
  m.ToMatrix(1, 1);
  EXPECT_EQ(Thrown([&] { m.Bool(); }), "无法转换为bool类型");

  Value h("1f");
  // 1 * 16 + 15 = 31.
  EXPECT_EQ(h.Hex(), 31u);
  EXPECT_TRUE(h.IsStr()) << "Hex does not change the Value";
  Value no_hex("xyz");
  EXPECT_EQ(Thrown([&] { no_hex.Hex(); }), "无法转换为Hex类型");
  EXPECT_EQ(Thrown([] { Value(1.5f).Hex(); }), "无法转换为Hex类型");

  // A null Value gives a null object, while a Value of another kind, such as the int below,
  // throws.
  EXPECT_EQ(Value().QorObj(), nullptr);
  EXPECT_EQ(Thrown([] { Value(1).QorObj(); }), "无法转换为QorObject类型");
}

TEST(Value, EachFailedConversionNamesItsTarget) {
  // The first three cases share this matrix. A failed conversion must leave it a matrix, or the
  // later ones would start from something else.
  Value m;
  m.ToMatrix(2, 2);
  struct Case {
    std::function<void()> convert;
    const char* message;
  };
  // clang-format off
  Case cases[] = {
      {[&] { m.Str(); }, "无法转换为string类型"},
      {[&] { m.Int(); }, "无法转换为int类型"},
      {[&] { m.Float(); }, "无法转换为float类型"},
      {[] { Value(1).Pfloat(); }, "无法转换为PFloat类型"},
      {[] { Value(1).Vfloat(); }, "无法转换为VFloat类型"},
      {[] { Value(1.0f).QorTimeT(); }, "无法转换为qor_time_t类型"},
      {[] { Value("a").Matrix(); }, "无法转换矩阵类型"},
      {[] { Value(2).Indicator(); }, "无法转换为公式类型"},
      {[] { Value().Int(); }, "无法转换为int类型"},
  };
  // clang-format on
  for (Case& c : cases) EXPECT_EQ(Thrown(c.convert), c.message);
}

TEST(Value, AssignmentFollowsReferencesAndKeepsTexts) {
  Value a(5);
  a = a;
  EXPECT_EQ(a.Int(), 5);
  Value to_a(&a);
  // The chain runs from to_to_a over to_a back to a, so the assignment below would copy a onto
  // itself and returns early instead.
  Value to_to_a(&to_a);
  a = to_to_a;
  EXPECT_EQ(a.Int(), 5) << "a reference back to itself changes nothing";

  Value target("before");
  Value ref(&target);
  ref = Value(42);
  EXPECT_TRUE(ref.IsRef());
  EXPECT_EQ(target.Int(), 42) << "a Value assigned to a reference goes to its target";
  // This picks the overload for int, which does not follow the reference, unlike the Value
  // assigned just above. The target therefore keeps 42.
  ref = 7;
  EXPECT_FALSE(ref.IsRef()) << "a plain int replaces the reference itself";
  EXPECT_EQ(ref.Int(), 7);
  EXPECT_EQ(target.Int(), 42);

  // Assigning a null Value changes the kind but not the stored text, which Str still returns.
  Value kept("old text");
  kept = Value();
  EXPECT_TRUE(kept.IsNull());
  EXPECT_STREQ(kept.Str(), "old text");

  Value copy_of_ref(to_a);
  EXPECT_TRUE(copy_of_ref.IsRef()) << "a copied reference stays one";
  EXPECT_EQ(copy_of_ref.Int(), 5);
}

TEST(Value, CopiesOfAMatrixShareCellsUntilEitherSideWrites) {
  Value first;
  qor_value::Matrix* m = first.ToMatrix(2, 2);
  m->SetAt(0, 0, Value(1));
  m->SetAt(1, 1, Value("x"));
  Value second(first);
  second.Matrix().SetAt(0, 0, Value(2));
  EXPECT_EQ(first.Matrix().GetAt(0, 0).Int(), 1);
  EXPECT_EQ(second.Matrix().GetAt(0, 0).Int(), 2);
  first.Matrix().SetAt(1, 1, Value("y"));
  EXPECT_STREQ(second.Matrix().GetAt(1, 1).Str(), "x");
  EXPECT_STREQ(first.Matrix().GetAt(1, 1).Str(), "y");

  Value third;
  // The matrices now form a chain: third reads through second, and second through first. Dropping
  // first and then second must leave third with the 2 that second wrote and the "x" that first
  // held before it wrote "y".
  third = second;
  first = Value();  // the root goes first
  second = Value();
  EXPECT_EQ(third.Matrix().GetAt(0, 0).Int(), 2);
  EXPECT_STREQ(third.Matrix().GetAt(1, 1).Str(), "x");

  Value deep;
  ASSERT_TRUE(third.Clone(deep));
  third.Matrix().SetAt(0, 0, Value(9));
  EXPECT_EQ(deep.Matrix().GetAt(0, 0).Int(), 2);
  EXPECT_EQ(deep.Matrix().GetKind(), qor_value::Matrix::MT_Dense);
}

TEST(Value, Addition) {
  using qor_value::Operator;
  // The result is stored in left, and type is its expected kind after the addition.
  struct Case {
    Value left;
    Value right;
    qor_value::ValueType type;
    const char* text;
  };
  // clang-format off
  Case cases[] = {
      {Value(2), Value(3), qor_value::kInt, "5"},
      {Value(1.5f), Value(2.25f), qor_value::kFloat, "3.75"},
      {Value(2), Value(0.5f), qor_value::kFloat, "2.5"},    // an int and a float give the float sum
      {Value(0.25f), Value(2), qor_value::kFloat, "2.25"},
      {Value("ab"), Value(12), qor_value::kString, "ab12"},
      {Value(), Value("x"), qor_value::kString, "x"},
      {Value(PFloat("1.25")), Value(PFloat("2.5")), qor_value::kPFloat, "3.75"},
      {Value(PFloat("1.25")), Value("0.75"), qor_value::kPFloat, "2.00"},
      {Value(int64_t{0x7FFFFFFF}), Value(1), qor_value::kInt, "2147483648"},
  };
  // clang-format on
  for (Case& c : cases) {
    c.left.Calculate<Operator::Add>(c.right);
    // The kind is checked before Str, because Str would turn a PFloat result into a string.
    EXPECT_EQ(c.left.Type(), c.type) << c.text;
    EXPECT_STREQ(c.left.Str(), c.text);
  }
  Value p(PFloat("1"));
  EXPECT_EQ(Thrown([&] { p.Calculate<Operator::Add>(Value(1)); }), "不支持的左右操作数类型。");
  Value t(qor_time_t(uint64_t{100}));
  EXPECT_EQ(Thrown([&] { t.Calculate<Operator::Add>(Value(1.0f)); }), "不支持的左右操作数类型。");
  // The left side leads to target and so does the right, so 1 + 1 is stored in target itself.
  Value target(1);
  Value through(&target);
  through.Calculate<Operator::Add>(Value(&target));
  EXPECT_EQ(target.Int(), 2) << "both sides follow their references";
}

}  // namespace
