// qor_core's wrappers of the configuration-rule engine of qor_base
// (base/config/cfg_rules.h), with qor_core's request callback: a request
// text of the rules is answered by feedhub's syncReqData on the root proxy
// (id 0), and the table of the answer is handed to the engine; a failed
// request or an exception answer gives none.
//
// The engine has no lock of its own; these wrappers and qor_core's table
// formatting call it under one lock of qor_core, so any thread may use
// them. Results are the engine's.
#pragma once

#include "base/config/cfg_rules.h"
#include "qor_core_export.h"

namespace qor_core {

QOR_CORE_API int InitCfgRules(const char* folder);
QOR_CORE_API int CreateCfgCategory(const char* name);
QOR_CORE_API int DestroyCfgCategory(int handle);
QOR_CORE_API int GetCfgRule(int handle, const char* target, const char* condition, qor_base::Rule* out);
QOR_CORE_API int QueryCfgCategory(int handle, qor_base::CfgCategory* out);
QOR_CORE_API int QueryCfgCategory(const char* name, qor_base::CfgCategory* out);

}  // namespace qor_core
