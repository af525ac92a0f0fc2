// Independent copies of a matrix: Clone, CloneTable, and the table of a
// dense matrix.
#include <memory>
#include <string>

#include "core/value/matrix.h"
#include "core/value/matrix_internal.h"

namespace qor_value {

std::string ColumnDeclaration(const char* schema, uint32_t index) {
  std::string text = schema ? schema : "";
  const size_t eq = text.find('=');
  if (eq != std::string::npos) text = text.substr(eq + 1);
  uint32_t column = 0;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '\'') quoted = !quoted;
    if (i < text.size() && (text[i] != ';' || quoted)) continue;
    std::string piece = text.substr(start, i - start);
    start = i + 1;
    if (piece.find(':') == std::string::npos) continue;  // no column
    if (column++ != index) continue;
    if (piece[0] == '<' || piece[0] == '>') piece.erase(0, 1);
    return piece;
  }
  return std::string();
}

namespace {

// Nesting of matrices in cells that a copy follows; deeper gives no copy.
constexpr int kMaxCloneDepth = 100;

Matrix* CloneAt(const Matrix& m, int depth);

// A dense copy of the cells; a matrix cell gets a copy of its own, so that
// nothing of the copy reads through to another matrix.
Matrix* CloneCells(const Matrix& m, int depth) {
  const uint32_t rows = m.RowNum();
  const uint32_t columns = m.ColumnNum();
  auto copy = std::make_unique<Matrix>(rows, columns);
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      Value cell = m.GetAt(r, c);
      if (!cell.IsMatrix()) {
        copy->SetAt(r, c, cell);
        continue;
      }
      Matrix* inner = depth < kMaxCloneDepth ? CloneAt(cell.Matrix(), depth + 1) : nullptr;
      if (!inner) return nullptr;
      Value own;
      own.ToMatrix(inner);
      // The cell is made over `own`, which then goes: the cell keeps its data.
      copy->SetAt(r, c, own);
    }
  }
  return copy.release();
}

Matrix* CloneAt(const Matrix& m, int depth) {
  const Matrix* root = Matrix::GetTopMatrix(&m);
  if (root->GetKind() == Matrix::MT_Table) {
    table_t* table = m.CloneTable();
    return table ? new Matrix(table, true) : nullptr;
  }
  // A dense root, or a sub-matrix left without a parent.
  return CloneCells(m, depth);
}

}  // namespace

Matrix* Matrix::Clone() const { return CloneAt(*this, 0); }

table_t* Matrix::CloneTable() const {
  if (kind_ == MT_Table) return data_.table ? table_clone(data_.table) : nullptr;
  if (kind_ != MT_Ref || !data_.ref->parent) return nullptr;
  if (IsFullRef()) return data_.ref->parent->CloneTable();
  const Matrix* root = GetTopMatrix(this);
  if (root->kind_ != MT_Table || !root->data_.table) return nullptr;
  table_t* source = root->data_.table;

  // The root's own declaration of every column selected, whole.
  std::string schema;
  const uint32_t rows = RowNum();
  const uint32_t columns = ColumnNum();
  for (uint32_t c = 0; c < columns; ++c) {
    const std::string declaration = ColumnDeclaration(table_schema(source), ColumnLocalToRoot(c));
    if (declaration.empty()) MatrixFail("矩阵越界");
    schema += declaration;
    if (schema.back() != ';') schema += ';';
  }
  table_t* table = table_create(schema.c_str(), static_cast<int>(rows), table_name(source));
  if (!table) MatrixFail("错误的矩阵操作");
  try {
    for (uint32_t r = 0; r < rows; ++r) {
      for (uint32_t c = 0; c < columns; ++c) {
        // A cell some level holds itself is written as its Value; the rest is
        // copied from the root as it lies there.
        const Matrix* m = this;
        uint32_t row = r;
        uint32_t column = c;
        const Value* own = nullptr;
        while (m->kind_ == MT_Ref && m->data_.ref->parent) {
          auto it = m->data_.ref->own_cells.find({column, row});
          if (it != m->data_.ref->own_cells.end()) {
            own = &it->second;
            break;
          }
          row = m->ParentRow(row);
          column = m->ParentColumn(column);
          m = m->data_.ref->parent;
          if (!m->CheckBorder(row, column)) MatrixFail("矩阵越界");
        }
        if (own) {
          WriteTableCell(table, r, c, *own);
        } else {
          CopyTableCell(table, r, c, source, row, column);
        }
      }
    }
  } catch (...) {
    table_destory(table);
    throw;
  }
  return table;
}

table_t* Matrix::SerializerSelfDataToTable() const {
  const uint32_t rows = RowNum();
  const uint32_t columns = ColumnNum();
  std::string schema;
  for (uint32_t c = 0; c < columns; ++c) {
    const char* letter = nullptr;
    switch (GetAt(0, c).Type()) {
      case kMatrix: letter = "t"; break;
      case kInt: letter = "i"; break;
      case kFloat: letter = "f"; break;
      case kString: letter = "s"; break;
      default: MatrixFail("矩阵不支持的类型");
    }
    schema += std::to_string(c) + ":" + letter + ";";
  }
  table_t* table = table_create(schema.c_str(), static_cast<int>(rows), nullptr);
  if (!table) MatrixFail("错误的矩阵操作");
  try {
    for (uint32_t r = 0; r < rows; ++r) {
      for (uint32_t c = 0; c < columns; ++c) {
        Value cell = GetAt(r, c);
        switch (table_col_type(table, static_cast<int>(c))) {
          case 8: {
            const Matrix& inner = cell.Matrix();
            table_t* sub = GetTopMatrix(&inner)->kind_ == MT_Dense ? nullptr : inner.CloneTable();
            if (!sub) {
              std::unique_ptr<Matrix> dense(inner.Clone());
              sub = dense ? dense->SerializerSelfDataToTable() : nullptr;
            }
            table_set_table_raw(table, static_cast<int>(r), static_cast<int>(c), sub);
            break;
          }
          case 3: {
            const int64_t v = cell.Int();
            if (v < INT32_MIN || v > INT32_MAX) MatrixFail("矩阵不支持的操作");
            table_set_int(table, static_cast<int>(r), static_cast<int>(c), static_cast<int>(v));
            break;
          }
          case 5: table_set_float(table, static_cast<int>(r), static_cast<int>(c), cell.Float()); break;
          default: table_set_str(table, static_cast<int>(r), static_cast<int>(c), cell.Str(), 1); break;
        }
      }
    }
  } catch (...) {
    table_destory(table);
    throw;
  }
  return table;
}

}  // namespace qor_value
