// The chart log of libqor_plugin_view.so: one logger, made when the module
// loads and attached to the configuration "cfg\log\pluginCharting.xml" with
// its category "pluginCharting" (every category of the file when that one
// cannot be attached). The chart data managers write to it. It lives until
// the module unloads, after every singleton of the module; any thread may
// log.
#pragma once

#include "base/log/qor_log.h"

namespace qor_chart {

qor_base::QorLog& ChartLog();

}  // namespace qor_chart

#define QOR_CHART_LOG(level, ...) ::qor_chart::ChartLog().OutputA(::qor_base::QorLog::level, __VA_ARGS__)
