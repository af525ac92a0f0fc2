// Dense matrices and sub-matrices: counts, ranges, copy on write and the
// hand-over when a parent is destroyed first.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/value/matrix.h"
#include "core/value/tests/thrown.h"

namespace qor_value {

// Reaches the selection of a sub-matrix.
struct MatrixTestPeer {
  static const Matrix::RefData* Ref(const Matrix& m) {
    return m.kind_ == Matrix::MT_Ref ? m.data_.ref : nullptr;
  }
  static table_t* SelfTable(const Matrix& m) { return m.SerializerSelfDataToTable(); }
};

}  // namespace qor_value

namespace {

using qor_value::Matrix;
using qor_value::MatrixTestPeer;
using qor_value::Value;
using Range = Matrix::Range;

constexpr uint32_t kEnd = Matrix::kOpenEnd;

using qor_value_test::Thrown;

// A rows x columns dense matrix whose cell (r, c) is the int 10 * r + c.
std::unique_ptr<Matrix> Numbered(uint32_t rows, uint32_t columns) {
  auto m = std::make_unique<Matrix>(rows, columns);
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t c = 0; c < columns; ++c) m->SetAt(r, c, Value(static_cast<int>(10 * r + c)));
  return m;
}

// Column c of every row, as ints.
std::vector<int64_t> Column(const Matrix& m, uint32_t c) {
  std::vector<int64_t> out;
  for (uint32_t r = 0; r < m.RowNum(); ++r) out.push_back(m.GetAt(r, c).Int());
  return out;
}

TEST(Matrix, DenseCountsAndBounds) {
  Matrix m(2, 3);
  EXPECT_EQ(m.Size(), 6u);
  EXPECT_TRUE(m.GetAt(1, 2).IsNull());
  EXPECT_EQ(Thrown([&] { m.GetAt(2, 0); }), "矩阵越界");
  EXPECT_EQ(Thrown([&] { m.SetAt(0, 3, Value(1)); }), "矩阵越界");
  EXPECT_EQ(Thrown([&] { m.GetAt(0, std::string("a")); }), "矩阵不支持的类型");
  EXPECT_EQ(Thrown([&] { m.SetAt(0, std::string("a"), Value(1)); }), "矩阵不支持的操作");
  EXPECT_EQ(Thrown([&] { m.ColumnNameToIndex("a"); }), "矩阵不支持的类型");
}

TEST(Matrix, RangesAndListsAreCheckedAgainstTheCounts) {
  auto m = Numbered(5, 2);
  std::unique_ptr<Matrix> even(m->CreateSubMatrix(Range{0, 2, kEnd}, Range{0, 1, kEnd}));
  EXPECT_EQ(Column(*even, 0), (std::vector<int64_t>{0, 20, 40}));
  std::unique_ptr<Matrix> back(m->CreateSubMatrix(Range{4, -2, 0}, std::vector<uint32_t>{1}));
  EXPECT_EQ(Column(*back, 0), (std::vector<int64_t>{41, 21, 1}));
  std::unique_ptr<Matrix> corner(m->CreateSubMatrix(1, 1, 2, 1));
  EXPECT_EQ(Column(*corner, 0), (std::vector<int64_t>{11, 21}));

  struct Case {
    Range rows;
    const char* message;
  };
  for (const Case& c : {Case{{0, 0, 4}, "矩阵的RANGE越界"}, Case{{3, 1, 1}, "矩阵的RANGE越界"},
                        Case{{1, -1, 3}, "矩阵的RANGE越界"}}) {
    EXPECT_EQ(Thrown([&] { delete m->CreateSubMatrix(c.rows, Range{0, 1, kEnd}); }), c.message);
  }
  EXPECT_EQ(Thrown([&] {
              delete m->CreateSubMatrix(std::vector<uint32_t>{0, 5}, std::vector<uint32_t>{0});
            }),
            "矩阵的RANGE越界");
  EXPECT_EQ(
      Thrown([&] { delete m->CreateSubMatrix(std::vector<uint32_t>{0}, std::vector<uint32_t>{2}); }),
      "矩阵的RANGE越界");

  Matrix empty(0u, 2u);
  std::unique_ptr<Matrix> none(empty.CreateSubMatrix(Range{0, 1, kEnd}, Range{0, 1, kEnd}));
  EXPECT_EQ(none->RowNum(), 0u);
  EXPECT_EQ(none->ColumnNum(), 2u);
  EXPECT_EQ(Thrown([&] {
              delete empty.CreateSubMatrix(Range{1, 1, kEnd}, Range{0, 1, kEnd});
            }),
            "矩阵的RANGE越界");
  // The ends are not checked against the count: the parent refuses the cell later.
  std::unique_ptr<Matrix> beyond(m->CreateSubMatrix(Range{3, 1, 6}, Range{0, 1, 0}));
  EXPECT_EQ(beyond->RowNum(), 4u);
  EXPECT_EQ(Thrown([&] { beyond->GetAt(2, 0); }), "矩阵越界");
}

