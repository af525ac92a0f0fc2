// Reading the cells of a source table for the column format functions, and
// the number texts they share. Every read fails (false) when the row is not
// below the table's row count, the table is null, the element lies outside
// the cell or the column's type is not one the read takes.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "base/table/table.h"

namespace qor_core {

class CTableFormat;

// Column type codes of the table type.
enum ColumnType : int {
  kColChar = 1,     // c
  kColShort = 2,    // h
  kColInt = 3,      // i
  kColInt64 = 4,    // q
  kColFloat = 5,    // f
  kColDouble = 6,   // d
  kColString = 7,   // s
  kColTable = 8,    // t
  kColUShort = 10,  // H
  kColUInt = 11,    // I
  kColUInt64 = 12,  // Q
  kColBinary = 13,  // b
  kColTime = 14,    // T
  kColPFloat = 15,  // p
  kColVFloat = 16,  // v
};

// The bytes of one element: 2 for h and H, 4 for i, f and I, 8 for q, d and
// Q; the whole cell otherwise.
int ElementSize(table_t* table, int col);
// The cell's bytes of that element, null outside the table.
const unsigned char* ElementBytes(table_t* table, int row, int col, int element);

// f as a float; p and v as the value of their word.
bool ReadNumber(table_t* table, int row, int col, int element, double* out);
// h, i and H.
bool ReadInteger(table_t* table, int row, int col, int element, int64_t* out);
// c the cell's bytes up to the first zero; i "%d"; s the string; I "%u" of
// 32 bits; H "%u" of 16 bits.
bool ReadText(table_t* table, int row, int col, int element, std::string* out);
// i the element with the zone's offsets added (when not 0); T the seconds
// since 1970 of the table type's time (its upper four bytes, signed).
bool ReadTime(table_t* table, int row, int col, int element, int64_t* out);

// The daylight bias and the zone's offset, in seconds (-28800 for UTC+8).
int64_t ZoneOffset();
// Broken-down UTC of 0 to 2^31 - 1, local time from 0 on; false outside.
bool UtcTime(int64_t t, struct tm* out);
bool LocalTime(int64_t t, struct tm* out);

// The same of element 0 of the column of that name; false without one.
bool ReadNumber(table_t* table, int row, const char* name, double* out);
bool ReadInteger(table_t* table, int row, const char* name, int64_t* out);
bool ReadText(table_t* table, int row, const char* name, std::string* out);

// The named number of this table's row, else of row 0 of the quote.
bool ReadRowOrQuote(CTableFormat& format, table_t* table, int row, const char* name, double* out);

// The market counts volumes in shares (market labels HK and HS).
bool IsShareMarket(CTableFormat& format);
// "%.02f", or the object's "pricedigit" decimals, "%.0f" from 100000 on.
std::string PriceText(CTableFormat& format, double x);
std::string VolumeText(CTableFormat& format, double x);
std::string AmountText(CTableFormat& format, double x);
std::string TickCountText(int64_t n);
// The multiplier of a unit name ("w" 10^4 ...), compared without case; 1
// for any other name.
double UnitValue(const std::string& name);
// "一季报", "中报", "三季报" or "年报" by the finance data's "repdate".
const char* ReportPeriod(CTableFormat& format);

}  // namespace qor_core
