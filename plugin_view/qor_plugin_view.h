// libqor_plugin_view.so: the charts, the information panels and the plug-in
// views a page lays out. Here so far: what every chart holds its numbers in
// (series, indicator titles, the indicator catalogue read from
// configuration, the option and run-description records, the data source
// with its trading-session arithmetic), the chart helpers they share, the
// chart data manager that requests a chart's data and parses the answers
// into its data source, the common data manager with its per-bar
// calculation units, the script object and client those units' scripts run
// with, and the formula data manager whose indicators run as formulas in
// the calculation centre.
//
// Names: qor_chart. Everything runs on the UI thread unless a header says
// otherwise; nothing here takes a lock but the script object and client. Failures give defaults, never
// errors, as each header states. Text is GBK. Headers named *_internal.h
// are the library's own.
#pragma once

// Chart helpers.
#include "plugin_view/chart/find_data_by_time.h"   // FindDataByTime: a record at a time
#include "plugin_view/chart/no_case.h"             // NoCaseLess, NoCaseMap: names without case
#include "plugin_view/chart/period_name.h"         // GetPeriodName: the k_period texts
#include "plugin_view/chart/read_named_element.h"  // ReadNamedElementText: a record's value
#include "plugin_view/chart/table_reader.h"        // TableReader: answer cells by column name

// Series, titles and their look.
#include "plugin_view/chart_data/indice_title.h"  // IndiceTitle: an indicator and its values
#include "plugin_view/chart_data/series.h"        // QorFloatData, QorIndiceData, GetMinValue
#include "plugin_view/chart_data/series_style.h"  // GetIndiceColor, BlendColor, ParseMainPictType

// The indicator catalogue.
#include "plugin_view/chart_data/indice_library.h"  // QorIndiceLibrary: the catalogue
#include "plugin_view/chart_data/indice_records.h"  // IndiceDesc, IndiceOutput ...: its records
#include "plugin_view/chart_data/indice_text.h"     // export, colour and parameter texts

// The chart's environment.
#include "plugin_view/chart_data/chart_options.h"        // ChartOptions: options, view settings
#include "plugin_view/chart_data/environment_records.h"  // AddEnvironmentParam ...: indicator runs

// The data source.
#include "plugin_view/chart_data/chart_records.h"    // ObjectInfo, MarketInfo ..., period codes
#include "plugin_view/chart_data/data_source.h"      // QorDataSource: all one chart shows
#include "plugin_view/chart_data/period_title.h"     // GetPeriodTitle: "日线", "60分钟线"
#include "plugin_view/chart_data/template_files.h"   // GetUserDataFolder, InsertSortedUnique
#include "plugin_view/chart_data/trading_session.h"  // GetSessionMinutes, GetTradeDate ...

// The chart data manager.
#include "plugin_view/chart_data/chart_log.h"       // ChartLog: the "pluginCharting" log
#include "plugin_view/chart_data/common_dataman.h"  // QorCommonDataman: units and local indicators
#include "plugin_view/chart_data/dataman.h"         // QorDataman: requests and answers of a chart

// Per-bar calculation units.
#include "plugin_view/calc_units/calculate_unit.h"    // ICalculateUnit, the unit registry, UnitContext
#include "plugin_view/calc_units/script_calc_unit.h"  // CScriptCalcUnit: a unit run by a script
#include "plugin_view/calc_units/script_client.h"     // QorScriptClient: a unit's script tasks
#include "plugin_view/calc_units/script_object.h"     // QorScriptObject: what the script calls back

// Indicators run as formulas in the calculation centre.
#include "plugin_view/chart_data/formula_dataman.h"  // QorFormulaDataman: charts with formulas
#include "plugin_view/chart_data/formula_period.h"   // ToDataPeriod: chart periods for formulas
#include "plugin_view/chart_data/script_client.h"    // ScriptClient: a formula run's client
