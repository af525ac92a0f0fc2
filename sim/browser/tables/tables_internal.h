// The call tables of sim_browser, one function per interface, each in a file
// of its own here; call_tables.cpp lists them.
#pragma once

#include "sim/browser/call_table.h"

namespace sim_browser {

InterfaceTable SupportsTable();
InterfaceTable RunnableTable();
InterfaceTable TestComponentTable();
InterfaceTable WatchlistPortTable();

}  // namespace sim_browser
