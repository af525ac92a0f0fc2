// libqor_formula.so: the formula runtime and its built-in functions. Generated
// formula code loads it through LuaJIT's FFI (ffi.load('qor_formula')) and
// calls its plain C exports on memory blocks; the calculation centre creates
// and drives run environments and hands the translator the catalogue.
//
// The runtime's classes are in qor_formula::; the exports for generated code,
// DataPeriod, RUN_TYPE and the period helpers are global. Built-ins report no
// errors; the runtime logs on its module log. Text is GBK. Each header below
// states its own contract; headers named *_internal.h are the library's own.
#pragma once

// The runtime.
#include "formula/runtime/data_center.h"      // the one store of market data, its requests and reads
#include "formula/runtime/data_group.h"       // an environment's data registrations in batches
#include "formula/runtime/data_period.h"      // bar periods, their seconds and texts, StrtoKey
#include "formula/runtime/entry_points.h"     // Output, IsRegistered, the Regist* entry points
#include "formula/runtime/environment.h"      // the run environment of one indicator
#include "formula/runtime/field_data.h"       // cached field buffers, field data and read ranges
#include "formula/runtime/formula_manager.h"  // the function catalogue and its lookup
#include "formula/runtime/lua_prelude.h"      // what a LuaJIT state runs before generated code
#include "formula/runtime/mem_block.h"        // memory blocks and their routines
#include "formula/runtime/merge_req_group.h"  // request merging and the data groups' request strings
#include "formula/runtime/module_log.h"       // the module's log
#include "formula/runtime/observer.h"         // the observer of data arrivals
#include "formula/runtime/result_table.h"     // result tables as handle-table ids

// The built-ins.
#include "formula/builtins/bar_functions.h"      // bar readers, candle tests, BARSTATUS, REQDATA
#include "formula/builtins/builtin_frame.h"      // catalogue records and registration routines
#include "formula/builtins/cost_functions.h"     // MAXCYC, CYC, CYW, LFS and the record-less COST exports
#include "formula/builtins/dividend_functions.h"  // DIVIDEND, DIVIDBARS, SPLIT, SPLITBARS from the events
#include "formula/builtins/drawing_functions.h"  // DRAWTEXT .. DRAWGBK into the draw records
#include "formula/builtins/index_functions.h"    // INDEXO .. INDEXDEC, the index lined up with the bars
#include "formula/builtins/level_two_functions.h"  // ALLASKVOL .. BIDPRICE, the order book
#include "formula/builtins/memory_functions.h"   // AllocMem, AllocMemWithInit, CloneMem, FillMem, FreeMem
#include "formula/builtins/operator_functions.h"  // GT .. POW, MAX, MIN, CROSS, IF, IFS and the conditions
#include "formula/builtins/order_flow_functions.h"  // BUYVOL .. WIDTHDRAWORDER, the tick and order flow
#include "formula/builtins/regression_functions.h"  // COVAR, RELATE, BETA2, BETA, BETAUP, BETADOWN
#include "formula/builtins/security_info_functions.h"  // CAPITAL .. FINANCE2, facts of the security and the run
#include "formula/builtins/statistics_functions.h"  // STD .. SLOPE over moving windows
#include "formula/builtins/swing_functions.h"       // SAR, ZIG and the turns, peaks and troughs
#include "formula/builtins/time_functions.h"      // TIME .. LYEAR, the date and time conversions, BARPOS
#include "formula/builtins/trend_functions.h"     // PVI, NVI, ZLSHORT, QIAN, LON, SHO, KVTR
#include "formula/builtins/unary_functions.h"     // ASSIGN .. NOT
#include "formula/builtins/window_functions.h"  // MA, SUM, COUNT, REF, HHV, LLV, EMA, SMA and the other windows
