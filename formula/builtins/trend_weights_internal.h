// The fixed weight tables of LON (long line) and SHO (short line): weight i
// applies to the bar i bars back, the current bar weighing weight 0.
#pragma once

namespace qor_formula {

constexpr int kLongLineWeightCount = 110;
constexpr int kShortLineWeightCount = 97;

extern const double kLongLineWeights[kLongLineWeightCount];
extern const double kShortLineWeights[kShortLineWeightCount];

}  // namespace qor_formula
