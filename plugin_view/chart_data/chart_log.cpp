#include "plugin_view/chart_data/chart_log.h"

#include "core/runtime/log_helper.h"

namespace qor_chart {

namespace {

struct AttachedLog {
  AttachedLog() { qor_core::LogHelper::AttachConfig(log, "pluginCharting.xml", "pluginCharting", true); }
  qor_base::QorLog log;
};

// Made during the module's static initialisation, before any singleton of
// the module, and destroyed after them.
AttachedLog g_chart_log;

}  // namespace

qor_base::QorLog& ChartLog() { return g_chart_log.log; }

}  // namespace qor_chart
