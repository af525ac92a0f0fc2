// How every API call reaches the kernel command thread: the export packs
// its arguments, pointer-wide, into a ProxyApiCmd on its own stack and runs
// it with DMSyncCommand; there the command calls the data manager's
// operation of its type and drains the deferred event queue. asyncReqData
// leaves its request's release and that drain to the command's tail
// (cmd_base.h): its caller has the id by then, and the next command finds
// both done.
//
// The data manager holds the root proxy and checks every id: proxy id 0
// is the root, negative and unknown ids are refused with a log line. Kernel
// command thread only; no lock.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "base/net/cmd_base.h"
#include "feedhub/response/ds_response.h"

namespace feedhub {

class FeedHub;
class RootProxy;
class Service;

enum ApiCmdType : int32_t {
  kCmdCreateRoot = 0,
  kCmdCreateSub = 1,
  kCmdCancelAll = 2,
  kCmdDestroy = 3,
  kCmdSyncReq = 4,
  kCmdAsyncReq = 5,
  kCmdCancelReq = 6,
  kCmdGroupCreate = 7,
  kCmdGroupReq = 8,
  kCmdGroupEnd = 9,
  kCmdGroupCancel = 10,
  kCmdGroupDestroy = 11,
  kCmdShutdown = 12,  // closes the root and everything below it
};

// Aligned to a cache line, everything the command thread reads and writes
// in two lines (the bases in the first, the fields below in the second):
// the caller's thread has just written them, and each line crosses to the
// command thread once.
class alignas(64) ProxyApiCmd : public CmdBaseEx {
 public:
  // The most arguments an operation takes (asyncReqData's five).
  static constexpr size_t kMaxArgs = 5;

  // Arguments past kMaxArgs are dropped; missing ones are 0. Kept in the
  // command itself: every export makes one, and the caller waits for it.
  ProxyApiCmd(int32_t type, std::initializer_list<intptr_t> args) : type_(type) {
    std::copy_n(args.begin(), std::min(args.size(), kMaxArgs), args_.begin());
  }
  // An operation on a proxy: the first argument is the address of the
  // command's own copy of the proxy id, which the operation may rewrite (0
  // becomes the root's id); the others follow it.
  ProxyApiCmd(int32_t type, int32_t proxy_id, std::initializer_list<intptr_t> rest)
      : type_(type), proxy_id_(proxy_id) {
    args_[0] = reinterpret_cast<intptr_t>(&proxy_id_);
    std::copy_n(rest.begin(), std::min(rest.size(), kMaxArgs - 1), args_.begin() + 1);
  }
  int Execute() override;
  CmdTail TakeTail() override;
  int32_t result() const { return result_; }

 private:
  int32_t type_;
  int32_t result_ = -1;
  int32_t proxy_id_ = 0;
  std::array<intptr_t, kMaxArgs> args_{};
};
static_assert(sizeof(ProxyApiCmd) <= 128, "the command fills two lines at most");

class CDataManager {
 public:
  static CDataManager& GetInstance();

  int32_t CreateRoot(const char* config, DSResponseCallback callback, void* user);
  int32_t CreateSub(int32_t* parent_id, const char* config);
  int32_t CancelAll(int32_t* proxy_id);
  int32_t Destroy(int32_t* proxy_id);
  int32_t SyncReq(int32_t* proxy_id, const char* text, DSResponse* response);
  int32_t AsyncReq(int32_t* proxy_id, const char* text, DSResponse* response, DSResponseCallback callback,
                   void* user);
  int32_t CancelReq(int32_t request_id);
  int32_t GroupCreate(int32_t* proxy_id, DSResponseCallback callback, void* user);
  int32_t GroupReq(int32_t group_id, const char* text, DSResponse* response);
  int32_t GroupEnd(int32_t group_id);
  int32_t GroupCancel(int32_t group_id);
  int32_t GroupDestroy(int32_t group_id);
  // Destroys the root with every proxy, request and group below it.
  void Shutdown();

  // A command's tail: releases what Keep holds, then drains the deferred
  // event queue.
  static void ReleaseKeptAndDrain();

  RootProxy* root() const { return root_.get(); }

 private:
  // The proxy of the id (0: the root), or null with its log line.
  FeedHub* Resolve(const char* operation, int32_t* id);
  void CloseTree(FeedHub* proxy);
  // Holds the service until the command's tail.
  void Keep(std::shared_ptr<Service> service);

  std::shared_ptr<RootProxy> root_;
  std::shared_ptr<Service> kept_;
};

}  // namespace feedhub
