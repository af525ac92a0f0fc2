// The column format functions and their registry: a process-wide map from
// function name to the function and its parameter factory (or none), built
// once on first use, and the default function of each column meaning.
// Every function follows FormatFunc (table_format_internal.h) and keeps no
// state between calls; any thread may call them.
#pragma once

#include <string>

#include "core/format/table_format_internal.h"

namespace qor_core {

struct FormatFuncEntry {
  FormatFunc func = nullptr;
  FuncParamFactory factory = nullptr;  // null: the function takes no parameter
};

// Null for a name that is not registered.
const FormatFuncEntry* FindFormatFunc(const std::string& name);
// The function of a column meaning (0 to 25); cfmt_raw for any other code.
FormatFunc DefaultFormatFunc(int meaning);

// The dash of a zero or missing value ("—").
extern const char kDash[];

#define QOR_CFMT(name) \
  int name(FormatBuffer& out, CTableFormat& format, table_t* table, int row, int col, int element)

QOR_CFMT(cfmt_raw);
QOR_CFMT(cfmt_obj);
QOR_CFMT(cfmt_time);
QOR_CFMT(cfmt_price);
QOR_CFMT(cfmt_updn);
QOR_CFMT(cfmt_updnratio);
QOR_CFMT(cfmt_updnrat);
QOR_CFMT(cfmt_exchange);
QOR_CFMT(cfmt_exratio);
QOR_CFMT(cfmt_volume);
QOR_CFMT(cfmt_inner);
QOR_CFMT(cfmt_outter);
QOR_CFMT(cfmt_amount);
QOR_CFMT(cfmt_allvalue);
QOR_CFMT(cfmt_floatvalue);
QOR_CFMT(cfmt_nowvol);
QOR_CFMT(cfmt_tickcount);
QOR_CFMT(cfmt_industry);
QOR_CFMT(cfmt_updnspeed);
QOR_CFMT(cfmt_updnspeedrat);
QOR_CFMT(cfmt_hilowratio);
QOR_CFMT(cfmt_hilowrat);
QOR_CFMT(cfmt_volratio);
QOR_CFMT(cfmt_propri);
QOR_CFMT(cfmt_prirev);
QOR_CFMT(cfmt_wantratio);
QOR_CFMT(cfmt_wantrat);
QOR_CFMT(cfmt_wantdiff);
QOR_CFMT(cfmt_histbuysell);
QOR_CFMT(cfmt_url);
QOR_CFMT(cfmt_directory);
QOR_CFMT(cfmt_volpertick);
QOR_CFMT(cfmt_mintime);
QOR_CFMT(cfmt_sectime);
QOR_CFMT(cfmt_minvolume);
QOR_CFMT(cfmt_mintick);
QOR_CFMT(cfmt_tickvolume);
QOR_CFMT(cfmt_default_volume);

}  // namespace qor_core
