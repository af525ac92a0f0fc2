// The key tables of the security information built-ins: the snapshot
// fields of DYNAINFO (group 1028) by key, the financial fields of FINANCE2
// (group 1029) by key, and the DATATYPE answer of each bar period.
#include "formula/builtins/security_info_tables_internal.h"

#include <iterator>

namespace qor_formula {

namespace {

// Keys 3 to 122, in order.
// clang-format off
constexpr const char* kDynainfoFields[] = {
    "lastclose",  // 3
    "open",  // 4
    "high",  // 5
    "low",  // 6
    "new",  // 7
    "volume",  // 8
    "nowvol",  // 9
    "amount",  // 10
    "avgprice",  // 11
    "updn",  // 12
    "hilowratio",  // 13
    "updnratio",  // 14
    "wantratio",  // 15
    "wantdiff",  // 16
    "volratio",  // 17
    "buyvol",  // 18
    "sellvol",  // 19
    "buyprice",  // 20
    "sellprice",  // 21
    "inner",  // 22
    "outter",  // 23
    "updnspeed",  // 24
    "buyvol1",  // 25
    "buyvol2",  // 26
    "buyvol3",  // 27
    "buyprice1",  // 28
    "buyprice2",  // 29
    "buyprice3",  // 30
    "sellvol1",  // 31
    "sellvol2",  // 32
    "sellvol3",  // 33
    "sellprice1",  // 34
    "sellprice2",  // 35
    "sellprice3",  // 36
    "exchange",  // 37
    "vol5day",  // 38
    "pro_pri",  // 39
    "buysellsym",  // 40
    "buyvol4",  // 41
    "buyprice4",  // 42
    "sellvol4",  // 43
    "sellprice4",  // 44
    "openinterest",  // 45
    "gzlx",  // 46
    "qj",  // 47
    "buyvol5",  // 48
    "buyprice5",  // 49
    "sellvol5",  // 50
    "sellprice5",  // 51
    "tickcount",  // 52
    "volpertick",  // 53
    "advstop",  // 54
    "decstop",  // 55
    "allvalue",  // 56
    "floatvalue",  // 57
    "pnratio",  // 58
    "matuyld",  // 59
    "preopeninterest",  // 60
    "settle",  // 61
    "presettle",  // 62
    "inc_oi",  // 63
    "dayinc_oi",  // 64
    "open_close",  // 65
    "advnum",  // 66
    "decnum",  // 67
    "equnum",  // 68
    "advnum_a",  // 69
    "decnum_a",  // 70
    "equnum_a",  // 71
    "amount_a",  // 72
    "advnum_b",  // 73
    "decnum_b",  // 74
    "equnum_b",  // 75
    "amount_b",  // 76
    "advnum_f",  // 77
    "decnum_f",  // 78
    "equnum_f",  // 79
    "amount_f",  // 80
    "advnum_0",  // 81
    "decnum_0",  // 82
    "equnum_0",  // 83
    "amount_0",  // 84
    "marketname",  // 85
    "marketshortname",  // 86
    "avgbuy",  // 87
    "avgsell",  // 88
    "allbuyvol",  // 89
    "allsellvol",  // 90
    "buyerder",  // 91
    "sellorder",  // 92
    "midbuyodr",  // 93
    "bigbuyodr",  // 94
    "hugebuyodr",  // 95
    "midsellodr",  // 96
    "bigsellodr",  // 97
    "hugesellodr",  // 98
    "entallbuyorder",  // 99
    "entallsellorder",  // 100
    "entorderdiff",  // 101
    "enteatorder",  // 102
    "entspitorder",  // 103
    "enteatordervol",  // 104
    "entspitordervol",  // 105
    "enteatavgvol",  // 106
    "entspitavgvol",  // 107
    "memo",  // 108
    "warrantnum",  // 109
    "updnspeed1",  // 110
    "updnspeed2",  // 111
    "updnspeed3",  // 112
    "updnspeed4",  // 113
    "updnspeed5",  // 114
    "volunit",  // 115
    "tradeunit",  // 116
    "pricediff",  // 117
    "pri_rev",  // 118
    "time",  // 119
    "crossvalue",  // 120
    "inc_vol",  // 121
    "addself_time",  // 122
};

// Keys 0 to 50, in order.
constexpr const char* kFinance2Fields[] = {
    "pubdate",  // 0
    "repdate",  // 1
    "floatdate",  // 2
    "earnps",  // 3
    "assetps",  // 4
    "rona",  // 5
    "cashps",  // 6
    "accufundps",  // 7
    "unapproprofitps",  // 8
    "rateonequity",  // 9
    "profitinc",  // 10
    "incomeinc",  // 11
    "grossprofit",  // 12
    "adjassetps",  // 13
    "asset",  // 14
    "floatasset",  // 15
    "fixedasset",  // 16
    "intasset",  // 17
    "floatdebet",  // 18
    "longdebet",  // 19
    "alldebet",  // 20
    "hoderequity",  // 21
    "capitalfund",  // 22
    "cashfloat",  // 23
    "investfloat",  // 24
    "raisefloat",  // 25
    "cashinc",  // 26
    "mainincome",  // 27
    "mainprofit",  // 28
    "tradeprofit",  // 29
    "investprofit",  // 30
    "otherbalance",  // 31
    "allprofit",  // 32
    "netprofit",  // 33
    "unapproprofit",  // 34
    "totalshare",  // 35
    "norestrictshare",  // 36
    "ashare",  // 37
    "bshare",  // 38
    "foreignshare",  // 39
    "otherfloatshare",  // 40
    "restrictshare",  // 41
    "nationshare",  // 42
    "natcorpshare",  // 43
    "domestcorpshare",  // 44
    "domestindshare",  // 45
    "otherlaunchshare",  // 46
    "raisecorpshare",  // 47
    "foreigncorpshare",  // 48
    "foreingIndshare",  // 49
    "preforothershare",  // 50
};

// One row maps every period code from first to last, both included, to a single answer; a single
// code has first equal to last.
struct PeriodAnswer {
  int32_t first, last, answer;
};

// The rows do not overlap, so their order does not affect the result. Answers repeat: period 14
// and the range 2001 to 3000 both give 11, so an answer cannot be turned back into a period. A new
// row needs a non-negative answer, because DATATYPE takes a negative one to mean that no row
// matched.
constexpr PeriodAnswer kDatatypes[] = {
    {0, 0, 2},
    {1, 1, 1},
    {2, 2, 3},
    {3, 3, 4},
    {4, 4, 5},
    {5, 5, 6},
    {6, 6, 7},
    {7, 7, 8},
    {8, 8, 9},
    {9, 9, 10},
    {10, 10, 13},
    {11, 11, 14},
    {12, 12, 12},
    {13, 13, 0},
    {14, 14, 11},
    {1001, 1300, 15},
    {2001, 3000, 11},
};
// clang-format on

}  // namespace

// The table starts at key 3, so the index is the key less 3: key 7 reads index 4, "new", and key
// 122 reads index 119, the last. An entry added in the middle would shift the meaning of every
// later key.
const char* DynainfoField(int32_t key) {
  // Both ends are tested before the subtraction, since key 2 would otherwise index -1. DYNAINFO
  // turns the null into an answer of 0.
  if (key < kFirstDynainfoKey || key > kLastDynainfoKey) return nullptr;
  return kDynainfoFields[key - kFirstDynainfoKey];
}

// These keys name "marketname", "marketshortname", "time" and "addself_time". The numbers are
// written out here apart from the table, so the two have to be kept in step: a key missing here
// would be read as a number by DYNAINFO.
bool IsDynainfoTextKey(int32_t key) { return key == 85 || key == 86 || key == 119 || key == 122; }

// This table starts at key 0, so the key is the index itself: key 3 gives "earnps".
const char* Finance2Field(int32_t key) {
  if (key < 0 || key > kLastFinance2Key) return nullptr;
  return kFinance2Fields[key];
}

// Scans the rows from the top and takes the first match: 1200 gives 15, 2500 gives 11, and 1000
// falls between rows and gives -1.
int32_t DatatypeOfPeriod(int32_t period) {
  for (const PeriodAnswer& row : kDatatypes)
    if (period >= row.first && period <= row.last) return row.answer;
  // No row answers -1, so it cannot be confused with a real answer, whereas 0 could.
  return -1;
}

// Has to equal kLastDynainfoKey - kFirstDynainfoKey + 1, which is 120, or DynainfoField's range
// check no longer fits the table.
size_t DynainfoFieldCount() { return std::size(kDynainfoFields); }
// Keys from 0 to kLastFinance2Key need 51 entries.
size_t Finance2FieldCount() { return std::size(kFinance2Fields); }
// Counts rows, not period codes: the 17 rows cover 15 single codes and two ranges.
size_t DatatypeRowCount() { return std::size(kDatatypes); }

}  // namespace qor_formula
