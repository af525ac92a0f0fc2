/*
 * Describes this process, its templates and its object tree as records, puts a header before each
 * and sends the pair over the process-wide IPC socket. BeginProxy stores the manager, installs the
 * handlers and connects; the status handler then sends the full picture, and later changes go out
 * as small messages of their own. The tree reports do nothing while manager_ is null. EndProxy
 * says goodbye while the link is still up, with handshake_ joining the waiting EndProcess to the
 * handler that receives the reply.
 */
#include "core/proxy/proxy_register.h"

#include <memory>
#include <string>
#include <vector>

#include "base/fs/dir_helper.h"
#include "base/fs/file_helper.h"
#include "core/command/cmd_scheduler.h"
#include "core/message/struct_serializer.h"
#include "core/message/table_serializer.h"
#include "core/object/object_manager.h"
#include "core/object/template_manager.h"
#include "core/runtime/module_log.h"
#include "platform/win/event.h"
#include "platform/win/process.h"
#include "platform/win/thread.h"

namespace cmd_system {

namespace {

qor_base::LazySingleton<ProxyRegister> g_proxy_register;

constexpr win::DWORD kHandshakeMs = 4000;

int ProcessId() { return static_cast<int>(win::GetCurrentProcessId()); }

// The program this process runs, without its arguments (they may hold what
// the centre has no business seeing).
std::string ProgramName() {
  std::string dir;
  std::string name;
  qor_base::DirHelper::GetExeDir(dir);
  qor_base::FileHelper::GetExeName(name);
  return dir + name;
}

// Flattens both tables of a template into one list: invoke entries first with type 0, then command
// entries with type 1. Null strings become empty ones, since a std::string can't be assigned from
// a null pointer.
core_message::Obj_Template_Info_Table TemplateRecord(const obj_system::Obj_Template_Info& info) {
  core_message::Obj_Template_Info_Table record;
  record.ver = static_cast<uint8_t>(info.version);
  record.name = info.name ? info.name : "";
  int count = 0;
  const obj_system::Func_Info* entries = info.invoke_table ? info.invoke_table(&count) : nullptr;
  for (int i = 0; entries && i < count; ++i) {
    const obj_system::Func_Info& e = entries[i];
    core_message::Fun_Info_Table f;
    f.ver = e.kind;
    f.type = 0;
    f.ret = e.return_type;
    f.id = e.id;
    f.name = e.name ? e.name : "";
    f.params = e.params ? e.params : "";
    f.param_name = e.param_names ? e.param_names : "";
    f.document = e.document ? e.document : "";
    record.funcs.push_back(std::move(f));
  }
  // Reset so that the first table's count can't carry over into the second loop.
  count = 0;
  entries = info.command_table ? info.command_table(&count) : nullptr;
  for (int i = 0; entries && i < count; ++i) {
    core_message::Fun_Info_Table f;
    f.ver = entries[i].kind;
    f.type = 1;
    f.ret = 0;
    // A command entry is described by its kind and id; its name and text fields stay empty.
    f.id = entries[i].id;
    record.funcs.push_back(std::move(f));
  }
  return record;
}

// Describes one object without its children. A null object stands for the manager itself, the root
// of the tree: it gets a fixed type name and the manager path, and its ins_id keeps the record's
// default.
std::unique_ptr<core_message::Obj_Ins_Info> NodeOf(IQorObject* object) {
  auto node = std::make_unique<core_message::Obj_Ins_Info>();
  node->ver = 1;
  if (object) {
    node->ins_id = obj_system::ObjectManager::GetIDByIns(object);
    const char* name = object->GetTemplateName();
    node->obj_name = name ? name : "";
    const char* path = obj_system::ObjectManager::GetPathByIns(object);
    node->ins_name = path ? path : "";
  } else {
    node->obj_name = "ObjectManager";
    node->ins_name = obj_system::ObjectManager::GetInstance()->GetMgrPath();
  }
  return node;
}

}  // namespace

ProxyRegister::ProxyRegister() = default;
ProxyRegister::~ProxyRegister() = default;

ProxyRegister* ProxyRegister::GetInstance() { return g_proxy_register.Get(); }

bool ProxyRegister::BeginProxy(obj_system::ObjectManager* manager, win::HWND window) {
  if (started_) return true;
  IPCSocket* link = IPCSocket::GetInstance();
  link->Init(nullptr, 0);
  // The scheduler's handler of commands is in place before the link is up.
  CmdScheduler::GetInstance();
  // Stored before the handlers are registered and the link connects, since a connection reports
  // the tree through manager_ and would find null.
  manager_ = manager;
  link->Register(core_message::kObjectTree, &OnProxySocketRead, this);
  link->AddStatusListener(&OnProxySocketStatus, this);
  link->Connect();
  started_ = true;
  QOR_CORE_LOG(kMessage, "代理：开始代理，进程ID= %d", ProcessId());
  return CmdScheduler::GetInstance()->Init(window, CmdScheduler::kCommandMessage);
}

// The goodbye needs a working link, so it comes before the handlers are removed and the link is
// closed. Clearing manager_ next turns tree reports into no-ops during the rest of the shutdown.
void ProxyRegister::EndProxy() {
  if (started_) {
    EndProcess();
    manager_ = nullptr;
    IPCSocket* link = IPCSocket::GetInstance();
    link->UnRegister(core_message::kObjectTree);
    link->RemoveStatusListener(&OnProxySocketStatus);
    link->UnInit();
    started_ = false;
    QOR_CORE_LOG(kMessage, "代理：结束代理，进程ID= %d", ProcessId());
  }
  // Outside the test, so the scheduler is stopped even when no proxy was begun.
  CmdScheduler::GetInstance()->UnInit();
}

bool ProxyRegister::RegIPCListener(int type, IPCSocket::ReadHandler handler, void* user) {
  return IPCSocket::GetInstance()->Register(type, handler, user);
}

bool ProxyRegister::UnregIPCListener(int type) { return IPCSocket::GetInstance()->UnRegister(type); }

void ProxyRegister::AddIPCStatusListener(IPCSocket::StatusListener listener, void* user) {
  IPCSocket::GetInstance()->AddStatusListener(listener, user);
}

bool ProxyRegister::RemoveIPCStatusListener(IPCSocket::StatusListener listener) {
  return IPCSocket::GetInstance()->RemoveStatusListener(listener);
}

bool ProxyRegister::SendRecord(int type, table_t* record, int32_t sub_type, uint32_t trans_ss,
                               uint64_t flag) {
  // Callers pass an encoder's result straight in, so a null record ends here with nothing sent.
  if (!record) return false;
  core_message::MSG_HEADER header;
  header.sub_type = sub_type;
  header.trans_ss = trans_ss;
  header.flag = flag;
  table_t* head = core_message::StructSerializer::EncHeader(header);
  if (!head) {
    // The record belongs to this function from the call on, so it is freed here when no header
    // could be made to go with it.
    table_destory(record);
    return false;
  }
  core_message::TableSerializer list;
  // The order matters: the header table comes first in the message, the record second.
  if (!list.Enc({head, record})) return false;
  return IPCSocket::GetInstance()->Send(type, list.Data(), list.Len());
}

bool ProxyRegister::RegisterToMain() {
  core_message::MSG_MMT_REGISTER record;
  record.ver = 1;
  record.id = static_cast<uint32_t>(ProcessId());
  record.name = obj_system::ObjectManager::GetAppName();
  record.cmd = ProgramName();
  QOR_CORE_LOG(kMessage, "代理：发送注册信息，进程id=%d, 名称=%s！", ProcessId(), record.name.c_str());
  return SendRecord(core_message::kRegister, core_message::StructSerializer::EncRegister(record));
}

bool ProxyRegister::RegisterObjTemplate() {
  QOR_CORE_LOG(kMessage, "代理：发送模板信息！");
  obj_system::TemplateManager* templates = obj_system::TemplateManager::GetInstance();
  // All templates travel in one message; an index for which the manager gives no info is skipped.
  std::vector<core_message::Obj_Template_Info_Table> records;
  for (int i = 0, n = templates->GetCount(); i < n; ++i) {
    if (const obj_system::Obj_Template_Info* info = templates->GetInfo(i))
      records.push_back(TemplateRecord(*info));
  }
  return SendRecord(core_message::kTemplates,
                    core_message::StructSerializer::EncObjTemplateInfo(records));
}

// Uses the same message type as the full list, with a list of one, so a single addition has the
// same form as the registration.
void ProxyRegister::AddObjTemplate(const obj_system::Obj_Template_Info* info) {
  if (!info) return;
  SendRecord(core_message::kTemplates,
             core_message::StructSerializer::EncObjTemplateInfo({TemplateRecord(*info)}));
}

void ProxyRegister::RemoveObjTemplate(const obj_system::Obj_Template_Info*) {}

void ProxyRegister::UpdateObjInsTreeView() {
  // Read once into a local, so that the nodes are destroyed through the manager that made them
  // even if EndProxy clears manager_ meanwhile.
  obj_system::ObjectManager* manager = manager_;
  if (!manager) return;
  core_message::Obj_Ins_Info* root = nullptr;
  manager->EnumAllNodeInfo(nullptr, &root);
  if (!root) return;
  SendRecord(core_message::kObjectTree, core_message::StructSerializer::EncObjInsInfo(*root));
  // The nodes are freed after the encoder has read them; root must stay alive until then.
  manager->DestroyAllNodeInfo(root);
}

// Sends a two-level tree: the parent as the top node and the new object as its one child. A null
// parent yields the manager's root node, so a top-level object is reported the same way.
void ProxyRegister::AddObjInsToTreeView(IQorObject* parent, IQorObject* object) {
  if (!manager_ || !object) return;
  std::unique_ptr<core_message::Obj_Ins_Info> node = NodeOf(parent);
  node->children.push_back(NodeOf(object));
  SendRecord(core_message::kNodeAdded, core_message::StructSerializer::EncObjInsInfo(*node));
}

void ProxyRegister::RemoveObjInsFromTreeView(uint32_t id) {
  if (!manager_) return;
  // The id alone identifies the removed object; the names stay empty, so the object itself isn't
  // needed here.
  core_message::Obj_Ins_Info node;
  node.ver = 1;
  node.ins_id = id;
  SendRecord(core_message::kNodeRemoved, core_message::StructSerializer::EncObjInsInfo(node));
}

bool ProxyRegister::SendCommand(QorCommand* command, uint64_t id, bool wait) {
  if (!command) return false;
  table_t* record = core_message::StructSerializer::EncCmdInvokeRequestInfo(command->GetRequest());
  // The correlation id travels in the header's flag field, and trans_ss says whether a reply is
  // wanted: 0 when the caller waits, kNoReply when it doesn't.
  return SendRecord(core_message::kCommand, record, core_message::kInvokeRequest,
                    wait ? 0 : core_message::kNoReply, id);
}

// Sends the token of a fresh event as decimal text and waits until OnProxySocketReadEndProcess
// sees the same token come back and sets the event. The wait is bounded by kHandshakeMs, so a
// silent peer delays the shutdown but can't block it.
void ProxyRegister::EndProcess() {
  auto event = std::make_shared<win::Event>(true, false);
  const qor_platform::HandleId token =
      qor_platform::HandleTable::Instance().Add(qor_platform::HandleKind::kEvent, event);
  // Without a token there is nothing to send or match, so the handshake gives way to a short
  // pause.
  if (!token) {
    win::Sleep(100);
    return;
  }
  // Both the token and the handler must be in place before the send, as the reply may arrive on
  // the delivery thread before Wait is reached.
  handshake_ = token;
  IPCSocket* link = IPCSocket::GetInstance();
  link->Register(core_message::kEndProcess, &OnProxySocketReadEndProcess, this);
  const std::string text = std::to_string(token);
  if (link->GetState() == IPCSocket::kConnected) {
    if (link->Send(core_message::kEndProcess, text.data(), static_cast<unsigned int>(text.size()))) {
      event->Wait(kHandshakeMs);
    }
  } else {
    link->Connect();
  }
  // Taken down in reverse: first the handler, then the pending token, then the table entry, so a
  // reply that comes late finds no handshake to complete.
  link->UnRegister(core_message::kEndProcess);
  handshake_ = 0;
  qor_platform::HandleTable::Instance().Release(token, qor_platform::HandleKind::kEvent);
}

bool ProxyRegister::OnProxySocketStatus(SOCKET_STATUS status, void* user) {
  auto* self = static_cast<ProxyRegister*>(user);
  switch (status) {
    case SOCKET_CONNECTED:
      QOR_CORE_LOG(kMessage, "代理：连接socket成功！");
      // Runs on each connection, not just the first, which is how the peer gets back whatever was
      // dropped while the link was down.
      self->RegisterToMain();
      self->RegisterObjTemplate();
      self->UpdateObjInsTreeView();
      break;
    case SOCKET_CLOSED: QOR_CORE_LOG(kError, "代理：连接socket失败！"); break;
    case SOCKET_READ_ERROR: QOR_CORE_LOG(kError, "代理：读取socket失败！"); break;
    default: QOR_CORE_LOG(kError, "代理：socket未知错误！"); break;
  }
  return false;
}

// The message's content is not read; its arrival alone asks for the tree.
bool ProxyRegister::OnProxySocketRead(int, const char*, unsigned int, void* user) {
  QOR_CORE_LOG(kMessage, "代理：发送实例树！");
  static_cast<ProxyRegister*>(user)->UpdateObjInsTreeView();
  return true;
}

bool ProxyRegister::OnProxySocketReadEndProcess(int type, const char* data, unsigned int length,
                                                void* user) {
  // Another type is left unhandled with false; from here on the answer is true, even for text that
  // is malformed or doesn't match.
  if (type != core_message::kEndProcess) return false;
  auto* self = static_cast<ProxyRegister*>(user);
  // The decimal text of a token, nothing else.
  if (!data || length == 0 || length > 10) return true;
  uint64_t token = 0;
  for (unsigned int i = 0; i < length; ++i) {
    if (data[i] < '0' || data[i] > '9') return true;
    // For "417" the token grows 4, 41, 417. Ten digits at most stay far below the range of
    // uint64_t, so this can't overflow.
    token = token * 10 + static_cast<uint64_t>(data[i] - '0');
  }
  // Read once, so that the test for 0, the comparison and the lookup use the same token while
  // EndProcess may be clearing the field.
  const qor_platform::HandleId pending = self->handshake_;
  if (pending == 0 || token != pending) return true;
  // The event is looked up by token and the result tested, because EndProcess may have timed out
  // and released it by now.
  if (auto event = qor_platform::HandleTable::Instance().Get<win::Event>(
          pending, qor_platform::HandleKind::kEvent)) {
    event->Set();
  }
  return true;
}

}  // namespace cmd_system
