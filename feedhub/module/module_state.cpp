/*
 * Holds the module state in a function-local static and attaches the log's configuration; the
 * default mask is set before the log is fetched, because only the log's constructor reads it.
 */
#include "feedhub/module/module_state_internal.h"

#include "base/log/qor_log.h"
#include "feedhub/module/feedhub_log_internal.h"

namespace feedhub {

ModuleState& GetModuleState() {
  static ModuleState state;
  return state;
}

void AttachModuleLog(const char* category) {
  const char* name = category ? category : "FeedHub";
  SetDefaultLogMask(kDefaultLogMask);
  FeedHubLogger().AttachXml("datamodule.xml", name, false);
  GetModuleState().log_category = name;
  FeedHubLog::GetInstance()->ResetBuffer();
}

}  // namespace feedhub
