// The scheduler's side of the command centre: requests it sends to this
// process, and replies to the commands this process sent.
#include <vector>

#include "core/command/cmd_scheduler.h"
#include "core/link/ipc_socket.h"
#include "core/message/struct_serializer.h"
#include "core/message/table_serializer.h"
#include "core/runtime/module_log.h"

namespace cmd_system {

namespace {

// How long a request of the command centre waits for the UI thread.
constexpr uint32_t kRemoteRequestMs = 5000;

}  // namespace

// Receives one message of the link, with the scheduler itself as the user pointer. The first table
// is the header, the second the body, and the header's sub-type picks the decoder. It returns true
// in every case, for a message it cannot decode or does not know as well.
bool CmdScheduler::OnIPCommandRecv(int, const char* data, unsigned int length, void* user) {
  auto* self = static_cast<CmdScheduler*>(user);
  core_message::TableSerializer list;
  std::vector<table_t*> tables;
  if (length > 0x7FFFFFFFu || !list.Dec(data, static_cast<int>(length), tables) || tables.size() < 2)
    return true;
  core_message::MSG_HEADER header;
  if (!core_message::StructSerializer::DecHeader(tables[0], header)) {
    QOR_CORE_LOG(kError, "命令调度：解析远程命令头失败！");
    return true;
  }
  QOR_CORE_LOG(kMessage, "命令调度：收到远程消息，子类型=%d", header.sub_type);
  if (header.sub_type == core_message::kInvokeRequest) {
    core_message::MSG_CMD_INVOKE_REQUEST request;
    if (!core_message::StructSerializer::DecCmdInvokeRequestInfo(tables[1], request)) {
      QOR_CORE_LOG(kError, "命令调度：解析远程命令失败！");
    } else {
      self->RunRemoteRequest(header, request);
    }
  } else if (header.sub_type == core_message::kInvokeReply) {
    core_message::MSG_CMD_INVOKE_REPLY reply;
    if (!core_message::StructSerializer::DecCmdInvokeReplyInfo(tables[1], reply)) {
      QOR_CORE_LOG(kError, "命令调度：解析命令回复失败！");
    } else {
      // The header's flag carries the correlation id under which the waiting entry is looked up.
      self->OnIPCInvokeReply((header.trans_ss & core_message::kFailed) == 0, &reply.value, header.flag);
    }
  }
  return true;
}

// Runs on the calling thread, which a request that wants a reply holds until the command is done
// or 5000 ms have passed.
void CmdScheduler::RunRemoteRequest(const core_message::MSG_HEADER& header,
                                    core_message::MSG_CMD_INVOKE_REQUEST& request) {
  auto* command =
      new QorCommand(request.app_name.c_str(), request.path_name.c_str(), request.func_name.c_str());
  command->AddRef();
  for (const qor_value::Value& p : request.params) command->AddParam(p);
  // Must come before the command is queued: a new command counts as in-process, and methods marked
  // for in-process callers would then admit the command centre.
  command->SetCaller(obj_system::Caller::kCommandCentre);

  if (header.trans_ss & (core_message::kNoReply | core_message::kNoReplyOther)) {
    if (command->IsLocal()) InvokeAsyncCommand(command, 0, kNormal);
    command->Release();
    return;
  }
  // Starting from the request's header sends its flag back unchanged, which is how the requester
  // matches the reply to its command.
  core_message::MSG_HEADER reply_header = header;
  reply_header.sub_type = core_message::kInvokeReply;
  core_message::MSG_CMD_INVOKE_REPLY reply;
  // A command addressed to another application is not passed on from here; it is answered as
  // failed.
  if (!command->IsLocal()) {
    reply_header.trans_ss |= core_message::kFailed;
  } else if (InvokeSyncCommand(command, &reply.value, 0, kRemoteRequestMs, kNormal)) {
    reply_header.trans_ss &= ~core_message::kReplyStateBits;
  } else {
    reply_header.trans_ss |= core_message::kFailed;
  }
  command->Release();
  table_t* head = core_message::StructSerializer::EncHeader(reply_header);
  table_t* body = core_message::StructSerializer::EncCmdInvokeReplyInfo(reply);
  core_message::TableSerializer list;
  // Enc is called only when both tables exist; if just one could be made, it is destroyed here. In
  // either failure no reply is sent.
  if (!head || !body || !list.Enc({head, body})) {
    if (!head && body) table_destory(body);
    if (head && !body) table_destory(head);
    QOR_CORE_LOG(kError, "命令调度：打包远程命令回复失败！");
    return;
  }
  IPCSocket::GetInstance()->Send(core_message::kCommand, list.Data(), list.Len());
}

}  // namespace cmd_system
