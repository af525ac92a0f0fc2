// The key tables of the security information built-ins, kept as data: the
// field name of each DYNAINFO key (3 to 122, group 1028; keys 85, 86, 119
// and 122 name text fields), of each FINANCE2 key (0 to 50, group 1029), and
// the answer of DATATYPE for each bar period code. Static, read-only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor_formula {

constexpr int32_t kFirstDynainfoKey = 3;
constexpr int32_t kLastDynainfoKey = 122;
constexpr int32_t kLastFinance2Key = 50;

// Null outside the key range.
const char* DynainfoField(int32_t key);
bool IsDynainfoTextKey(int32_t key);
const char* Finance2Field(int32_t key);
// -1 for a code outside the table (15 to 1000, 1301 to 2000, above 3000,
// below 0).
int32_t DatatypeOfPeriod(int32_t period);

// The tables' sizes.
size_t DynainfoFieldCount();
size_t Finance2FieldCount();
size_t DatatypeRowCount();

}  // namespace qor_formula
