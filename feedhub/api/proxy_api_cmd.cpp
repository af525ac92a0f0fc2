/*
 * Unpacks a command's argument words and calls the data manager's operation for its type. The
 * result is stored for the waiting export, and the deferred events are drained either in Execute
 * or, for an asynchronous request, in the tail that TakeTail names.
 */
#include "feedhub/api/proxy_api_cmd_internal.h"
#include "feedhub/service/service_internal.h"

namespace feedhub {

namespace {
// The reverse of Word in feedhub_api.cpp: T has to be the pointer type that was packed at that
// position.
template <typename T>
T As(intptr_t value) {
  return reinterpret_cast<T>(value);
}
}  // namespace

int ProxyApiCmd::Execute() {
  CDataManager& manager = CDataManager::GetInstance();
  const auto& a = args_;
  // Narrows a word back to the 32-bit id it was packed from; used for request and group ids.
  auto id = [&](size_t i) { return static_cast<int32_t>(a[i]); };
  switch (type_) {
    case kCmdCreateRoot:
      result_ = manager.CreateRoot(As<const char*>(a[0]), As<DSResponseCallback>(a[1]), As<void*>(a[2]));
      break;
    case kCmdCreateSub: result_ = manager.CreateSub(As<int32_t*>(a[0]), As<const char*>(a[1])); break;
    case kCmdCancelAll: result_ = manager.CancelAll(As<int32_t*>(a[0])); break;
    case kCmdDestroy: result_ = manager.Destroy(As<int32_t*>(a[0])); break;
    case kCmdSyncReq:
      result_ = manager.SyncReq(As<int32_t*>(a[0]), As<const char*>(a[1]), As<DSResponse*>(a[2]));
      break;
    case kCmdAsyncReq:
      result_ = manager.AsyncReq(As<int32_t*>(a[0]), As<const char*>(a[1]), As<DSResponse*>(a[2]),
                                 As<DSResponseCallback>(a[3]), As<void*>(a[4]));
      break;
    case kCmdCancelReq: result_ = manager.CancelReq(id(0)); break;
    case kCmdGroupCreate:
      result_ = manager.GroupCreate(As<int32_t*>(a[0]), As<DSResponseCallback>(a[1]), As<void*>(a[2]));
      break;
    case kCmdGroupReq:
      result_ = manager.GroupReq(id(0), As<const char*>(a[1]), As<DSResponse*>(a[2]));
      break;
    case kCmdGroupEnd: result_ = manager.GroupEnd(id(0)); break;
    case kCmdGroupCancel: result_ = manager.GroupCancel(id(0)); break;
    case kCmdGroupDestroy: result_ = manager.GroupDestroy(id(0)); break;
    case kCmdShutdown:
      manager.Shutdown();
      result_ = 0;
      break;
    // An unknown type leaves result_ at its initial -1.
    default: break;
  }
  if (type_ != kCmdAsyncReq) DeferredEventQueue::GetInstance().Drain();
  return result_;
}

// Has to agree with the test at the end of Execute, so that each type drains the queue in exactly
// one of the two places.
CmdTail ProxyApiCmd::TakeTail() {
  return type_ == kCmdAsyncReq ? &CDataManager::ReleaseKeptAndDrain : nullptr;
}

}  // namespace feedhub
