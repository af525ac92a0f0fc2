/*
 * Maps each Caller to a fixed text; numbers outside the enum match no case and reach the last
 * return.
 */
#include "core/object/caller.h"

namespace obj_system {

const char* CallerName(Caller caller) {
  switch (caller) {
    case Caller::kInProcess: return "进程内";
    case Caller::kScript: return "脚本";
    case Caller::kPageScript: return "页面脚本";
    case Caller::kCommandCentre: return "命令中心";
  }
  return "未知调用方";
}

}  // namespace obj_system
