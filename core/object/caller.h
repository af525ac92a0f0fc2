// The caller rule: every command and invoke call through qor_core carries
// where it came from, and a method's mark says which callers it admits.
//
// Callers. kInProcess is the system's own code; kScript the calculation
// centre's script runtimes (a script's `this` calls); kPageScript the
// browser host's page-script and data objects; kCommandCentre the main
// application over the link. The caller is set where the call comes in (the
// CmdInvokeProxy that sends it, the link that receives it) and kept by the
// command through posting, fan-out to several targets and the scheduler.
// What a handler then calls on its own, through a proxy of its own, is
// in-process.
//
// Marks (Func_Info::flags, func_info.h):
//   none                     every caller
//   kFuncInProcessOrScript   in-process and script: the methods a script
//                            object offers its own script
//   kFuncInProcessOnly       in-process only: a method that takes, returns
//                            or writes through a handle-table id, or runs a
//                            text as page script (it wins over the other)
// A call its mark does not admit runs nothing: the call answers false (the
// int 6 in its result, also over the link) and logs one line naming the
// method and the caller.
#pragma once

#include <cstdint>

#include "core/object/func_info.h"
#include "qor_core_export.h"

namespace obj_system {

enum class Caller : int32_t {
  kInProcess = 0,
  kScript = 1,
  kPageScript = 2,
  kCommandCentre = 3,
};

// Whether a method of those flags admits the caller.
constexpr bool Admits(uint32_t flags, Caller caller) {
  if (caller == Caller::kInProcess) return true;
  if (flags & kFuncInProcessOnly) return false;
  if (flags & kFuncInProcessOrScript) return caller == Caller::kScript;
  return true;
}

// The caller's name for log lines (GBK): "进程内", "脚本", "页面脚本",
// "命令中心"; "未知调用方" for a value outside the enum.
QOR_CORE_API const char* CallerName(Caller caller);

}  // namespace obj_system
