// feedhub's C API: the module's start and stop, and the calls on proxies,
// requests and groups. Each call but the first two runs on feedhub's
// network kernel command thread and blocks its caller until it is done;
// every one answers -1 while feedhub is not initialised. Proxy id 0 is the
// root proxy. Texts are GBK (or UTF-8 where the proxy says so).
#pragma once

#include <cstdint>

#include "feedhub/response/ds_response.h"
#include "feedhub_export.h"

extern "C" {

// The previous state: 0 the first time, 1 when already initialised.
// mode 1: callbacks arrive through a window of this thread.
FEEDHUB_API int FeedHubInitialize(const char* category, int mode);
// Closes every proxy, request and group, then stops the kernel and the
// callback executor; a later FeedHubInitialize starts clean.
FEEDHUB_API void FeedHubUninitialize();
// Does nothing; kept for callers that link it.
FEEDHUB_API void ProxySetTestHwnd();

FEEDHUB_API int proxyCreateRoot(const char* config, DSResponseCallback callback, void* user);
FEEDHUB_API int proxyCreateSub(int parent_id, const char* config);
FEEDHUB_API int proxyCancelAllReq(int proxy_id);
FEEDHUB_API int proxyDestroy(int proxy_id);
// The request id, -3 when no answer came or it is an exception, -2 on
// failure.
FEEDHUB_API int syncReqData(int proxy_id, const char* request, DSResponse* response);
// The request id (-2 on failure); answers come to the callback.
FEEDHUB_API int asyncReqData(int proxy_id, const char* request, DSResponse* response,
                             DSResponseCallback callback, void* user);
FEEDHUB_API int cancelReq(int request_id);
FEEDHUB_API int groupCreate(int proxy_id, DSResponseCallback callback, void* user);
FEEDHUB_API int groupAsyncReqData(int group_id, const char* request, DSResponse* response);
FEEDHUB_API int groupReqEnd(int group_id);
FEEDHUB_API int groupCancel(int group_id);
FEEDHUB_API int groupDestroy(int group_id);

}  // extern "C"
