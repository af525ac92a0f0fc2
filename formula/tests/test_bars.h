// The test bars the formula tests set (and indicator_oracle.py computes
// from): prices of bar i, the same in every test.
#pragma once

namespace qor_formula_test {

struct TestBar {
  double open, high, low, close;
};

inline TestBar TestBarAt(int i) {
  TestBar bar;
  bar.close = 10 + ((i * 37) % 101) / 10.0 + i / 20.0;
  bar.high = bar.close + 1 + (i % 5) / 10.0;
  bar.low = bar.close - 1 - (i % 3) / 10.0;
  bar.open = bar.close + ((i % 7) - 3) / 10.0;
  return bar;
}

}  // namespace qor_formula_test
