// The records of the ETF data ids as the quote server's "did" answers carry
// them, one nested table per security: 100130, the day's cumulative
// purchase and redemption counts, volumes and money; 100102, the IOPV.
// Cells are found by column name: "UpdateTime" is a qor_time_t word turned
// into seconds since 1970, counts are 32-bit ints, the other numbers are
// read by TableReader::GetDouble (float, double or fixed-point cells).
//
// The readers append one record per row in row order and skip a row whose
// UpdateTime is the invalid time; a table that lacks any of the columns is
// not read (false, nothing appended). Tables are borrowed. Pure functions.
#pragma once

#include <cstdint>
#include <vector>

#include "base/table/table.h"

namespace qor_chart {

struct DID100130 {
  int32_t UpdateTime = 0;
  int32_t EtfBuyNumber = 0;  // cumulative purchases
  double EtfBuyAmount = 0;   // cumulative purchase volume
  double EtfBuyMoney = 0;    // read and kept; no line uses it
  int32_t EtfSellNumber = 0;
  double EtfSellAmount = 0;
  double EtfSellMoney = 0;
};

struct DID100102 {
  int32_t UpdateTime = 0;
  double Price = 0;  // the IOPV
};

constexpr int32_t kDidEtfFlow = 100130;
constexpr int32_t kDidIopv = 100102;

// Appends the table's valid rows to out; false, nothing appended, when a
// column is missing.
bool ReadDidRows(table_t* table, std::vector<DID100130>& out);
bool ReadDidRows(table_t* table, std::vector<DID100102>& out);

}  // namespace qor_chart