TEST(Matrix, SubMatricesAndParentsDoNotSeeEachOthersWrites) {
  auto m = Numbered(3, 3);
  std::unique_ptr<Matrix> sub(m->CreateSubMatrix(Range{0, 1, kEnd}, Range{1, 1, 2}));
  sub->SetAt(0, 0, Value(-1));
  EXPECT_EQ(m->GetAt(0, 1).Int(), 1);
  m->SetAt(1, 1, Value(-2));
  EXPECT_EQ(sub->GetAt(1, 0).Int(), 11);
  EXPECT_EQ(sub->GetAt(2, 1).Int(), 22) << "never written: the parent's value";
  // A grandchild of the sub-matrix keeps what it saw too.
  std::unique_ptr<Matrix> grand(
      sub->CreateSubMatrix(std::vector<uint32_t>{2, 0}, std::vector<uint32_t>{1}));
  m->SetAt(2, 2, Value(-3));
  EXPECT_EQ(grand->GetAt(0, 0).Int(), 22);
  EXPECT_EQ(sub->GetAt(2, 1).Int(), 22);
  // A list that names a parent row twice keeps the old value in both places.
  std::unique_ptr<Matrix> twice(
      m->CreateSubMatrix(std::vector<uint32_t>{0, 0}, std::vector<uint32_t>{0}));
  m->SetAt(0, 0, Value(-4));
  EXPECT_EQ(Column(*twice, 0), (std::vector<int64_t>{0, 0}));
}

TEST(Matrix, ASubMatrixOutlivesItsDenseParentWithEveryValueItShowed) {
  auto m = Numbered(4, 2);
  std::unique_ptr<Matrix> sub(m->CreateSubMatrix(Range{1, 2, kEnd}, Range{0, 1, kEnd}));
  sub->SetAt(1, 1, Value(99));
  m.reset();
  EXPECT_EQ(sub->GetKind(), Matrix::MT_Dense);
  EXPECT_EQ(Column(*sub, 0), (std::vector<int64_t>{10, 30}));
  EXPECT_EQ(Column(*sub, 1), (std::vector<int64_t>{11, 99}));
}

TEST(Matrix, FullReferencesInheritTheirParent) {
  // The only child takes the parent's store over.
  auto m = Numbered(2, 2);
  std::unique_ptr<Matrix> only(m->CreateSubMatrix(Range{0, 1, kEnd}, Range{0, 1, kEnd}));
  m.reset();
  EXPECT_EQ(only->GetKind(), Matrix::MT_Dense);
  EXPECT_EQ(Column(*only, 1), (std::vector<int64_t>{1, 11}));

  // With siblings the first full reference is the heir and adopts the others.
  auto p = Numbered(3, 1);
  std::unique_ptr<Matrix> heir(p->CreateSubMatrix(Range{0, 1, kEnd}, Range{0, 1, kEnd}));
  std::unique_ptr<Matrix> part(p->CreateSubMatrix(std::vector<uint32_t>{2}, std::vector<uint32_t>{0}));
  p.reset();
  EXPECT_EQ(heir->GetKind(), Matrix::MT_Dense);
  EXPECT_EQ(part->GetKind(), Matrix::MT_Ref);
  EXPECT_EQ(part->GetAt(0, 0).Int(), 20);
  heir->SetAt(2, 0, Value(7));
  EXPECT_EQ(part->GetAt(0, 0).Int(), 20) << "still copy on write under its new parent";
  heir.reset();
  EXPECT_EQ(part->GetAt(0, 0).Int(), 20);
}

