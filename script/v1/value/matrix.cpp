/*
 * Implements matrices as small handles to a shared Data, so a line added through one handle shows
 * in its copies and views. Clone and CreateSubMatrix return raw new objects over that same Data,
 * which the caller must own. A view replaces the requested column by its own and leaves the bounds
 * check to MatrixRW::Get.
 */
#include "script/v1/value/matrix.h"

#include "platform/debug/check.h"

namespace qor_script_v1 {

namespace {

const Value& NullCell() {
  static const Value null;
  return null;
}

}  // namespace

MatrixRO::~MatrixRO() = default;

MatrixRW::MatrixRW() : data_(std::make_shared<Data>()) {}

unsigned MatrixRW::LineNum() const { return static_cast<unsigned>(data_->lines.size()); }

unsigned MatrixRW::ColumnNum() const { return data_->columns; }

// The reference points into the lines, so adding lines or cells may invalidate it.
const Value& MatrixRW::Get(unsigned line, unsigned column) const {
  const auto& lines = data_->lines;
  if (line >= lines.size() || column >= lines[line].size()) return NullCell();
  return lines[line][column];
}

void MatrixRW::ReserveLines(unsigned n) { data_->lines.reserve(n); }

void MatrixRW::ReserveColumns(unsigned n) { data_->columns = n; }

void MatrixRW::AddLine() {
  data_->lines.emplace_back();
  data_->lines.back().reserve(data_->columns);
}

void MatrixRW::AddData(const Value& value) {
  QOR_DCHECK_MSG(!data_->lines.empty(), "AddData before AddLine");
  // The value may be a cell of this matrix: copy it before the line grows.
  Value copy(value);
  if (data_->lines.empty()) data_->lines.emplace_back();
  data_->lines.back().push_back(std::move(copy));
}

MatrixRW* MatrixRW::Clone() const { return new MatrixRW(*this); }

SubMatrix* MatrixRW::CreateSubMatrix() const { return new SubMatrix(*this); }

SubMatrix::SubMatrix(const MatrixRW& source) : MatrixRW(source), last_(source.ColumnNum()) {}

const Value& SubMatrix::Get(unsigned line, unsigned) const { return MatrixRW::Get(line, current_); }

// c counts from first_, which moves as well: calling SetSplit(1) twice on a fresh view shows
// column 2.
void SubMatrix::SetSplit(unsigned c) { first_ = current_ = last_ = first_ + c; }

MatrixRW* SubMatrix::Clone() const { return new SubMatrix(*this); }

SubMatrix* SubMatrix::CreateSubMatrix() const {
  auto* view = new SubMatrix(*this);
  view->first_ = current_;
  return view;
}

}  // namespace qor_script_v1
