// The matrices of the first script language: two-dimensional tables of
// Values. A matrix object is owned by one Value; the lines are a Data shared
// (with an atomic count) by every copy of that matrix, so a change through
// one copy is seen through the others, and a copy costs one small object.
//
//   MatrixRO   what a reader sees: LineNum, ColumnNum, Get.
//   MatrixRW   lines of cells with a declared column count (0 until
//              ReserveColumns: ColumnNum is the declared count, never a
//              measured one).
//   SubMatrix  a one-column view of a MatrixRW's Data (ColumnNum 1).
//
// Matrices come into being only through Value::Matrix(), copies of matrix
// Values and Value::CreateSubMatrix. Get of a cell that its line does not
// hold (a short line, a line past the end) answers a null Value; AddData
// without a line starts one. Threads: as the Values that hold them; only the
// Data's count is shared across owners.
#pragma once

#include <memory>
#include <vector>

#include "qor_script_export.h"
#include "script/v1/value/value.h"

namespace qor_script_v1 {

class SubMatrix;

class QOR_SCRIPT_API MatrixRO {
 public:
  virtual unsigned LineNum() const = 0;
  virtual unsigned ColumnNum() const = 0;
  virtual const Value& Get(unsigned line, unsigned column) const = 0;
  virtual ~MatrixRO();

 protected:
  MatrixRO() = default;
  MatrixRO(const MatrixRO&) = default;
  MatrixRO& operator=(const MatrixRO&) = default;
  // A new view of column 0 (SetSplit chooses another), owned by the caller.
  virtual SubMatrix* CreateSubMatrix() const = 0;

  friend class Value;
};

class QOR_SCRIPT_API MatrixRW : public MatrixRO {
 public:
  struct Data {
    std::vector<std::vector<Value>> lines;
    unsigned columns = 0;  // declared
  };

  unsigned LineNum() const override;
  unsigned ColumnNum() const override;
  const Value& Get(unsigned line, unsigned column) const override;

  void ReserveLines(unsigned n);
  // Declares the column count.
  void ReserveColumns(unsigned n);
  // Appends an empty line with room for the declared cells.
  void AddLine();
  // Appends a copy of value to the last line.
  void AddData(const Value& value);

 protected:
  MatrixRW();
  MatrixRW(const MatrixRW&) = default;
  MatrixRW& operator=(const MatrixRW&) = default;
  // A new object over the same Data, owned by the caller.
  virtual MatrixRW* Clone() const;
  SubMatrix* CreateSubMatrix() const override;
  Data* GetData() const { return data_.get(); }

  std::shared_ptr<Data> data_;

  friend class Value;
};

class QOR_SCRIPT_API SubMatrix : public MatrixRW {
 public:
  unsigned ColumnNum() const override { return 1; }
  // The cell of the viewed column; column is not read.
  const Value& Get(unsigned line, unsigned column) const override;
  // Views column c of what this view stands for: of the whole Data for a
  // view made from a MatrixRW, so c of a view of a view is 0 and keeps the
  // viewed column.
  void SetSplit(unsigned c);

 protected:
  explicit SubMatrix(const MatrixRW& source);
  SubMatrix(const SubMatrix&) = default;
  SubMatrix& operator=(const SubMatrix&) = default;
  MatrixRW* Clone() const override;
  SubMatrix* CreateSubMatrix() const override;

 private:
  // Columns of the Data: where the view starts, the one it shows and the
  // end of its source's columns; only current is read.
  unsigned first_ = 0;
  unsigned current_ = 0;
  unsigned last_ = 0;

  friend class MatrixRW;
};

}  // namespace qor_script_v1
