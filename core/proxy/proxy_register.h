// cmd_system::ProxyRegister makes the process known to the main
// application's command centre and keeps the centre's picture of it current.
// BeginProxy starts the link (core/link/ipc_socket.h) and the scheduler;
// each time the link connects it sends the registration (type 1), every
// template (type 2) and the whole object tree (type 3). Afterwards it reports
// each template added (2) and object added (11) or removed (12), sends the
// scheduler's remote commands (4), sends the tree again when the centre asks
// (3), and ends with a handshake (8) that carries a token of this process (a
// handle-table id), never an address.
//
// Sending follows one rule: while the link is not connected a connect is
// started and the message is dropped; the next connection sends everything
// again, so the centre's picture recovers.
//
// BeginProxy and EndProxy run on the caller's thread (the host's UI
// thread); the registration and the type-3 and type-8 handlers on the link's
// delivery thread; template and tree reports on the thread that changes the
// registry, under its lock. A proxy is begun once and ended once in a
// process's life.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/runtime/lazy_singleton.h"
#include "base/table/table.h"
#include "core/link/ipc_socket.h"
#include "platform/win/handle_table.h"
#include "platform/win/window_types.h"
#include "qor_core_export.h"

class IQorObject;

namespace obj_system {
class ObjectManager;
class TemplateManager;
struct Obj_Template_Info;
void RemoveFromTree(IQorObject* object);
}  // namespace obj_system

namespace cmd_system {

class CmdScheduler;
class QorCommand;

class QOR_CORE_API ProxyRegister {
 public:
  static ProxyRegister* GetInstance();
  ~ProxyRegister();
  ProxyRegister(const ProxyRegister&) = delete;
  ProxyRegister& operator=(const ProxyRegister&) = delete;

  // Starts the link (its connect; registration follows the connection) and
  // the scheduler for the UI window, whose procedure must pass every message
  // 1025 to CmdScheduler::ExecuteCommand. The scheduler's result; true at
  // once when begun already.
  bool BeginProxy(obj_system::ObjectManager* manager, win::HWND window);
  // Says goodbye (at most 4000 ms, not at all while disconnected), closes the
  // link and frees its kernel instance, then stops the scheduler.
  void EndProxy();

  bool RegIPCListener(int type, IPCSocket::ReadHandler handler, void* user);
  bool UnregIPCListener(int type);
  void AddIPCStatusListener(IPCSocket::StatusListener listener, void* user);
  bool RemoveIPCStatusListener(IPCSocket::StatusListener listener);

 protected:
  friend class obj_system::ObjectManager;
  friend class obj_system::TemplateManager;
  friend class CmdScheduler;
  friend void obj_system::RemoveFromTree(IQorObject* object);

  bool RegisterToMain();
  bool RegisterObjTemplate();
  void AddObjTemplate(const obj_system::Obj_Template_Info* info);
  void RemoveObjTemplate(const obj_system::Obj_Template_Info* info);
  void UpdateObjInsTreeView();
  void AddObjInsToTreeView(IQorObject* parent, IQorObject* object);
  void RemoveObjInsFromTreeView(uint32_t id);
  // A remote command (sub-type 1); id is the correlation id of a waiting
  // caller, 0 when the command is posted (no reply wanted).
  bool SendCommand(QorCommand* command, uint64_t id, bool wait);
  void EndProcess();

  static bool OnProxySocketStatus(SOCKET_STATUS status, void* user);
  static bool OnProxySocketRead(int type, const char* data, unsigned int length, void* user);
  static bool OnProxySocketReadEndProcess(int type, const char* data, unsigned int length, void* user);

 private:
  friend class qor_base::LazySingleton<ProxyRegister>;
  friend struct ProxyTestAccess;
  ProxyRegister();

  // Packs the header (sub-type and flags as given) and the record, which it
  // takes over, and sends them as one message of the type.
  bool SendRecord(int type, table_t* record, int32_t sub_type = 0, uint32_t trans_ss = 0,
                  uint64_t flag = 0);

  std::atomic<obj_system::ObjectManager*> manager_{nullptr};
  std::atomic<bool> started_{false};
  // The token of the pending end-of-process handshake; 0 for none.
  std::atomic<qor_platform::HandleId> handshake_{0};
};

}  // namespace cmd_system
