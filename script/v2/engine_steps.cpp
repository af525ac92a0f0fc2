// The second script language's place in the calculation centre: its code
// kind (a compiled Module) and its start step, registered when the library
// loads.
#include <cstring>

#include "script/calc/calculate_center.h"
#include "script/calc/module_log.h"
#include "script/calc/rcode.h"
#include "script/v2/builtins_internal.h"
#include "script/v2/code_internal.h"
#include "script/v2/sources_internal.h"

namespace qor_script_v2 {

namespace {

void DeleteModule(void* payload) { delete static_cast<Module*>(payload); }

// The parser's tables are constant data; the step checks the rules they
// must keep (no built-in holds "end", where a host cuts a function; none
// takes more arguments than the runtime passes) and settles the local
// script folder before the first run.
bool Start() {
  for (int32_t i = 0; i < BuiltinCount(); ++i) {
    if (std::strstr(BuiltinAt(i).name, "end") || BuiltinAt(i).argc > kMaxBuiltinArguments) {
      QOR_SCRIPT_LOG(kError, "脚本语言v2：内置函数%s不合规则", BuiltinAt(i).name);
      return false;
    }
  }
  Sources::Shared();
  return true;
}

const bool g_registered =
    qor_calculate::RegisterCodeKind(qor_calculate::kCodeScriptV2, &DeleteModule) &&
    qor_calculate::RegisterCenterStep(qor_calculate::kStepScriptV2, "script_v2", &Start, nullptr);

}  // namespace

}  // namespace qor_script_v2
