// Reading numbers from text and comparing floating-point numbers with a fixed tolerance.
#pragma once

#include "qor_base_export.h"

namespace qor_base {

struct IntervalTypes {
  // The upper bound of a range test; the lower bound is always included.
  enum EnumType {
    kUpperIncluded = 0,
    kUpperExcluded = 1,  // every other value includes the upper bound
  };
};

class QOR_BASE_API numeral {
 public:
  // Each is true only when the whole text was read; out holds what was read.
  static bool ToDouble(const char* text, double& out);
  static bool ToInt(const char* text, int& out);  // 32 bits, saturating
  // One leading "0", then one lower-case "x", are skipped.
  static bool ToHex(const char* text, unsigned int& out);

  // Within 1e-6, both bounds included.
  static bool FloatEqul(double a, double b);
  // 0 within the tolerance (bounds excluded), else the sign of lhs - rhs.
  static int CompareF(float lhs, float rhs);
  static int CompareF(double lhs, double rhs);
  static bool CheckRange(float value, float low, float high, IntervalTypes::EnumType type);
  static bool CheckRange(double value, double low, double high, IntervalTypes::EnumType type);
};

}  // namespace qor_base
