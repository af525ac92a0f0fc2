/*
 * Turns the nested table of one security into typed records, with one overload of ReadDidRows per
 * data id. Both bind the named columns first and give up before touching the output if one is
 * missing. They then walk the rows in order, using ReadTime to drop those without a valid time.
 */
#include "plugin_view/calc_units/did_records_internal.h"

#include "base/time/qor_time.h"
#include "plugin_view/chart/table_reader.h"

namespace qor_chart {

namespace {

// The UpdateTime cell; false for the invalid time.
bool ReadTime(table_t* table, int row, int col, int32_t& time) {
  const qor_time_t stamp(static_cast<uint64_t>(table_get_int64(table, row, col)));
  if (stamp.To64() == qor_time_t::kInvalid) return false;
  time = stamp.ToTime();
  return true;
}

}  // namespace

bool ReadDidRows(table_t* table, std::vector<DID100130>& out) {
  // A name's position in this list is the index passed to GetColumn and GetDouble below, so
  // reordering the names means changing the reads too.
  static const char* const kColumns[] = {"UpdateTime",    "EtfBuyNumber",  "EtfBuyAmount", "EtfBuyMoney",
                                         "EtfSellNumber", "EtfSellAmount", "EtfSellMoney"};
  TableReader reader(table);
  if (!reader.BindColumns(kColumns, 7)) return false;
  const int rows = reader.GetRows();
  // A negative row count is taken as 0, because the cast would turn it into a huge reservation.
  out.reserve(out.size() + static_cast<size_t>(rows > 0 ? rows : 0));
  for (int row = 0; row < rows; ++row) {
    DID100130 r;
    if (!ReadTime(table, row, reader.GetColumn(0), r.UpdateTime)) continue;
    r.EtfBuyNumber = table_get_int(table, row, reader.GetColumn(1));
    r.EtfBuyAmount = reader.GetDouble(2, row);
    r.EtfBuyMoney = reader.GetDouble(3, row);
    r.EtfSellNumber = table_get_int(table, row, reader.GetColumn(4));
    r.EtfSellAmount = reader.GetDouble(5, row);
    r.EtfSellMoney = reader.GetDouble(6, row);
    out.push_back(r);
  }
  return true;
}

bool ReadDidRows(table_t* table, std::vector<DID100102>& out) {
  static const char* const kColumns[] = {"UpdateTime", "Price"};
  TableReader reader(table);
  if (!reader.BindColumns(kColumns, 2)) return false;
  const int rows = reader.GetRows();
  out.reserve(out.size() + static_cast<size_t>(rows > 0 ? rows : 0));
  for (int row = 0; row < rows; ++row) {
    DID100102 r;
    if (!ReadTime(table, row, reader.GetColumn(0), r.UpdateTime)) continue;
    r.Price = reader.GetDouble(1, row);
    out.push_back(r);
  }
  return true;
}

}  // namespace qor_chart
