// The translator's reports as the fuzz targets check them: each one's text
// starts with the range and code it was given, in the table's form.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "exprfront/error_output.h"

class ExprfrontReportSink : public exprfront::IErrorOutput {
 public:
  // `placed`: every report must name a line and column of the text.
  explicit ExprfrontReportSink(bool placed) : placed(placed) {}
  void OnError(const char* text, int code, int line, int column) override {
    int l1, c1, l2, c2;
    unsigned shown;
    if (std::sscanf(text, "%d,%d - %d,%d : %x :", &l1, &c1, &l2, &c2, &shown) != 5) abort();
    if (static_cast<int>(shown) != code || l1 != line || c1 != column) abort();
    if (placed && (line < 1 || column < 1 || l2 < l1)) abort();
    ++reports;
  }
  int reports = 0;

 private:
  bool placed;
};
