// The eight built-in functions of the first script language, all in the
// system domain and registered under their class names when the library
// loads. Every parameter default is null.
//
//   Print(message)                  each cell of a matrix, or the value, as
//                                   text to the client's Print
//   Strcmp(Left, Right) -> Result   -1, 0 or 1, by UTF-16 units, case counts
//   Strcat(...) -> Result           the texts of every argument, in order
//   LineNum / ColNum / Size(matrix) -> size
//   CompareMatrix(data1, data2) -> Result   a matrix of -1, 0 and 1
//   MakeIndiFromText(text) -> indi  an indicator built from formula text
//
// The text of a value: a one-cell matrix stands for its cell; numbers give
// their number text, null the empty text; an indicator or another matrix
// fails with "无法转换为string类型".
#pragma once

#include "script/v1/api/api.h"

namespace qor_script_v1 {

class Print final : public API {
 public:
  void Execute(Runtime& runtime) const override;

 protected:
  void Register() override;
};

class Strcmp final : public API {
 public:
  void Execute(Runtime& runtime) const override;

 protected:
  void Register() override;
};

class Strcat final : public API {
 public:
  void Execute(Runtime& runtime) const override;

 protected:
  void Register() override;
};

// The registration LineNum, ColNum and Size share.
class MatrixSizeAPI : public API {
 protected:
  void Register() override;
};

class LineNum final : public MatrixSizeAPI {
 public:
  void Execute(Runtime& runtime) const override;
};

class ColNum final : public MatrixSizeAPI {
 public:
  void Execute(Runtime& runtime) const override;
};

class Size final : public MatrixSizeAPI {
 public:
  void Execute(Runtime& runtime) const override;
};

class CompareMatrix final : public API {
 public:
  void Execute(Runtime& runtime) const override;

 protected:
  void Register() override;
};

class MakeIndiFromText final : public API {
 public:
  void Execute(Runtime& runtime) const override;

 protected:
  void Register() override;
};

}  // namespace qor_script_v1
