// The configuration-rule engine as qor_core uses it: one lock around every
// call into it (the engine takes none and is used from the UI thread and
// the pool threads), and the "DataFormat" category of the table formatting,
// made once and kept until the module unloads, whose data requests are
// fetched once per request text and kept (a failure as none) until the
// module unloads.
//
// Lock order: the engine lock, then the request cache's lock; neither is
// held while a request is sent except the engine lock around a rule query.
#pragma once

#include <mutex>

#include "base/config/cfg_rules.h"
#include "base/table/table.h"

namespace qor_core {

std::mutex& CfgEngineLock();

// The table of a request of the rules (the answer's, now the caller's), or
// null for a failed request or an exception answer.
void* RequestRuleData(const char* request);

// The rule of the "DataFormat" category for the target and condition text,
// under the engine lock; the engine's result.
int GetDataFormatRule(const char* target, const char* condition, qor_base::Rule* out);
// The cached answer of a request text: a copy the caller owns, or null.
table_t* FetchDataFormatTable(const char* request);

}  // namespace qor_core
