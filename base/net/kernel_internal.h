// A kernel instance (dm_kernel.h) inside: the event thread, the executor
// whose thread delivers every event, and the maps of what is registered on
// the event base.
//
// Threads: the maps, the counters and the started flag are guarded by
// `lock`, which any thread takes; it is never held while a user callback
// runs. Lock order: `lock`, then a connection's lock (its output buffer's),
// then the executor's. A connection's callbacks on the event thread, which
// hold the connection's lock, never take `lock`; a listener's accept
// callback takes it under the listener's lock, which nothing holding `lock`
// takes while the event thread runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "base/log/qor_log.h"
#include "base/net/cmd_executor.h"
#include "base/net/dm_kernel.h"
#include "base/net/event_thread_internal.h"
#include "base/runtime/critical_section.h"

struct event_base;
struct evdns_base;

namespace qor_base {

struct SocketRecord;
struct TimerRecord;
struct DnsRecord;

class CDMEvent {
 public:
  explicit CDMEvent(QorLog* log);
  ~CDMEvent();
  CDMEvent(const CDMEvent&) = delete;
  CDMEvent& operator=(const CDMEvent&) = delete;

  void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // Queues a command on the executor (priorities of CCmdExecutor). One the
  // executor does not take is deleted, and logged when it carried an event.
  void Queue(CmdBase* cmd, int priority);

  // Under `lock`: whether socket, timer and resolution calls may use the
  // event base.
  bool ready() const { return started && event_thread && event_thread->base(); }
  event_base* base() const { return event_thread->base(); }

  // Under `lock`: a socket id that names nothing registered (never 0 nor
  // 0xFFFFFFFF).
  uint32_t NewSocketId();

  QorLog* const log;
  CCmdExecutor executor;
  std::atomic<DMMsgProc> msg_proc;

  // On a cache line of its own with what it guards: the delivery thread
  // takes it for every packet while the event thread reads the executor
  // above for every packet it queues.
  alignas(64) CriticalSection lock;
  bool started = false;
  std::unique_ptr<CEventThread> event_thread;
  evdns_base* dns = nullptr;                  // made on first use
  std::map<uint32_t, SocketRecord*> sockets;  // connections, listeners, accepted sockets
  std::map<int, TimerRecord*> timers;
  std::map<int, DnsRecord*> resolutions;
  int next_timer_id = 1;
  int next_dns_id = 1;
  uint32_t next_socket_id = 1;
  // Closed connections still writing their output out (socket_internal.h's
  // CloseSocketAfterOutput): out of the map, touched on the event thread
  // only, and at the instance's end once that thread has stopped.
  std::set<SocketRecord*> flushing;
  // Lookups the resolver has not yet called back for.
  std::atomic<int> pending_lookups{0};
};

inline CDMEvent* Kernel(void* handle) { return static_cast<CDMEvent*>(handle); }

// Before the event thread stops: has the resolver call back for every
// lookup still running (its answer is dropped), as it does so only from the
// event loop.
void CancelLookups(CDMEvent& kernel);

// DMUninitKernel's part for each kind of record, on the calling thread with
// the event thread stopped and `lock` held.
void CloseAllSockets(CDMEvent& kernel);
void FreeAllTimers(CDMEvent& kernel);
void FreeResolver(CDMEvent& kernel);

}  // namespace qor_base