TEST(Matrix, DestroyingTheMiddleComposesTheSelections) {
  auto root = Numbered(10, 1);
  std::unique_ptr<Matrix> middle(root->CreateSubMatrix(Range{1, 1, 9}, Range{0, 1, kEnd}));
  std::unique_ptr<Matrix> child(
      middle->CreateSubMatrix(std::vector<uint32_t>{0, 2, 4}, std::vector<uint32_t>{0}));
  EXPECT_EQ(child->RowLocalToRoot(2), 5u);
  EXPECT_EQ(child->ColumnLocalToRoot(0), 0u);
  EXPECT_EQ(child->RowLocalToRoot(3), Matrix::kNoIndex);
  EXPECT_EQ(root->RowLocalToRoot(0), Matrix::kNoIndex) << "no sub-matrix";
  middle->SetAt(1, 0, Value(-1));  // an own cell of the middle that the child does not show
  middle->SetAt(2, 0, Value(-2));  // and one it does
  middle.reset();
  const Matrix::RefData* ref = MatrixTestPeer::Ref(*child);
  ASSERT_NE(ref, nullptr);
  EXPECT_FALSE(ref->rows_are_list);
  EXPECT_EQ(ref->row_range.first, 1u);
  EXPECT_EQ(ref->row_range.step, 2);
  EXPECT_EQ(ref->row_range.last, 5u);
  EXPECT_EQ(Column(*child, 0), (std::vector<int64_t>{10, 30, 50}));
  EXPECT_EQ(Matrix::GetTopMatrix(child.get()), root.get());

  // Own cells of a destroyed sub-matrix parent that the child shows are carried.
  auto base = Numbered(4, 1);
  std::unique_ptr<Matrix> mid(base->CreateSubMatrix(Range{0, 1, 2}, Range{0, 1, kEnd}));
  mid->SetAt(1, 0, Value(-7));
  std::unique_ptr<Matrix> low(mid->CreateSubMatrix(Range{1, 1, 2}, Range{0, 1, kEnd}));
  mid.reset();
  EXPECT_EQ(Column(*low, 0), (std::vector<int64_t>{-7, 20}));
}

TEST(Matrix, CloneIsIndependent) {
  auto m = Numbered(3, 2);
  std::unique_ptr<Matrix> sub(m->CreateSubMatrix(Range{2, -1, 0}, Range{1, 1, 1}));
  std::unique_ptr<Matrix> copy(sub->Clone());
  ASSERT_NE(copy, nullptr);
  m->SetAt(0, 1, Value(5));
  EXPECT_EQ(Column(*copy, 0), (std::vector<int64_t>{21, 11, 1}));
  EXPECT_EQ(sub->CloneTable(), nullptr) << "a dense root has no table";
}

TEST(Matrix, ACloneCopiesTheMatricesInItsCellsToo) {
  // A cell holding a matrix is a sub-matrix over it; the clone's cell must
  // be a matrix of its own, or the clone stays linked to the source (a
  // matrix handed to another thread would be read and written from two).
  auto inner = Numbered(2, 1);
  Matrix outer(1, 2);
  Value cell;
  cell.ToMatrix(inner.release());
  outer.SetAt(0, 0, cell);
  outer.SetAt(0, 1, Value(3));
  std::unique_ptr<Matrix> copy(outer.Clone());
  ASSERT_NE(copy, nullptr);
  const Matrix* source_inner = Matrix::GetTopMatrix(&cell.Matrix());
  Value copied = copy->GetAt(0, 0);
  ASSERT_TRUE(copied.IsMatrix());
  EXPECT_NE(Matrix::GetTopMatrix(&copied.Matrix()), source_inner);
  EXPECT_EQ(Column(copied.Matrix(), 0), (std::vector<int64_t>{0, 10}));
  EXPECT_EQ(copy->GetAt(0, 1).Int(), 3);

  // Matrices nested deeper than a clone follows give no clone.
  Value deep;
  deep.ToMatrix(1, 1)->SetAt(0, 0, Value(1));
  for (int i = 0; i < 101; ++i) {
    Value up;
    up.ToMatrix(1, 1)->SetAt(0, 0, deep);
    deep = std::move(up);
  }
  EXPECT_EQ(std::unique_ptr<Matrix>(deep.Matrix().Clone()), nullptr);
}

TEST(Matrix, ADenseMatrixMakesATableNamedByColumnNumbers) {
  Matrix m(2, 3);
  m.SetAt(0, 0, Value(1));
  m.SetAt(0, 1, Value(1.5f));
  m.SetAt(0, 2, Value("a"));
  m.SetAt(1, 0, Value(2));
  m.SetAt(1, 1, Value("2.5"));
  m.SetAt(1, 2, Value(3));
  table_t* t = MatrixTestPeer::SelfTable(m);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(table_schema(t), "0:i;1:f;2:s;");
  EXPECT_EQ(table_get_int(t, 1, 0), 2);
  EXPECT_FLOAT_EQ(table_get_float(t, 1, 1), 2.5f);
  EXPECT_STREQ(table_get_str(t, 1, 2), "3");
  table_destory(t);
}

}  // namespace
